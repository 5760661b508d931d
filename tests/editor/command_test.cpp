// Save, Load, Keep, View and the form-design helpers, worked with the mouse
// with the file dialog answered by the test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "editor_commands.h"
#include "editor_fixture.h"
#include "editor_settings.h"
#include "platform/user_settings_file.h"

namespace {

// What the scripted dialog answers next: a path, or a cancel when empty.
std::string dialogAnswer;
// One title for each dialog opened, cancelled ones included, in the order they opened.
std::vector<std::string> dialogTitles;
// Where each dialog opened and the file name it offered.
std::vector<std::pair<std::string, std::string>> dialogStarts;

// The request is recorded before the answer is looked at, so a cancelled dialog leaves its traces
// too. An answer is refused unless it fits with its terminator: a capacity of 8 takes at most 7
// characters. The answer is not used up and serves later dialogs until a test changes it.
bool scriptedDialog(const FileDialogRequest& request, char* path, int32_t capacity) {
    dialogTitles.push_back(request.title);
    dialogStarts.emplace_back(request.initialDirectory, request.suggestedName);
    if (dialogAnswer.empty() || dialogAnswer.size() >= size_t(capacity)) return false;
    std::strcpy(path, dialogAnswer.c_str());
    return true;
}

// A file that cannot be opened gives an empty vector, so the tests check the size before they use
// the bytes.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces a file that exists already. The stream closes on return, so the bytes are on hand when
// the editor opens the file next.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Bytes 20 to 23 hold the size and bytes 24 to 27 its bitwise complement, so the two have to
// change together. Only the header changes: the caller resizes the vector itself, and a test can
// make the two disagree on purpose. The record must have at least 28 bytes.
void setSize(std::vector<uint8_t>& record, int32_t size) {
    const int32_t check = ~size;
    std::memcpy(&record[20], &size, 4);
    std::memcpy(&record[24], &check, 4);
}

// Where the buttons are.
constexpr int kButtonX = 490;
// Clicks go to fixed editor coordinates, so a button moved on the panel has to be moved here as
// well.
constexpr int kSaveY = 12, kLoadY = 34, kKeepY = 56, kViewY = 78;

}  // namespace

// Sets an environment variable for the life of the object.
struct ScopedVariable {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    ScopedVariable(const char* variable, const std::string& value) : name(variable) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (old) before = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was set but empty is restored as empty, and one that did not exist is
    // removed; the flag is what tells the two apart.
    ~ScopedVariable() {
        if (had) setenv(name, before.c_str(), 1);
        else unsetenv(name);
    }
    // Only the pointer is kept, so the string must outlive the object, as the literals used here
    // do.
    const char* name;
    bool had = false;
    std::string before;
};

// GoogleTest builds a new fixture for each test and calls SetUp afterwards, so HOME and
// XDG_CONFIG_HOME already point to the scratch folders when EditorTest::SetUp runs.
class CommandTest : public EditorTest {
protected:
    // The scripted answer and the two records are globals that live on from test to test, so they
    // are emptied here; otherwise a test would start with the last one's answer and its counts
    // would be off.
    void SetUp() override {
        EditorTest::SetUp();
        fileDialogHook = scriptedDialog;
        dialogAnswer.clear();
        dialogTitles.clear();
        dialogStarts.clear();
    }
    // The hook is global and outlives the fixture, so it is taken out again before the base class
    // tears down.
    void TearDown() override {
        fileDialogHook = nullptr;
        EditorTest::TearDown();
    }
    // The user's home and settings folders are the test's own.
    ScratchFolder home, config;
    // Declared after the two folders on purpose: members are built in order and destroyed in
    // reverse, so the paths exist when the variables are set, and the variables are restored
    // before the folders are destroyed.
    ScopedVariable homeVariable{"HOME", home.path};
    ScopedVariable configVariable{"XDG_CONFIG_HOME", config.path};
    // An empty path plays a cancelled dialog.
    void savePatchTo(const std::string& path) {
        dialogAnswer = path;
        editor->click(kButtonX, kSaveY);
    }
    // Runs one block of 64 frames and drops the sound. Tuning commands only leave a change for the
    // audio side, so a test must call this before it reads the engine's tables.
    void renderBlock() {
        float left[64], right[64];
        float* outputs[2] = {left, right};
        AEffect* e = plugin->getAeffect();
        e->processReplacing(e, nullptr, outputs, 64);
    }
    // Settles after the click, as savePatchTo does not. A test that has to look at the state right
    // after the click works the button itself.
    void loadPatchFrom(const std::string& path) {
        dialogAnswer = path;
        editor->click(kButtonX, kLoadY);
        settleFully();
    }
    ScratchFolder folder;
};

