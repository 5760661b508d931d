// The built module, loaded with the dynamic loader the way a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vst2_abi.h"

namespace fs = std::filesystem;

namespace {

// The callback has no user pointer to carry an answer, so it lives in a global. A test that
// changes it must put it back, as the other tests rely on a valid version.
int32_t hostVersionAnswer = kVstVersion;

// Only the version question gets a real answer; every other request from the module is answered
// with 0.
VstIntPtr host(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? hostVersionAnswer : 0;
}

using Entry = AEffect* (*)(AudioMasterCallback);

// A copy of the module in a folder of its own, so it sees only the preset
// folder a test gives it.
class LoadedModule {
public:
    // The tag and the process id make the folder unique to a test and a run. Anything left there
    // by an earlier process with the same id is removed first, since a stale preset would change
    // the program count.
    explicit LoadedModule(const std::string& tag) {
        folder = fs::temp_directory_path() / ("kor041-module-" + tag + "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "kor041_x64.so";
        fs::copy_file(KOR_MODULE_PATH, path);
    }
    // Closing the library unmaps its code, so every instance must have been closed with effClose
    // before this runs.
    ~LoadedModule() {
        if (handle) dlclose(handle);
        fs::remove_all(folder);
    }
    // The library is loaded at the first request and kept for later ones, so instances made
    // through one object share the same loaded copy. The result is null when the file cannot be
    // loaded or does not hold the name.
    Entry entry(const char* name) {
        // RTLD_NOW resolves all symbols here, so a missing one fails the load instead of a later
        // call. RTLD_LOCAL keeps the module's names, main among them, out of the lookup for other
        // libraries.
        if (!handle) handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle ? reinterpret_cast<Entry>(dlsym(handle, name)) : nullptr;
    }
    fs::path folder, path;
    void* handle = nullptr;
};

// The zeroed buffer makes an opcode that writes nothing come back as an empty string.
std::string text(AEffect* e, int32_t opcode, int32_t index = 0) {
    char buffer[128] = {};
    e->dispatcher(e, opcode, index, 0, buffer, 0.0f);
    return buffer;
}

TEST(Module, ExportsOnlyTheEntryUnderBothNames) {
    LoadedModule module("exports");
    Entry main = module.entry("main");
    Entry vstMain = module.entry("VSTPluginMain");
    ASSERT_NE(vstMain, nullptr);
    EXPECT_EQ(main, vstMain);
    // The third column of nm's output is the symbol name. Newlines become spaces, so the expected
    // text ends with one, and any further exported symbol would break the match.
    const std::string command = "nm -D --defined-only " + module.path.string() + " | awk '{print $3}' | sort | tr '\\n' ' '";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096] = {};
    const size_t n = fread(line, 1, sizeof line - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(line, n), "VSTPluginMain main ");
}

TEST(Module, HostVersionZeroGetsNoInstance) {
    LoadedModule module("version");
    hostVersionAnswer = 0;
    EXPECT_EQ(module.entry("VSTPluginMain")(host), nullptr);
    // The valid answer is restored before the next check, so the null result there comes from the
    // missing callback and not from the version.
    hostVersionAnswer = kVstVersion;
    EXPECT_EQ(module.entry("VSTPluginMain")(nullptr), nullptr);
}

TEST(Module, IdentityFlagsAndCountsWithoutPresetFolder) {
    LoadedModule module("identity");
    AEffect* e = module.entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, 1467626347);
    EXPECT_EQ(e->numParams, 29);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // With no preset folder beside the module the bank holds just the user program.
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->process, nullptr);
    // The two audio entries must be different functions, because the old one leaves the buffers
    // alone while the other overwrites them.
    EXPECT_NE(reinterpret_cast<void*>(e->process), reinterpret_cast<void*>(e->processReplacing));
    EXPECT_EQ(text(e, effGetEffectName), "kor041");
    EXPECT_EQ(text(e, effGetVendorString), "kor");
    EXPECT_EQ(text(e, effGetProductString), "Velum K");
    EXPECT_EQ(e->dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0), 103);
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0), 2400);
    EXPECT_EQ(e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0), kPlugCategSynth);
    EXPECT_EQ(e->dispatcher(e, effIdentify, 0, 0, nullptr, 0), fourCharCode('N', 'v', 'E', 'f'));
    EXPECT_EQ(e->dispatcher(e, effGetTailSize, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(e->dispatcher(e, effCanBeAutomated, 7, 0, nullptr, 0), 1);
    struct { const char* what; VstIntPtr answer; } canDo[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"", -1}, {"sendVstEvents", -1}, {"bypass", -1}};
    for (auto& c : canDo)
        EXPECT_EQ(e->dispatcher(e, effCanDo, 0, 0, const_cast<char*>(c.what), 0), c.answer) << c.what;
    // The designed size: no zoom chosen (an empty settings folder of the
    // test's own) and no display to suggest one.
    char config[] = "/tmp/kor-module-config-XXXXXX";
    ASSERT_NE(mkdtemp(config), nullptr);
    // The environment is arranged before the rectangle is asked for, as the size may depend on it.
    // These changes last for the rest of the process, not just for this test.
    setenv("XDG_CONFIG_HOME", config, 1);
    unsetenv("GDK_SCALE");
    unsetenv("DISPLAY");
    ERect* rect = nullptr;
    // A module that offers no rectangle passes as well; the size is checked only when there is
    // one.
    if (e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0) && rect) {
        EXPECT_EQ(rect->right - rect->left, 516);
        EXPECT_EQ(rect->bottom - rect->top, 456);
    }
    rmdir(config);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

