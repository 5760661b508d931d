#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "parameter_table.h"
#include "synth_core.h"

// Every vector path of this processor against the one-voice loop: the same
// sounds, notes and host blocks must give the same output, byte for byte.
namespace {

// A core as the plug-in sets it up, beside the factory programs of the build
// (the module file itself is not opened).
struct Core {
    SynthCore core;
    float params[kParams] = {};
    Handshake handshake;
    std::string path = std::string(KOR_PRESET_DIR) + kPathSeparator + ".." + kPathSeparator + "kor041_x64.so";
    explicit Core(float rate = 44100.0f) {
        core.prepareForSetUp(path.c_str(), &handshake, rate);
        core.setUp();
        core.paramValues = params;
    }
    ~Core() { core.tearDown(); }
    EngineState& engine() { return *core.engine; }
};

std::vector<VoicePath> pathsOfThisMachine() {
    std::vector<VoicePath> paths;
    for (VoicePath p : {voicePathSse2, voicePathAvx2, voicePathAvx512})
        if (resolveVoicePath(p) == p) paths.push_back(p);
    return paths;
}

struct Cue {
    int32_t frame;   // at 44.1 kHz; scaled to the rate
    uint8_t status, data1, data2;
    float bend, wheel;
};

// Sixteen notes, none on a slice boundary; releases early enough that most
// voices die away and are freed mid-slice while others still start; bends
// and wheel moves in between, and a note-on to a full pool.
std::vector<Cue> script() {
    std::vector<Cue> cues;
    float bend = 1.0f, wheel = 0.0f;
    for (int v = 0; v < 16; ++v) {
        if (v == 5) bend = 1.0594631f;
        if (v == 9) wheel = 0.6f;
        if (v == 12) bend = 0.8908987f;
        cues.push_back({3 + 611 * v, 0x90, uint8_t(28 + 6 * v), uint8_t(40 + 5 * v), bend, wheel});
    }
    cues.push_back({9900, 0x90, 100, 90, bend, wheel});
    for (int v = 0; v < 16; ++v) {
        if (v == 4) wheel = 1.0f;
        if (v == 10) bend = 1.0f;
        cues.push_back({11000 + 1733 * v, 0x80, uint8_t(28 + 6 * ((v * 7) % 16)), 64, bend, wheel});
        if (v == 8) cues.push_back({11000 + 1733 * v + 5, 0x90, 61, 100, bend, wheel});
    }
    cues.push_back({50000, 0x80, 61, 0, 1.25f, 0.3f});
    cues.push_back({70000, 0x90, 0, 0, 1.25f, 0.3f});   // the end
    return cues;
}

struct Render {
    std::vector<float> left, right;
};

// Renders the script as a host does, in blocks of `block` frames that split
// where a cue falls.
// exact: every note at 19 equal steps to the octave, with exact pitch.
Render renderScript(const PatchRecord* program, float range, float rate, int32_t block, VoicePath path,
                    float chorus = -1.0f, bool exact = false) {
    Core f(rate);
    if (program != nullptr) f.core.loadPatch(reinterpret_cast<const uint8_t*>(program), kRecordSize);
    if (chorus >= 0.0f) f.core.applyParameter(paramChorusDepth, chorus);
    EngineState& e = f.engine();
    if (range >= 0.0f) e.editBuffer.range = range;
    e.voicePath = path;
    if (exact) {
        float nineteen[kNotes];
        for (int n = 0; n < kNotes; ++n) nineteen[n] = float(440.0 * std::exp2((n - 69) / 19.0));
        e.applyTuning(nineteen, nullptr, true);
    }
    const double scale = rate / 44100.0;
    const std::vector<Cue> cues = script();
    const int32_t total = int32_t(cues.back().frame * scale);
    Render r{std::vector<float>(size_t(total)), std::vector<float>(size_t(total))};
    int32_t pos = 0;
    float bend = 1.0f, wheel = 0.0f;
    for (const Cue& c : cues) {
        const int32_t target = int32_t(c.frame * scale);
        while (pos < target) {
            const int32_t n = std::min(target - pos, block - pos % block);
            float* outputs[2] = {r.left.data() + pos, r.right.data() + pos};
            e.renderBlock(outputs, n, bend, wheel);
            pos += n;
        }
        e.noteEvent(c.status, c.data1, c.data2);
        bend = c.bend;
        wheel = c.wheel;
    }
    return r;
}

void expectSameBytes(const Render& reference, const Render& lanes) {
    ASSERT_EQ(reference.left.size(), lanes.left.size());
    const size_t bytes = reference.left.size() * sizeof(float);
    if (std::memcmp(reference.left.data(), lanes.left.data(), bytes) != 0) {
        size_t i = 0;
        while (std::memcmp(&reference.left[i], &lanes.left[i], sizeof(float)) == 0) ++i;
        FAIL() << "first difference at frame " << i << ": " << reference.left[i] << " vs " << lanes.left[i];
    }
    EXPECT_EQ(std::memcmp(lanes.left.data(), lanes.right.data(), bytes), 0);
}

TEST(VoicePaths, ThisMachineHasAtLeastSse2) {
    RecordProperty("best_path", voicePathName(bestVoicePath()));
    std::printf("widest voice path of this processor: %s\n", voicePathName(bestVoicePath()));
    EXPECT_GE(bestVoicePath(), voicePathSse2);
    EXPECT_EQ(resolveVoicePath(voicePathScalar), voicePathScalar);
    EXPECT_EQ(resolveVoicePath(voicePathBest), bestVoicePath());
    EXPECT_EQ(resolveVoicePath(200), bestVoicePath());
}

TEST(VoicePaths, EveryFactoryProgramRendersTheSameOnEveryPath) {
    Core bank;
    ASSERT_GE(bank.core.numPrograms, 33);
    for (int p = 0; p < bank.core.numPrograms; ++p) {
        const PatchRecord program = bank.core.programSlot(p);
        SCOPED_TRACE(program.programName);
        const Render reference = renderScript(&program, -1.0f, 44100.0f, 64, voicePathScalar);
        for (VoicePath path : pathsOfThisMachine()) {
            SCOPED_TRACE(voicePathName(path));
            expectSameBytes(reference, renderScript(&program, -1.0f, 44100.0f, 64, path));
        }
    }
}

// Exact pitch keeps its compensated phase in the lanes as in the one-voice
// loop, on every program and in short and long host blocks.
TEST(VoicePaths, ExactPitchRendersTheSameOnEveryPath) {
    Core bank;
    for (int p = 0; p < bank.core.numPrograms; ++p) {
        const PatchRecord program = bank.core.programSlot(p);
        SCOPED_TRACE(program.programName);
        for (int32_t block : {7, 512}) {
            const Render reference = renderScript(&program, -1.0f, 48000.0f, block, voicePathScalar, -1.0f, true);
            for (VoicePath path : pathsOfThisMachine()) {
                SCOPED_TRACE(std::string(voicePathName(path)) + ", block " + std::to_string(block));
                expectSameBytes(reference, renderScript(&program, -1.0f, 48000.0f, block, path, -1.0f, true));
            }
        }
    }
}

// The modulated sound (Range 0, 25 % and 50 %) in host blocks from one frame
// to more than a slice, and at higher rates.
TEST(VoicePaths, ModulatedSoundIsTheSameInEveryBlockAndRate) {
    struct Case { float range, rate; int32_t block; float chorus; };
    std::vector<Case> cases;
    for (float range : {0.0f, 0.125f, 0.25f}) {
        for (int32_t block : {1, 7, 64, 4096}) cases.push_back({range, 44100.0f, block, -1.0f});
        for (float rate : {96000.0f, 192000.0f}) cases.push_back({range, rate, 7, -1.0f});
    }
    // The chorus's weights run in lanes as well.
    for (float rate : {44100.0f, 192000.0f}) cases.push_back({0.25f, rate, 64, 0.8f});
    for (const Case& c : cases) {
        SCOPED_TRACE("range " + std::to_string(c.range) + ", rate " + std::to_string(c.rate) + ", block " +
                     std::to_string(c.block) + ", chorus " + std::to_string(c.chorus));
        const Render reference = renderScript(nullptr, c.range, c.rate, c.block, voicePathScalar, c.chorus);
        for (VoicePath path : pathsOfThisMachine()) {
            SCOPED_TRACE(voicePathName(path));
            expectSameBytes(reference, renderScript(nullptr, c.range, c.rate, c.block, path, c.chorus));
        }
    }
}

// The lanes carry the voices' state from block to block, and short host
// blocks let the voices render ahead of the output; whatever changes what
// they play must bring them back to the frame the output has reached. Blocks
// of 1, 3 and 7 frames against blocks long enough never to run ahead, with
// every kind of change in between: a bend, the wheel, the range (which the
// renderer reads each block), a Form change (a new wave), the modulation
// mode (a new table), a new rate under held notes, a range far beyond the
// knob's (which sends the voices back to the one-voice loop for a while),
// releases and the vibrato rate.
TEST(VoicePaths, ShortBlocksGiveTheSamplesOfLongOnes) {
    auto render = [](int32_t block, VoicePath path) {
        Core f(44100.0f);
        EngineState& e = f.engine();
        e.editBuffer.range = 0.25f;
        e.voicePath = path;
        for (int v = 0; v < 12; ++v) e.noteEvent(0x90, 30 + 5 * v, 100);
        const int32_t changes = 10, every = 3000, total = every * (changes + 1);
        Render r{std::vector<float>(total), std::vector<float>(total)};
        float bend = 1.0f, wheel = 0.0f;
        int32_t pos = 0;
        for (int32_t k = 0; k <= changes; ++k) {
            const int32_t target = every * (k + 1);
            while (pos < target) {
                const int32_t n = std::min(target - pos, block);
                float* outputs[2] = {r.left.data() + pos, r.right.data() + pos};
                e.renderBlock(outputs, n, bend, wheel);
                pos += n;
            }
            switch (k) {
                case 0: bend = 1.03f; break;
                case 1: wheel = 0.7f; break;
                case 2: f.core.applyParameter(paramRange, 0.4f); break;
                case 3: f.core.applyParameter(paramForm, 10.0f / 63.0f); break;
                case 4: f.core.applyParameter(paramModMode, 1.0f); break;
                case 5: e.prepareSampleRate(48000.0f); break;
                case 6: e.editBuffer.range = 3.0f; break;
                case 7: e.editBuffer.range = 0.25f; break;
                case 8:
                    for (int v = 0; v < 12; v += 2) e.noteEvent(0x80, 30 + 5 * v, 0);
                    break;
                case 9: e.noteEvent(0xB0, 76, 90); break;
                default: break;
            }
        }
        return r;
    };
    const Render reference = render(250, voicePathScalar);
    std::vector<VoicePath> paths = pathsOfThisMachine();
    paths.push_back(voicePathScalar);
    for (int32_t block : {1, 3, 7}) {
        for (VoicePath path : paths) {
            SCOPED_TRACE(std::string(voicePathName(path)) + ", block " + std::to_string(block));
            expectSameBytes(reference, render(block, path));
        }
    }
}

}  // namespace