TEST_F(CommandTest, SaveWritesARecordThatLoadBringsBack) {
    hostSetValue(9, 0.5f);    // amplifier attack 500 ms
    hostSetValue(24, 0.5f);   // low-pass 5000 Hz
    const std::string path = folder.file("sound.bin");
    // Released outside the button: the captured button still gets it.
    dialogAnswer = path;
    editor->press(kButtonX, kSaveY);
    editor->release(300, 300);
    ASSERT_EQ(dialogTitles, std::vector<std::string>{"Save Patch file"});

    const std::vector<uint8_t> saved = readFile(path);
    ASSERT_EQ(saved.size(), 436u);
    // Four zero bytes, then the magic with its terminator, at offsets 0 to 10.
    const uint8_t head[] = {0, 0, 0, 0, 'k', 'o', 'r', '0', '4', '1', 0};
    EXPECT_EQ(std::memcmp(saved.data(), head, sizeof head), 0);
    // 436 is 0x1B4, stored low byte first as B4 01 00 00, followed by its complement 4B FE FF FF.
    const uint8_t sizes[] = {0xB4, 0x01, 0, 0, 0x4B, 0xFE, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(saved.data() + 20, sizes, sizeof sizes), 0);

    // All three values move away from what was saved, so the values read after the load can only
    // come from the file.
    hostSetValue(0, 1.0f);
    hostSetValue(9, 0.9f);
    hostSetValue(24, 0.9f);
    dialogAnswer = path;
    editor->click(kButtonX, kLoadY);
    EXPECT_EQ(core().redrawCounter, 0) << "the click's paint is the one full paint the load asks for";
    EXPECT_EQ(dialogTitles.back(), "Load Patch file");
    EXPECT_NEAR(hostValue(9), 0.5f, 1e-4);
    EXPECT_NEAR(hostValue(24), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(hostValue(0), 0.0f) << "after a load Form reads 0";
    EXPECT_EQ(std::memcmp(&core().userProgram, saved.data(), 436), 0) << "copied to the user slot";
    EXPECT_NEAR(core().paramValues[9], 0.5f, 1e-4) << "the full paint after the load shows it";
}

// The dialog opens in the folder of the last patch saved or loaded, kept in
// the settings file, else in the user's home, and Save offers the sound's
// name as the file name.
TEST_F(CommandTest, TheDialogOpensWhereTheLastPatchWasAndOffersTheSoundsName) {
    // The slash and the question mark cannot stand in a file name on both systems, so each should
    // come back as an underscore in the offered name.
    std::strcpy(core().sound.programName, "Warm/Pad?");
    savePatchTo(folder.file("first.bin"));
    ASSERT_EQ(dialogStarts.size(), 1u);
    EXPECT_EQ(dialogStarts[0].first, home.path) << "nothing used before: the home folder";
    EXPECT_EQ(dialogStarts[0].second, "Warm_Pad_.bin");
    EXPECT_EQ(readEditorSettings().patchFolder, folder.path);

    loadPatchFrom(folder.file("first.bin"));
    EXPECT_EQ(dialogStarts[1].first, folder.path) << "the folder of the last save";
    EXPECT_EQ(dialogStarts[1].second, "") << "Load offers no name";

    // Loading from elsewhere moves it; a cancel keeps it.
    ScratchFolder other;
    savePatchTo(other.file("second.bin"));
    loadPatchFrom(other.file("second.bin"));
    // The folder must still be the one of the load before. The cancelled Save that follows shows
    // it, since the dialog's starting folder is recorded even when it is cancelled.
    loadPatchFrom("");
    savePatchTo("");
    EXPECT_EQ(dialogStarts.back().first, other.path);
    EXPECT_EQ(dialogStarts.back().second, "Warm_Pad_.bin");

    // A folder that has gone since: the home folder again.
    EditorSettings settings = readEditorSettings();
    std::strcpy(settings.patchFolder, (folder.path + "/gone").c_str());
    ASSERT_TRUE(writeEditorSettings(settings));
    // Cancelled again, as only the folder the dialog opens in matters here.
    savePatchTo("");
    EXPECT_EQ(dialogStarts.back().first, home.path);
}

TEST(PatchFileName, HoldsOnlyWhatAFileNameCanHoldOnBothSystems) {
    // Separators, reserved characters and control bytes turn into underscores; spaces in front and
    // dots or spaces at the end go; a name with nothing left becomes Patch. Windows device names
    // get an underscore in either case, but only as the whole name, so Console stays. UTF-8 passes
    // unchanged.
    const struct {
        const char* sound;
        const char* file;
    } cases[] = {
        {"Warm Pad", "Warm Pad.bin"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.bin"},
        {"Tab\there\x7f", "Tab_here_.bin"},
        {"  Lead. . ", "Lead.bin"},
        {"", "Patch.bin"},
        {"...", "Patch.bin"},
        {"con", "con_.bin"},
        {"COM3", "COM3_.bin"},
        {"Console", "Console.bin"},
        {"Ünïcode Pad", "Ünïcode Pad.bin"},
    };
    for (const auto& c : cases) {
        char file[64];
        patchFileName(c.sound, file, sizeof file);
        EXPECT_STREQ(file, c.file) << c.sound;
    }
    // Eight bytes hold seven characters and the terminator, so here the cut takes the ending .bin
    // as well.
    char small[8];
    patchFileName("Warm Pad", small, sizeof small);
    EXPECT_STREQ(small, "Warm Pa") << "cut to the buffer";
}

TEST(EditorSettingsText, KeepsTheFolderAsWrittenBesideTheZoom) {
    EditorSettings settings;
    settings.zoomPercent = 150;
    // The equals sign and the space at the end are deliberate: the value has to run from the first
    // equals sign to the line's end, untrimmed.
    std::strcpy(settings.patchFolder, "/home/me/my patches=old ");
    char text[kSettingsFileLimit];
    const int32_t length = formatEditorSettings(settings, text, sizeof text);
    const EditorSettings back = parseEditorSettings(text, length);
    EXPECT_EQ(back.zoomPercent, 150);
    EXPECT_STREQ(back.patchFolder, "/home/me/my patches=old ");
    const char windows[] = "zoom=200\r\nfolder=C:\\Users\\me\\Documents\r\n";
    // The length leaves out the literal's terminator. The carriage return belongs to the line end
    // and must not become part of the folder.
    EXPECT_STREQ(parseEditorSettings(windows, sizeof windows - 1).patchFolder, "C:\\Users\\me\\Documents");
    std::strcpy(settings.patchFolder, "/two\nlines");
    // The file holds one setting per line, so a folder with a line end in it would read back as
    // two lines. The text argument is only an address: the string is built after the format call
    // has filled the buffer.
    EXPECT_EQ(std::string(text, size_t(formatEditorSettings(settings, text, sizeof text))).find("folder"),
              std::string::npos) << "a name with a line end is not written";
}

TEST_F(CommandTest, LoadRefusesFilesThatAreNotOneRecordAndChangesNothing) {
    savePatchTo(folder.file("good.bin"));
    const std::vector<uint8_t> good = readFile(folder.file("good.bin"));
    ASSERT_EQ(good.size(), 436u);

    std::vector<uint8_t> badMagic = good;
    // Offset 7 lies within the magic, which starts at offset 4.
    badMagic[7] = 'X';
    std::vector<uint8_t> longerThanItsSize = good;   // 500 bytes that say 436
    longerThanItsSize.resize(500);
    std::vector<uint8_t> huge = good;   // a consistent header, but 70000 bytes
    huge.resize(70000);
    // Size and complement agree with the real length here, so only the length itself can be the
    // reason to refuse the file.
    setSize(huge, 70000);
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 100);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"magic.bin", badMagic}, {"long.bin", longerThanItsSize}, {"huge.bin", huge},
                 {"short.bin", shortFile}, {"empty.bin", {}}};

    // Differs from what good.bin holds, so a load that got through would show in the comparisons
    // with the copies taken next.
    hostSetValue(9, 0.8f);
    const PatchRecord before = core().sound;
    const PatchRecord slotBefore = core().userProgram;
    for (const Case& c : cases) {
        writeFile(folder.file(c.name), c.bytes);
        // Read anew for each file, since every refusal adds one to the count.
        const uint32_t notices = core().editorNotices;
        loadPatchFrom(folder.file(c.name));
        EXPECT_EQ(std::memcmp(&core().sound, &before, sizeof before), 0) << c.name;
        EXPECT_EQ(std::memcmp(&core().userProgram, &slotBefore, sizeof slotBefore), 0) << c.name;
        EXPECT_EQ(core().editorNotices, notices + 1) << c.name << ": the editor says why";
        EXPECT_NE(std::string(core().editorNotice).find("no patch"), std::string::npos) << core().editorNotice;
    }
    // Dropped on Load, a refused file is refused to the drag source too.
    std::snprintf(core().droppedFile, sizeof core().droppedFile, "%s", folder.file("magic.bin").c_str());
    // The drop takes its path from droppedFile instead of a dialog. The bad file and then the good
    // one show that the flag is written in both directions.
    runEditorCommand(&core(), cmdLoadPatch, eventDrop);
    EXPECT_FALSE(core().droppedFileLoaded);
    std::snprintf(core().droppedFile, sizeof core().droppedFile, "%s", folder.file("good.bin").c_str());
    runEditorCommand(&core(), cmdLoadPatch, eventDrop);
    EXPECT_TRUE(core().droppedFileLoaded);
    loadPatchFrom(folder.file("magic.bin"));
    // The accepted drop of good.bin has replaced the sound, so the value is set to 0.8 again to
    // match the copy it is compared with below.
    hostSetValue(9, 0.8f);
    loadPatchFrom(folder.file("missing.bin"));
    EXPECT_NE(std::string(core().editorNotice).find("cannot be read"), std::string::npos) << core().editorNotice;
    loadPatchFrom("");   // cancelled
    EXPECT_EQ(std::memcmp(&core().sound, &before, sizeof before), 0);
    EXPECT_NEAR(hostValue(9), 0.8f, 1e-4);
}