// Hosts that ask for parameter properties tell every parameter apart by its
// full and short label and sort them into the panel's groups.
TEST(Module, ParameterPropertiesNameEveryParameterApart) {
    LoadedModule module("properties");
    AEffect* e = module.entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    std::set<std::string> labels, shortLabels;
    std::map<int, std::set<std::string>> categories;   // number -> labels seen
    std::map<int, int> counts, members;
    for (int32_t i = 0; i < e->numParams; ++i) {
        SCOPED_TRACE(i);
        VstParameterProperties p;
        std::memset(&p, 0x5A, sizeof p);   // every byte the module leaves shows
        ASSERT_EQ(e->dispatcher(e, effGetParameterProperties, i, 0, &p, 0), 1);
        // The terminators are checked fatally first, because strlen and the string sets below
        // would read past a field that has none.
        ASSERT_NE(std::memchr(p.label, 0, sizeof p.label), nullptr);
        ASSERT_NE(std::memchr(p.shortLabel, 0, sizeof p.shortLabel), nullptr);
        ASSERT_NE(std::memchr(p.categoryLabel, 0, sizeof p.categoryLabel), nullptr);
        EXPECT_GT(std::strlen(p.label), 0u);
        EXPECT_GT(std::strlen(p.shortLabel), 0u);
        // Inserting into a set reports false for a label that is already there, which is how a
        // duplicate shows up.
        EXPECT_TRUE(labels.insert(p.label).second) << p.label << " twice";
        EXPECT_TRUE(shortLabels.insert(p.shortLabel).second) << p.shortLabel << " twice";
        // Any flag outside these three is refused, so leftover bits from the filled structure are
        // noticed.
        EXPECT_EQ(p.flags & ~(kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep |
                              kVstParameterSupportsDisplayCategory), 0);
        for (char c : p.future) EXPECT_EQ(c, 0);
        const bool categorised = (p.flags & kVstParameterSupportsDisplayCategory) != 0;
        EXPECT_EQ(categorised, i != 28) << "every parameter but the program name has a group";
        if (categorised) {
            EXPECT_GE(p.category, 1);
            // The labels seen under a number are collected here and checked after the loop, when
            // each set must hold exactly one.
            categories[p.category].insert(p.categoryLabel);
            // The size a parameter claims for its category is kept, the last claim winning, and
            // later compared with the members actually counted.
            counts[p.category] = p.numParametersInCategory;
            ++members[p.category];
        }
        // Only parameters 0 and 5 are whole-number choices, with ranges 0 to 63 and 1 to 3 and a
        // step of 1. The others must not set the integer flags.
        const bool choice = i == 0 || i == 5;
        EXPECT_EQ((p.flags & kVstParameterUsesIntegerMinMax) != 0, choice);
        EXPECT_EQ((p.flags & kVstParameterUsesIntStep) != 0, choice);
        if (choice) {
            EXPECT_EQ(p.minInteger, i == 0 ? 0 : 1);
            EXPECT_EQ(p.maxInteger, i == 0 ? 63 : 3);
            EXPECT_EQ(p.stepInteger, 1);
        }
        // The names the host lists are unchanged.
        EXPECT_LT(text(e, effGetParamName, i).size(), size_t(kVstMaxParamStrLen));
    }
    // Each count is 0 or 1 in a set, so the sum is 3 only if all three labels exist.
    EXPECT_EQ(labels.count("Amp Sustain Level") + labels.count("Mod Sustain Time") + labels.count("Chorus Rate"), 3u);
    ASSERT_EQ(categories.size(), 6u);
    std::set<std::string> categoryLabels;
    for (const auto& c : categories) {
        EXPECT_EQ(c.second.size(), 1u) << "one label per category";
        categoryLabels.insert(*c.second.begin());
        EXPECT_EQ(counts[c.first], members[c.first]);
    }
    EXPECT_EQ(categoryLabels.size(), 6u);
    // Parameters 7 and 21 share the short name "Sustain", so a host can tell them apart only by
    // the property labels.
    EXPECT_EQ(text(e, effGetParamName, 7), "Sustain");
    EXPECT_EQ(text(e, effGetParamName, 21), "Sustain");
    VstParameterProperties p{};
    // The valid indices are 0 to 28. One past the end, a negative index and a null pointer must
    // all be answered with 0, which tells the host that there are no properties.
    EXPECT_EQ(e->dispatcher(e, effGetParameterProperties, 29, 0, &p, 0), 0);
    EXPECT_EQ(e->dispatcher(e, effGetParameterProperties, -1, 0, &p, 0), 0);
    EXPECT_EQ(e->dispatcher(e, effGetParameterProperties, 3, 0, nullptr, 0), 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

TEST(Module, DeprecatedEntriesDoNothing) {
    LoadedModule module("deprecated");
    AEffect* e = module.entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    float left[16], right[16];
    for (int i = 0; i < 16; ++i) left[i] = right[i] = 0.25f;
    float* outs[2] = {left, right};
    // The buffers hold 0.25 beforehand, so both writing over them and adding to them would be
    // seen. No note is playing, so processReplacing must then turn the same values into zeros.
    e->process(e, nullptr, outs, 16);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(left[i], 0.25f);
    e->dispatcher(e, effSetBlockSize, 0, 64, nullptr, 0);   // recorded only: slices stay up to 1024
    e->processReplacing(e, nullptr, outs, 16);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(left[i], 0.0f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

TEST(Module, BankScanCountsAcceptedPatchFiles) {
    LoadedModule module("bank");
    fs::create_directories(module.folder / "preset");
    // One instance's chunk, written three times, makes three valid patches.
    AEffect* e = module.entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0);
    // The chunk's memory belongs to the instance, so its bytes are copied before effClose.
    std::string record(static_cast<char*>(data), size_t(size));
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the second instance scans the folder.
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) std::ofstream(module.folder / "preset" / name, std::ios::binary) << record;
    std::ofstream(module.folder / "preset" / "junk.bin", std::ios::binary) << "not a patch";
    fs::create_directories(module.folder / "preset" / "folder.bin");

    AEffect* second = module.entry("VSTPluginMain")(host);
    ASSERT_NE(second, nullptr);
    // The user program and the three patches make 4. The text file and the folder carry the same
    // ending but must not be counted.
    EXPECT_EQ(second->numPrograms, 4);
    second->dispatcher(second, effClose, 0, 0, nullptr, 0);
}

// A host's text buffer of the documented size with guard bytes behind it:
// the text must end within the buffer and leave the guard as it was.
struct GuardedText {
    // The filler is not zero, so a text without its own terminator cannot appear to have one.
    static constexpr unsigned char kGuard = 0xA5;
    explicit GuardedText(size_t capacity) : size(capacity), bytes(capacity + 64, kGuard) {}
    char* data() { return reinterpret_cast<char*>(bytes.data()); }
    // Passes only if a zero lies within the stated size and every byte behind it is unchanged.
    // With a size of 8, seven characters and the zero fit; eight characters fail. The guard is 64
    // bytes long, which limits how far an overrun can be seen.
    bool fits() const {
        if (std::memchr(bytes.data(), 0, size) == nullptr) return false;
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
    size_t size;
    std::vector<unsigned char> bytes;
};

TEST(Module, EveryTextFitsTheHostsBufferWhateverTheSoundHolds) {
    LoadedModule module("texts");
    fs::create_directories(module.folder / "preset");
    AEffect* first = module.entry("VSTPluginMain")(host);
    ASSERT_NE(first, nullptr);
    void* data = nullptr;
    const VstIntPtr size = first->dispatcher(first, effGetChunk, 0, 0, &data, 0);
    std::vector<char> record(static_cast<char*>(data), static_cast<char*>(data) + size);
    first->dispatcher(first, effClose, 0, 0, nullptr, 0);
    // A bank slot named with all 31 characters its field holds.
    std::memset(record.data() + 28, 'n', 31);
    // The letters fill bytes 28 to 58 of the record, and byte 59 stays as the module wrote it, to
    // end the name.
    std::ofstream(module.folder / "preset" / "long.bin", std::ios::binary).write(record.data(), long(record.size()));

    AEffect* e = module.entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    // The user program plus the long-named patch make 2, so the edited record was accepted and
    // index 1 below really reads its name.
    ASSERT_EQ(e->numPrograms, 2);
    // Volumes and times far beyond what the knobs reach make the longest
    // display texts: component A's volume sits at byte 168 of the record.
    const float volume = -1e30f;
    // The float is copied as raw bytes, which needs no alignment at that offset.
    std::memcpy(record.data() + 168, &volume, sizeof volume);
    // The returned size shows that the module took the record; if it had refused, the texts below
    // would come from an ordinary sound and test little.
    ASSERT_EQ(e->dispatcher(e, effSetChunk, 0, VstIntPtr(record.size()), record.data(), 0), VstIntPtr(record.size()));

    struct { int32_t opcode; int32_t index; size_t size; } cases[] = {
        {effGetEffectName, 0, kVstMaxEffectNameLen}, {effGetVendorString, 0, kVstMaxVendorStrLen},
        {effGetProductString, 0, kVstMaxProductStrLen}, {effGetProgramName, 0, kVstMaxProgNameLen},
        {effGetProgramNameIndexed, 0, kVstMaxProgNameLen}, {effGetProgramNameIndexed, 1, kVstMaxProgNameLen}};
    for (auto& c : cases) {
        GuardedText buffer(c.size);
        e->dispatcher(e, c.opcode, c.index, 0, buffer.data(), 0);
        EXPECT_TRUE(buffer.fits()) << "opcode " << c.opcode << " index " << c.index;
    }
    // The name, the unit and the value of every parameter go through the same small buffer, since
    // any of them could be the one that is too long.
    for (int32_t index = 0; index < e->numParams; ++index)
        for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            GuardedText buffer(kVstMaxParamStrLen);
            e->dispatcher(e, opcode, index, 0, buffer.data(), 0);
            EXPECT_TRUE(buffer.fits()) << "opcode " << opcode << " parameter " << index;
        }
    GuardedText display(kVstMaxParamStrLen);
    e->dispatcher(e, effGetParamDisplay, 1, 0, display.data(), 0);
    // The expected text is the first seven characters of -2147483648, the lowest 32-bit integer,
    // which together with the terminator fill the 8 bytes.
    EXPECT_STREQ(display.data(), "-214748") << "cut, not overrun";
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

// Runs the check in a child process, so a hang can be seen and ended: true
// when the child exits with status 0 within the time.
bool finishesInTime(const std::function<int()>& check, std::chrono::seconds limit) {
    const pid_t child = fork();
    // The child leaves through _exit, which runs no destructors or exit handlers. An ordinary exit
    // could repeat work that belongs to the parent, such as the test framework's own shutdown.
    if (child == 0) _exit(check());
    if (child < 0) return false;
    // The steady clock is not moved by changes to the system time, so the limit holds whatever
    // happens to the date.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG the call returns 0 as long as the child runs, so the loop looks every 10 ms and
    // can give up at the deadline instead of blocking with the child.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be ignored by the child, and the second, blocking wait collects it so
            // that no zombie process remains.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal, such as a crash, did not exit normally and counts as a failure,
    // just like a non-zero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A FIFO or a device under a preset file's name is no file to read: set-up
// goes on without it, at once, and still reads the real patch files.
TEST(Module, SpecialFilesInThePresetFolderNeverHoldUpSetUp) {
    // Opening a FIFO for reading normally waits for a writer that never comes, and the two devices
    // never reach an end of file. Either could hold up a loader that simply opens and reads.
    struct Case { const char* name; const char* linkTarget; } cases[] = {
        {"form.txt", nullptr}, {"form_debug.txt", nullptr}, {"x.bin", nullptr},
        {"form.txt", "/dev/zero"}, {"form.txt", "/dev/urandom"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.linkTarget ? std::string(" -> ") + c.linkTarget : " (FIFO)"));
        // The tag is the same on every pass. That works because the object is destroyed at the end
        // of each pass and takes its folder along.
        LoadedModule module("special");
        fs::create_directories(module.folder / "preset");
        // The probe runs in the parent with no time limit, so it has to be finished before the
        // special file is created. It supplies the bytes of one valid patch.
        AEffect* probe = module.entry("VSTPluginMain")(host);
        ASSERT_NE(probe, nullptr);
        void* data = nullptr;
        const VstIntPtr size = probe->dispatcher(probe, effGetChunk, 0, 0, &data, 0);
        std::ofstream(module.folder / "preset" / "a.bin", std::ios::binary).write(static_cast<char*>(data), long(size));
        probe->dispatcher(probe, effClose, 0, 0, nullptr, 0);
        const fs::path special = module.folder / "preset" / c.name;
        if (c.linkTarget) fs::create_symlink(c.linkTarget, special);
        else ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);

        // The check returns 1 for no instance and 2 for a wrong program count; both come out as
        // false. The count must be 2, the user program and a.bin, so a scan that stopped at the
        // special file would fail as well.
        EXPECT_TRUE(finishesInTime([&] {
            AEffect* e = module.entry("VSTPluginMain")(host);
            if (!e) return 1;
            if (e->numPrograms != 2) return 2;
            e->dispatcher(e, effClose, 0, 0, nullptr, 0);
            return 0;
        }, std::chrono::seconds(20)));
    }
}

// Delivers MIDI messages of three bytes each, all at offset 0, in one call.
void sendMidi(AEffect* e, const std::vector<std::array<uint8_t, 3>>& messages) {
    // The vector gets its full size at once, because the list stores pointers to its elements and
    // growing it would move them. Messages and list are gone when this function returns, so the
    // module has to take copies during the call.
    std::vector<VstMidiEvent> midi(messages.size());
    std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*) * messages.size());
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = int32_t(messages.size());
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    for (size_t i = 0; i < messages.size(); ++i) {
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof(VstMidiEvent);
        for (int b = 0; b < 3; ++b) midi[i].midiData[b] = char(messages[i][size_t(b)]);
        slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
}

// Returns the highest absolute sample of the first output over that many blocks of 512 frames.
// Rendering also moves the instance on, so a call may serve just to let time pass.
float renderPeak(AEffect* e, int blocks) {
    std::vector<float> left(512), right(512);
    float* outs[2] = {left.data(), right.data()};
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block) {
        e->processReplacing(e, nullptr, outs, 512);
        for (float v : left) peak = std::fmax(peak, std::fabs(v));
    }
    return peak;
}

