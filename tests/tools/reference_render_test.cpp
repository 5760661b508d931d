// Renders through the built module that must not change by a single bit:
// the demo at every rate and in blocks from one frame to 4096, a chord with
// bends, wheel, vibrato controllers and releases on every program, short
// blocks at 96 kHz, automated parameters, and the chunk of every program.
// Each render's digest is compared with the one in data/reference_renders.txt,
// taken from the module before a change that must leave the sound as it was.
//
// KOR_WRITE_REFERENCE_RENDERS=FILE writes the digests of this build to FILE
// instead; a file is only replaced when the sound is meant to change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "plugin_info.h"
#include "render.h"
#include "smf_builder.h"

namespace {

bool moduleBuilt() { return std::ifstream(KOR_MODULE_PATH).good(); }

// 64-bit FNV-1a over bytes.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    std::string text() const {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
        return buffer;
    }
};

// Six notes of different velocities, bends both ways, the wheel, the vibrato
// rate and depth controllers, a note-off and a velocity-0 release under the
// chord, a late high note and the releases of the rest: 480 ticks a quarter
// at 120 beats a minute.
MidiSong chordSong() {
    TrackBytes t;
    t.event(0, {0x90, 48, 100})
        .event(13, {0x90, 55, 90})
        .event(13, {0x90, 60, 110})
        .event(13, {0x90, 64, 70})
        .event(13, {0x90, 67, 127})
        .event(13, {0x90, 72, 40})
        .event(135, {0xE0, 0, 80})
        .event(100, {0xB0, 1, 90})
        .event(100, {0xB0, 76, 100})
        .event(20, {0xB0, 77, 60})
        .event(80, {0xE0, 0, 30})
        .event(100, {0x80, 55, 0})
        .event(50, {0x90, 64, 0})
        .event(50, {0x90, 84, 120})
        .event(100, {0xE0, 0, 64})
        .event(100, {0xB0, 1, 0})
        .event(300, {0x80, 48, 0})
        .event(7, {0x80, 60, 0})
        .event(7, {0x80, 67, 0})
        .event(7, {0x80, 72, 0})
        .event(7, {0x80, 84, 0})
        .end();
    Bytes file = smfFile(0, 480, {t});
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.parse(file.data(), file.size(), error)) << error;
    return song;
}

MidiSong demoSong() {
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.load(DEMO_MIDI_PATH, error)) << error;
    return song;
}

struct RenderCase {
    std::string name;
    bool demo;
    SessionSettings settings;
};

std::vector<RenderCase> renderCases() {
    std::vector<RenderCase> cases;
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (int32_t block : {1, 7, 64, 4096}) {
            RenderCase c{"demo-" + std::to_string(int(rate)) + "-" + std::to_string(block), true, {}};
            c.settings.sampleRate = rate;
            c.settings.blockSize = block;
            cases.push_back(c);
        }
    for (int32_t program = 0; program < 39; ++program) {
        RenderCase c{"chord-program-" + std::to_string(program), false, {}};
        c.settings.blockSize = 64;
        c.settings.program = program;
        cases.push_back(c);
    }
    for (int32_t program : {6, 20, 33}) {
        RenderCase c{"chord-program-" + std::to_string(program) + "-96000-3", false, {}};
        c.settings.sampleRate = 96000.0f;
        c.settings.blockSize = 3;
        c.settings.program = program;
        cases.push_back(c);
    }
    // Form, the mode, Range, the modulation envelope, both filters, the
    // chorus and the alias set by the host.
    RenderCase edited{"chord-parameters-17", false, {}};
    edited.settings.blockSize = 17;
    edited.settings.params = {{0, 0.3f},  {5, 0.5f},  {6, 0.5f},  {14, 0.4f},
                              {23, 0.3f}, {24, 0.6f}, {26, 0.8f}, {27, 0.5f}};
    cases.push_back(edited);
    return cases;
}

std::string renderDigest(const RenderCase& c) {
    PluginModule module;
    PluginInstance instance;
    std::string error;
    EXPECT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    EXPECT_TRUE(instance.create(module, error)) << error;
    EXPECT_TRUE(prepareInstance(instance, c.settings, error)) << c.name << ": " << error;
    Digest digest;
    RenderReport report;
    EXPECT_TRUE(renderSong(instance, c.demo ? demoSong() : chordSong(), c.settings, 1.5,
                           [&](float* const* channels, int32_t count, int32_t frames) {
                               for (int32_t i = 0; i < frames; ++i)
                                   for (int32_t ch = 0; ch < count; ++ch) digest.add(&channels[ch][i], sizeof(float));
                               return true;
                           },
                           report, error))
        << c.name << ": " << error;
    EXPECT_GT(report.peak, 0.001f) << c.name << " is silent";
    EXPECT_EQ(report.nonFiniteSamples, 0) << c.name;
    digest.add(&report.frames, sizeof report.frames);
    return digest.text();
}

// The chunk a host saves after picking each program.
std::string chunkDigest(int32_t program) {
    PluginModule module;
    PluginInstance instance;
    std::string error;
    EXPECT_TRUE(module.open(KOR_MODULE_PATH, error)) << error;
    EXPECT_TRUE(instance.create(module, error)) << error;
    instance.openAt(44100.0f, 512);
    EXPECT_TRUE(instance.selectProgram(program));
    void* data = nullptr;
    VstIntPtr size = instance.dispatch(effGetChunk, 0, 0, &data);
    Digest digest;
    if (size > 0 && data) digest.add(data, size_t(size));
    digest.add(&size, sizeof size);
    return digest.text();
}

std::map<std::string, std::string> readReferences(const std::string& path) {
    std::map<std::string, std::string> references;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, digest;
        if (fields >> name >> digest) references[name] = digest;
    }
    return references;
}

TEST(ReferenceRenders, EveryRenderAndChunkIsBitForBitTheReference) {
    if (!moduleBuilt()) GTEST_SKIP() << KOR_MODULE_PATH << " not built";
    std::vector<std::pair<std::string, std::string>> digests;
    for (const RenderCase& c : renderCases()) digests.emplace_back(c.name, renderDigest(c));
    for (int32_t program = 0; program < 39; ++program)
        digests.emplace_back("chunk-program-" + std::to_string(program), chunkDigest(program));

    if (const char* out = std::getenv("KOR_WRITE_REFERENCE_RENDERS")) {
        std::ofstream file(out);
        file << "# 64-bit FNV-1a of the output frames (left, right) and the frame count;\n"
                "# of the chunk bytes and the size for the chunk lines. Written by\n"
                "# KOR_WRITE_REFERENCE_RENDERS=FILE korhost_tests --gtest_filter=ReferenceRenders.*\n";
        for (const auto& [name, digest] : digests) file << name << ' ' << digest << '\n';
        GTEST_SKIP() << "wrote " << digests.size() << " digests to " << out;
    }
    const std::map<std::string, std::string> references = readReferences(REFERENCE_RENDERS_PATH);
    ASSERT_EQ(references.size(), digests.size()) << REFERENCE_RENDERS_PATH;
    for (const auto& [name, digest] : digests) {
        auto found = references.find(name);
        ASSERT_NE(found, references.end()) << name << " has no reference";
        EXPECT_EQ(digest, found->second) << name << " no longer renders as the reference";
    }
}

}  // namespace