TEST_F(CommandTest, LoadAcceptsALongerRecordThatDeclaresItsLength) {
    hostSetValue(9, 0.5f);
    savePatchTo(folder.file("base.bin"));
    std::vector<uint8_t> record = readFile(folder.file("base.bin"));
    record.resize(500);
    // The header now states the 500 bytes the file really has, the extra 64 being zeros. The same
    // length with a header that still says 436 is refused in the test above.
    setSize(record, 500);
    writeFile(folder.file("500.bin"), record);
    hostSetValue(9, 0.9f);
    loadPatchFrom(folder.file("500.bin"));
    EXPECT_NEAR(hostValue(9), 0.5f, 1e-4);
}

// A FIFO chosen in the dialog is no patch file: Load and Save give up at
// once instead of waiting for its other end. Should a command block anyway,
// the watchdog opens that end after a while, so the test fails instead of
// hanging.
TEST_F(CommandTest, LoadAndSaveNeverWaitOnAFifo) {
    const std::string fifo = folder.file("pipe.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    hostSetValue(9, 0.8f);
    for (bool saving : {false, true}) {
        // The thread uses both flags by reference, so it is joined before the loop's round ends
        // and they go out of scope. They are atomic because the two threads share them without a
        // lock.
        std::atomic<bool> finished{false};
        std::atomic<bool> rescued{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!finished && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (finished) return;
            rescued = true;
            // On Linux, opening a FIFO for reading and writing succeeds without a partner and
            // counts as both ends, so it frees a command blocked in open whether that was loading
            // or saving. It stays open until the command has returned.
            const int end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (end >= 0) close(end);
        });
        if (saving) savePatchTo(fifo);
        else loadPatchFrom(fifo);
        // Must come before the join: the watchdog leaves its loops only when it sees this flag.
        finished = true;
        watchdog.join();
        EXPECT_FALSE(rescued) << (saving ? "Save" : "Load") << " waited on the FIFO";
    }
    EXPECT_NEAR(hostValue(9), 0.8f, 1e-4) << "nothing was loaded";
}