// A host that floods one block with more events than the queue holds: the
// queue stays bounded, so a note-on beyond the bound is dropped, while the
// note-off sent after it still ends the note that sounds.
TEST(Module, AFloodBeyondTheQueuesBoundDropsNotesButNotTheirEnds) {
    LoadedModule module("flood");
    fs::create_directories(module.folder / "preset");   // the factory forms, so the note sounds
    fs::copy_file(fs::path(KOR_MODULE_PATH).parent_path() / "preset" / "form.txt", module.folder / "preset" / "form.txt");
    AEffect* e = module.entry("VSTPluginMain")(host);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    sendMidi(e, {{0x90, 48, 100}});
    // The note must be heard first, otherwise the silence at the end would prove nothing about its
    // release.
    ASSERT_GT(renderPeak(e, 8), 0.02f);

    // The 40000 volume messages exceed the queue's bound before either note message arrives. Note
    // 72 must then be lost, while the release of note 48 must still get through.
    std::vector<std::array<uint8_t, 3>> flood(40000, std::array<uint8_t, 3>{0xB0, 7, 100});
    flood.push_back({0x90, 72, 100});
    flood.push_back({0x80, 48, 0});
    sendMidi(e, flood);
    renderPeak(e, 16);   // the release, about 0.1 s
    // The 40 blocks are 20480 frames. A note 72 that had slipped into the queue would still sound
    // here, as nothing releases it, so the silence confirms both halves of the rule.
    EXPECT_LT(renderPeak(e, 40), 1e-4f) << "silence once the released note has died away";
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}

// Both instances come from one loaded library, so any state kept in a global would be shared.
// After parameter 9 is set to 1 in the first, the second must still hold its initial 0.1.
TEST(Module, TwoInstancesKeepTheirOwnState) {
    LoadedModule module("instances");
    Entry entry = module.entry("VSTPluginMain");
    AEffect* a = entry(host);
    AEffect* b = entry(host);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->setParameter(a, 9, 1.0f);
    EXPECT_EQ(a->getParameter(a, 9), 1.0f);
    EXPECT_NEAR(b->getParameter(b, 9), 0.1f, 1e-6f);
    a->dispatcher(a, effClose, 0, 0, nullptr, 0);
    b->dispatcher(b, effClose, 0, 0, nullptr, 0);
}

}  // namespace

namespace {

// The module where the build put it, with the factory presets beside it.
class FactoryModule : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(KOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override {
        for (AEffect* e : opened) e->dispatcher(e, effClose, 0, 0, nullptr, 0);
        if (handle) dlclose(handle);
    }
    AEffect* open(float rate = 44100.0f) {
        AEffect* e = entry(host);
        if (e) {
            opened.push_back(e);
            e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        }
        return e;
    }
    static void send(AEffect* e, uint8_t status, uint8_t data1, uint8_t data2) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof m;
        m.midiData[0] = char(status);
        m.midiData[1] = char(data1);
        m.midiData[2] = char(data2);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&m);
        e->dispatcher(e, effProcessEvents, 0, 0, &list, 0);
    }
    // Renders `blocks` blocks of 512 frames; the first output only.
    static std::vector<float> render(AEffect* e, int blocks) {
        std::vector<float> left(512), right(512), all;
        float* outs[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b) {
            e->processReplacing(e, nullptr, outs, 512);
            all.insert(all.end(), left.begin(), left.end());
        }
        return all;
    }
    // A note of half a second from the first frame.
    static std::vector<float> playNote(AEffect* e, int blocks = 43) {
        send(e, 0x90, 60, 100);
        return render(e, blocks);
    }
    // All notes off, then silence until every voice has ended.
    static void letRingOut(AEffect* e) {
        send(e, 0xB0, 123, 0);
        render(e, 600);
    }
    static std::string chunkName(AEffect* e) {
        void* data = nullptr;
        const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0);
        return size >= 60 ? std::string(static_cast<const char*>(data) + 28) : std::string();
    }

    void* handle = nullptr;
    Entry entry = nullptr;
    std::vector<AEffect*> opened;
};