TEST_F(CommandTest, KeepStoresTheWholeSoundForProgramZero) {
    // A fresh instance: nothing has completed the edit buffer before Keep.
    editor->click(74, 296);   // amplifier attack slider, to 0.5
    hostSetValue(24, 0.5f);
    const float attack = hostValue(9);
    ASSERT_NEAR(attack, 0.5f, 1e-3);
    editor->click(kButtonX, kKeepY);
    // The magic in the user slot shows that Keep wrote a record with its header, even though no
    // patch was loaded or saved before.
    EXPECT_EQ(std::memcmp(core().userProgram.magic, "kor041", 6), 0);

    // Both values move away from the kept ones, so selecting program 0 has to bring them back from
    // the user slot.
    hostSetValue(9, 0.9f);
    hostSetValue(24, 0.9f);
    dispatch(effSetProgram, 0, 0, nullptr);
    EXPECT_NEAR(hostValue(9), attack, 1e-4) << "envelope setting kept";
    EXPECT_NEAR(hostValue(24), 0.5f, 1e-4) << "filter setting kept";
}

TEST_F(CommandTest, TheKeptSoundSurvivesBrowsingAndCarriesItsName) {
    // Two factory-like programs to browse, in a bank of the test's own (the
    // factory programs are shared by every instance and read-only).
    static ProgramBank programs{};
    // Slot 0 stays zeroed. Slot 1 gets an attack of 100 ms and slot 2 one of 200 ms, so the attack
    // alone tells which program is loaded.
    for (int slot : {1, 2}) {
        core().capturePatch();
        programs.slots[slot] = core().sound;
        std::snprintf(programs.slots[slot].programName, kNameCapacity, "Program %d", slot);
        programs.slots[slot].ampAttackMs = 100 * slot;
    }
    // The core holds this pointer after the test body ends, until TearDown, which is why the bank
    // is static. The number of programs is kept both in the core and in the AEffect, and the two
    // are set alike.
    core().factoryPrograms = &programs;
    core().numPrograms = 3;
    plugin->getAeffect()->numPrograms = 3;
    char name[kVstMaxProgNameLen] = {};
    dispatch(effGetProgramNameIndexed, 0, 0, name);
    EXPECT_STREQ(name, "[user]");

    dispatch(effSetProgram, 0, 1, nullptr);
    editor->click(300, 10);
    editor->typeIntoEditBox("My Pad");
    editor->click(240, 50);
    hostSetValue(9, 0.5f);
    editor->click(kButtonX, kKeepY);
    dispatch(effGetProgramNameIndexed, 0, 0, name);
    EXPECT_STREQ(name, "My Pad");

    // Ends on program 2, so the sound in use differs from the kept one when program 0 is selected.
    for (int32_t program : {2, 1, 2}) dispatch(effSetProgram, 0, program, nullptr);
    EXPECT_EQ(core().sound.ampAttackMs, 200);
    dispatch(effSetProgram, 0, 0, nullptr);
    EXPECT_NEAR(hostValue(9), 0.5f, 1e-4) << "the kept sound, not the last program browsed";
    EXPECT_STREQ(core().sound.programName, "My Pad");
    dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "My Pad");
}

TEST_F(CommandTest, ViewSwapsTheChorusKnobsAndTheWaveformViewAndBack) {
    const ControlNode* swapped[] = {&core().parameterControls[25], &core().parameterControls[26],
                                    &core().parameterCaptions[25], &core().parameterCaptions[26]};
    // A reference, so each check reads the node as the last click left it.
    const ControlNode& view = core().panelNodes[17];
    for (int round = 0; round < 2; ++round) {
        editor->click(kButtonX, kViewY);
        const bool waveShown = round == 0;
        // A hidden control has a negative kind. The first click shows the waveform and hides the
        // four chorus nodes, the second does the reverse.
        EXPECT_EQ(view.kind >= 0, waveShown);
        for (const ControlNode* n : swapped) EXPECT_EQ(n->kind < 0, waveShown);
        EXPECT_STREQ(core().panelNodes[10].text, waveShown ? "Wave form" : "Chorus");
    }
    // Hiding only adds a bit, so the control's own kind stays readable beneath it and can be shown
    // again.
    EXPECT_EQ(view.kind, int8_t(kindWaveView | hiddenBit));
    EXPECT_EQ(core().parameterControls[25].kind, kindKnob);
}

TEST_F(CommandTest, FormDesignCommandsActOnlyInFormDebugMode) {
    // A form, then volumes -1, 0, 0.5 and 1.
    hostSetValue(0, 1.0f);
    // The host's 0 to 1 covers volumes from -1 to 1, so 0.75 stands for 2 * 0.75 - 1 = 0.5.
    hostSetValue(1, 0.0f);
    hostSetValue(2, 0.5f);
    hostSetValue(3, 0.75f);
    hostSetValue(4, 1.0f);
    const int8_t form = core().sound.form;
    // Debug mode is still off, so both clicks must leave the title and the form as they were.
    editor->click(150, 10);   // the "Balance" title
    editor->click(30, 70);    // the "Form" caption
    EXPECT_STREQ(core().panelNodes[6].text, "Modulation");
    EXPECT_EQ(core().sound.form, form);

    core().formDebugMode = 1;
    editor->click(150, 10);
    EXPECT_STREQ(core().panelNodes[6].text, "-1.00,0.00,0.50,1.00");

    // The reload reads preset/form_debug.txt beside the module.
    std::string preset = folder.path + "/preset";
    ASSERT_EQ(mkdir(preset.c_str(), 0700), 0);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // click that reads it.
    std::ofstream(preset + "/form_debug.txt") << "[PRESET],Designed\n[FORM],0,1,1,0.25,0,0,0,0,0,0,0\n";
    const std::string module = folder.file("kor041_x64.so");
    const char* ownPath = core().modulePath;
    // Only the folder part matters, as the module file is never created. The core now points into
    // a local string, so its own path is put back before that string is destroyed.
    core().modulePath = module.c_str();
    editor->click(30, 70);
    EXPECT_STREQ(core().sound.formName, "Designed");
    EXPECT_FLOAT_EQ(hostValue(0), 0.0f);
    EXPECT_NEAR(core().sound.components[0].volume, 0.25f, 1e-6);
    core().modulePath = ownPath;
}