TEST_F(FactoryModule, EveryProgramLoadsThroughTheHostAndSounds) {
    AEffect* e = open();
    ASSERT_NE(e, nullptr);
    // The user program is number 0, so this asks for at least 32 factory sounds. The loop starts
    // at 1 because the user program holds no factory sound.
    ASSERT_GE(e->numPrograms, 33);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    for (int32_t program = 1; program < e->numPrograms; ++program) {
        const std::string name = text(e, effGetProgramNameIndexed, program);
        SCOPED_TRACE(name);
        e->dispatcher(e, effSetProgram, 0, program, nullptr, 0);
        // The program is checked by three routes: the number reported, the current name, and the
        // name inside the chunk. The last shows that the sound itself was loaded and not just the
        // selection moved.
        EXPECT_EQ(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0), program);
        EXPECT_EQ(text(e, effGetProgramName), name);
        EXPECT_EQ(chunkName(e), name) << "the sound of the program, the first pick included";
        float peak = 0.0f;
        bool finite = true;
        for (float v : playNote(e)) {
            finite = finite && std::isfinite(v);
            peak = std::fmax(peak, std::fabs(v));
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 0.02f);
        // The old note must have died away, or the next program could pass the peak check with
        // sound left over from this one.
        letRingOut(e);
    }
    EXPECT_EQ(text(e, effGetProgramNameIndexed, 0), "[user]") << "browsing leaves the user program empty";
}

TEST_F(FactoryModule, TheFirstPickSoundsLikeEveryLaterOne) {
    AEffect* first = open();
    AEffect* second = open();
    ASSERT_TRUE(first && second);
    // One instance goes straight to program 6 while the other passes through 2 first. Equal
    // samples show that a first selection loads the sound as fully as a later one and that program
    // 2 leaves nothing behind.
    first->dispatcher(first, effSetProgram, 0, 6, nullptr, 0);
    for (int32_t program : {2, 6}) second->dispatcher(second, effSetProgram, 0, program, nullptr, 0);
    EXPECT_EQ(chunkName(first), text(first, effGetProgramNameIndexed, 6));
    for (AEffect* e : {first, second}) e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    EXPECT_EQ(playNote(first), playNote(second));
}

// The LFO, the vibrato and the chorus run freely while the instrument plays;
// a resume with no voice sounding starts them again, so a session renders the
// same samples every time it is played from the start.
TEST_F(FactoryModule, AResumeInSilenceRendersLikeAFreshInstance) {
    AEffect* used = open();
    AEffect* fresh = open();
    ASSERT_TRUE(used && fresh);
    for (AEffect* e : {used, fresh}) {
        e->dispatcher(e, effSetProgram, 0, 6, nullptr, 0);
        e->setParameter(e, 25, 0.8f);   // a fast chorus sweep, so any phase left over shows
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    }
    send(used, 0xE0, 0, 80);   // a bend the session itself keeps
    send(fresh, 0xE0, 0, 80);
    // This moves the sweeps of one instance on by a long note; the fresh instance stays at its
    // start.
    playNote(used, 100);
    letRingOut(used);
    render(used, 37);   // an odd offset into every sweep
    // The suspension comes only after the note has rung out, because the restart of the sweeps
    // applies only when no voice is sounding.
    used->dispatcher(used, effMainsChanged, 0, 0, nullptr, 0);
    used->dispatcher(used, effMainsChanged, 0, 1, nullptr, 0);
    // Hosts play a varying number of silent blocks before the take starts.
    render(used, 5);
    // The two instances get 5 and 2 silent blocks, so the takes can match only if silence after
    // the resume leaves no mark on the sweeps. 200 blocks then cover over two seconds of them.
    render(fresh, 2);
    EXPECT_EQ(playNote(used, 200), playNote(fresh, 200));

    // A note sounding across suspend and resume plays on where it was.
    AEffect* held = open();
    // The reference goes through the same steps without the suspension, so it shows how the held
    // note would have continued.
    AEffect* reference = open();
    ASSERT_TRUE(held && reference);
    for (AEffect* e : {held, reference}) {
        e->dispatcher(e, effSetProgram, 0, 6, nullptr, 0);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
        playNote(e, 40);
    }
    // Here a voice is sounding, so the resume must not restart anything: a sweep set back to its
    // start would change the samples that follow.
    held->dispatcher(held, effMainsChanged, 0, 0, nullptr, 0);
    held->dispatcher(held, effMainsChanged, 0, 1, nullptr, 0);
    const std::vector<float> after = render(held, 40);
    EXPECT_EQ(after, render(reference, 40));
    // Two silent renders would also be equal, so the held note must still be heard after the
    // resume.
    float peak = 0.0f;
    for (float v : after) peak = std::fmax(peak, std::fabs(v));
    EXPECT_GT(peak, 0.02f);
}