TEST_F(CommandTest, TuningCommandsLoadFilesAndSayWhyABadOneIsRefused) {
    std::ofstream(folder.file("seven.scl")) << "seven\n7\n171.43\n342.86\n514.29\n685.71\n857.14\n1028.57\n2/1\n";
    std::ofstream(folder.file("broken.scl")) << "broken\n3\n100.0\n3/2/1\n2/1\n";
    // Size 12, notes 0 to 127, middle 60, note 69 at 440 Hz, seven degrees to a repetition. The
    // seven white keys play degrees 0 to 6 and the black keys are silent.
    std::ofstream(folder.file("white.kbm")) << "12\n0\n127\n60\n69\n440\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";
    // The step of note 69 before any tuning, compared for exact equality below: a refused file
    // must not touch it, and the way back at the end must restore it to the bit.
    const float designStep = core().engine->noteIncrement[69];

    dialogAnswer = folder.file("broken.scl");
    chooseScaleFile(core());
    renderBlock();   // the audio thread takes the change
    EXPECT_EQ(dialogTitles.back(), "Load Tuning");
    EXPECT_NE(std::string(tuningMessage(core())).find("line 4: a ratio has at most one slash"), std::string::npos)
        << tuningMessage(core());
    EXPECT_EQ(core().engine->noteIncrement[69], designStep);

    dialogAnswer = folder.file("seven.scl");
    chooseScaleFile(core());
    renderBlock();   // the audio thread takes the change
    EXPECT_STREQ(tuningMessage(core()), "");
    dialogAnswer = folder.file("white.kbm");
    chooseKeyboardMapFile(core());
    renderBlock();   // the audio thread takes the change
    EXPECT_EQ(dialogTitles.back(), "Load Keyboard map");
    EXPECT_STREQ(tuningMessage(core()), "");
    // Note 61 is one key above the middle and falls on the map's first x.
    EXPECT_TRUE(core().engine->silentNote[61]);
    EXPECT_FLOAT_EQ(core().engine->tunedFrequency[69], 440.0f);
    EXPECT_NE(core().engine->tunedFrequency[67], core().engine->tunedFrequency[66]);

    // A cancelled dialog changes nothing; a patch saved now is still the record alone.
    dialogAnswer.clear();
    chooseScaleFile(core());
    renderBlock();   // the audio thread takes the change
    // Still silent, so the cancelled dialog has kept the map as well as the scale.
    EXPECT_TRUE(core().engine->silentNote[61]);
    savePatchTo(folder.file("tuned.bin"));
    EXPECT_EQ(readFile(folder.file("tuned.bin")).size(), 436u);

    EXPECT_FALSE(exactPitchTicked(core()));
    toggleExactPitch(core());
    renderBlock();   // the audio thread takes the change
    EXPECT_TRUE(exactPitchTicked(core()));
    // Drops the scale and the map together, so note 61 sounds again, while exact pitch is a
    // separate switch and keeps its state.
    useEqualTemperament(core());
    renderBlock();   // the audio thread takes the change
    EXPECT_FALSE(core().engine->silentNote[61]);
    EXPECT_NE(core().engine->noteIncrement[69], designStep);   // exact pitch stays on
    toggleExactPitch(core());
    renderBlock();   // the audio thread takes the change
    EXPECT_FALSE(exactPitchTicked(core()));
    EXPECT_EQ(core().engine->noteIncrement[69], designStep);
}