// What one more instance costs the host's heap: opened through the entry
// point, resumed and one block played, as a host does with each of
// hundreds; both the allocator's heap and the blocks it maps on its own
// count. What the first instance of a rate sets up for every later one (the
// factory programs, the sine table) is not counted. About 242 KiB at
// 44.1 kHz: three tables and two filter histories of a tenth of a second
// (17 KiB each) and the chorus line (34 KiB), which grow with the rate, the
// engine state (50 KiB), the instance (22 KiB), the event queue (32 KiB)
// and the hand-over (12 KiB). Changes of the Form, the modulation mode and
// the program leave the writers two spare tables and the audio thread's
// last retired ones, about 52 KiB more. Each bound leaves room for the
// allocator's rounding, not for another table.
TEST_F(FactoryModule, HeapPerInstanceStaysWithinItsBound) {
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const auto openAndPlay = [&](float rate) {
        AEffect* e = open(rate);
        if (!e) return;
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
        playNote(e, 1);
    };
    const auto closeAll = [&] {
        for (AEffect* e : opened) e->dispatcher(e, effClose, 0, 0, nullptr, 0);
        opened.clear();
    };
    // Each change builds tables; the render call swaps them in and retires the old ones.
    const auto change = [&](AEffect* e) {
        for (int k = 0; k < 6; ++k) {
            e->setParameter(e, 0, 0.1f * float(k + 1));    // Form
            e->setParameter(e, 5, 0.3f * float(k % 3));    // the modulation mode
            e->dispatcher(e, effSetProgram, 0, 1 + k % 3, nullptr, 0);
            render(e, 1);
        }
    };
    struct Case {
        float rate;
        size_t bound;
        size_t boundChanged;
    };
    constexpr int kInstances = 16;
    for (const Case& c : {Case{44100.0f, 250u * 1024u, 302u * 1024u}, Case{48000.0f, 261u * 1024u, 317u * 1024u},
                          Case{96000.0f, 392u * 1024u, 505u * 1024u}, Case{192000.0f, 656u * 1024u, 881u * 1024u}}) {
        SCOPED_TRACE(c.rate);
        const size_t empty = heapInUse();
        openAndPlay(c.rate);   // what the first instance sets up for every later one
        const size_t before = heapInUse();
        for (int i = 0; i < kInstances; ++i) openAndPlay(c.rate);
        const size_t fresh = heapInUse();
        const size_t perInstance = (fresh - before) / kInstances;
        ASSERT_EQ(opened.size(), size_t(kInstances + 1));
        for (size_t i = 1; i < opened.size(); ++i) change(opened[i]);
        const size_t perChanged = perInstance + (heapInUse() - fresh) / kInstances;
        std::printf("heap at %.0f Hz: %zu bytes per instance, %zu after changes, %zu for the first\n", c.rate,
                    perInstance, perChanged, before - empty);
        if (c.rate == 44100.0f) RecordProperty("heap_per_instance_bytes", std::to_string(perInstance));
        EXPECT_LE(perInstance, c.bound);
        EXPECT_LE(perChanged, c.boundChanged);
        closeAll();
    }
}

}  // namespace
