// Render figures for this machine, engine and core without a plug-in shell:
// held chords of 0, 1, 8 and 16 notes in host blocks of 1, 16 and 512 frames,
// for the default sound (Range 0), the same with Range 50 % and the average
// of the factory programs, through each voice path this processor has; and
// the post chain alone, chorus off and on. Thread CPU time, fastest of a few
// runs (other work on the machine only ever adds time).
//
// Last, what 2800 Form changes cost the audio thread and how long they hold
// rendering off, at 44.1 and 192 kHz, on one core and on two
// (hold_off_bench.cpp; --hold-off prints only that).
//
//   engine_bench [--path scalar|sse2|avx2|avx512] [--repeat N] [--seconds S] [--exact] [--hold-off]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <cmath>
#include "output_chain.h"
#include "hold_off_bench.h"
#include "parameter_table.h"
#include "synth_core.h"

namespace {

constexpr int32_t kHoldOffChanges = 2800;

const uint8_t kChordNotes[] = {48, 52, 55, 60, 64, 67, 72, 76, 36, 40, 43, 79, 84, 88, 91, 96};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Core {
    SynthCore core;
    float params[kParams] = {};
    Handshake handshake;
    std::string path = std::string(KOR_PRESET_DIR) + "/../kor041_x64.so";
    Core() {
        core.prepareForSetUp(path.c_str(), &handshake, 44100.0f);
        core.setUp();
        core.paramValues = params;
    }
    ~Core() { core.tearDown(); }
};

struct Sound {
    int program = -1;        // factory slot, or -1 for the default sound
    float range = -1.0f;     // set after loading when >= 0
    float chorus = -1.0f;    // chorus depth parameter set when >= 0
};

struct Settings {
    double seconds = 1.0;
    int repeats = 5;
    bool exact = false;   // every note at its exact frequency
};

// ns per frame of `voices` held notes in blocks of `block` frames.
double measure(const Sound& sound, VoicePath path, int voices, int block, const Settings& s) {
    double best = 0.0;
    for (int run = 0; run < s.repeats; ++run) {
        Core c;
        EngineState& e = *c.core.engine;
        if (sound.program >= 0) {
            const PatchRecord program = c.core.programSlot(sound.program);
            c.core.loadPatch(reinterpret_cast<const uint8_t*>(&program), kRecordSize);
        }
        if (sound.range >= 0.0f) e.editBuffer.range = sound.range;
        if (sound.chorus >= 0.0f) c.core.applyParameter(paramChorusDepth, sound.chorus);
        e.voicePath = path;
        if (s.exact) e.applyTuning(nullptr, nullptr, true);
        for (int v = 0; v < voices; ++v) e.noteEvent(0x90, kChordNotes[v], 100);
        std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
        float* outputs[2] = {left.data(), right.data()};
        const int64_t frames = int64_t(s.seconds * 44100.0);
        // Past the attack and decay first, into the held stage.
        for (int64_t done = 0; done < 44100; done += block) e.renderBlock(outputs, block, 1.0f, 0.0f);
        const double start = threadSeconds();
        int64_t done = 0;
        for (; done < frames; done += block) e.renderBlock(outputs, block, 1.0f, 0.0f);
        const double ns = (threadSeconds() - start) * 1e9 / double(done);
        if (run == 0 || ns < best) best = ns;
    }
    return best;
}

// The chorus and the output chain alone on a signal (two sines) in blocks of
// `block` frames, for a sound's settings: what the chain costs while voices
// sound. With no voice it is fed silence, which it passes far more cheaply,
// so the voices' figures are taken above this one.
double measureChainOnSignal(const Sound& sound, int block, const Settings& s) {
    Core c;
    EngineState& e = *c.core.engine;
    if (sound.program >= 0) {
        const PatchRecord program = c.core.programSlot(sound.program);
        c.core.loadPatch(reinterpret_cast<const uint8_t*>(&program), kRecordSize);
    }
    if (sound.chorus >= 0.0f) c.core.applyParameter(paramChorusDepth, sound.chorus);
    const int cycle = 512;
    std::vector<float> source(cycle), buffer(static_cast<size_t>(block)), second(static_cast<size_t>(block));
    for (int i = 0; i < cycle; ++i) source[i] = 0.5f * std::sin(i * 0.0625f) + 0.2f * std::sin(i * 1.3f);
    const int64_t frames = int64_t(s.seconds * 44100.0);
    double best = 0.0;
    for (int run = 0; run < s.repeats; ++run) {
        int64_t done = 0;
        const double start = threadSeconds();
        for (; done < frames; done += block) {
            for (int i = 0; i < block; ++i) buffer[static_cast<size_t>(i)] = source[static_cast<size_t>((done + i) % cycle)];
            e.chorus.runChorus(buffer.data(), block);
            runOutputChain(e.hpf, e.lpf, e.shaper, buffer.data(), second.data(), block);
        }
        const double ns = (threadSeconds() - start) * 1e9 / double(done);
        if (run == 0 || ns < best) best = ns;
    }
    return best;
}

void printRow(const char* sound, int block, int voices, double perFrame, double chain) {
    char perVoice[32] = "-";
    if (voices > 0) std::snprintf(perVoice, sizeof perVoice, "%.2f", (perFrame - chain) / voices);
    std::printf("%-16s %6d %7d %10.2f %15s\n", sound, block, voices, perFrame, perVoice);
}

void runPath(VoicePath path, const Settings& s) {
    std::printf("\nvoice path: %s\n", voicePathName(resolveVoicePath(path)));
    std::printf("post chain alone (no voice, block 512): chorus off %.2f ns/frame, chorus on %.2f ns/frame\n",
                measure(Sound{-1, -1.0f, 0.0f}, path, 0, 512, s), measure(Sound{-1, -1.0f, 1.0f}, path, 0, 512, s));
    std::printf("%-16s %6s %7s %10s %15s\n", "sound", "block", "voices", "ns/frame", "ns/voice-frame");
    const struct { const char* name; Sound sound; } sounds[] = {
        {"default", Sound{}}, {"Range 50 %", Sound{-1, 0.25f, -1.0f}}};
    for (const auto& entry : sounds) {
        for (int block : {512, 16, 1}) {
            const double chain = measureChainOnSignal(entry.sound, block, s);
            for (int voices : {0, 1, 8, 16}) {
                const double perFrame = measure(entry.sound, path, voices, block, s);
                printRow(entry.name, block, voices, perFrame, chain);
            }
        }
    }
    // Every factory program, 16 notes; ns/voice-frame above each program's
    // own post chain on a signal.
    Core bank;
    const int programs = bank.core.numPrograms;
    double sumFrame = 0.0, sumVoice = 0.0;
    Settings quick = s;
    quick.seconds = std::min(s.seconds, 0.5);
    for (int p = 0; p < programs; ++p) {
        Sound sound;
        sound.program = p;
        const double chain = measureChainOnSignal(sound, 512, quick);
        const double all = measure(sound, path, 16, 512, quick);
        sumFrame += all;
        sumVoice += (all - chain) / 16.0;
    }
    std::printf("%-16s %6d %7d %10.2f %15.2f   (%d programs)\n", "factory average", 512, 16,
                sumFrame / programs, sumVoice / programs, programs);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    std::vector<VoicePath> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--path" && i + 1 < argc) {
            const std::string p = argv[++i];
            if (p != "scalar" && p != "sse2" && p != "avx2" && p != "avx512") {
                std::fprintf(stderr, "engine_bench: no voice path '%s' (scalar, sse2, avx2, avx512)\n", p.c_str());
                return 2;
            }
            paths.push_back(p == "scalar" ? voicePathScalar
                            : p == "sse2" ? voicePathSse2
                            : p == "avx2" ? voicePathAvx2
                                          : voicePathAvx512);
        } else if (a == "--repeat" && i + 1 < argc) {
            s.repeats = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--exact") {
            s.exact = true;
        } else if (a == "--hold-off") {
            // Only the Form change figures.
            printFormChangeHoldOff(kHoldOffChanges);
            return 0;
        } else if (a == "--seconds" && i + 1 < argc) {
            s.seconds = std::max(0.01, std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: engine_bench [--path scalar|sse2|avx2|avx512] [--repeat N] [--seconds S] [--exact] [--hold-off]\n");
            return 2;
        }
    }
    if (paths.empty()) {
        paths.push_back(voicePathScalar);
        for (VoicePath p : {voicePathSse2, voicePathAvx2, voicePathAvx512})
            if (resolveVoicePath(p) == p) paths.push_back(p);
    }
    std::printf("44100 Hz, held chords, thread CPU time, fastest of %d runs of %g s; this processor's best "
                "voice path: %s\n",
                s.repeats, s.seconds, voicePathName(bestVoicePath()));
    std::printf("post chain alone (no voice, block 512): chorus off %.2f ns/frame, chorus on %.2f ns/frame\n",
                measure(Sound{-1, -1.0f, 0.0f}, voicePathBest, 0, 512, s), measure(Sound{-1, -1.0f, 1.0f}, voicePathBest, 0, 512, s));
    std::printf("post chain on a signal (block 512): chorus off %.2f ns/frame, chorus on %.2f ns/frame\n",
                measureChainOnSignal(Sound{-1, -1.0f, 0.0f}, 512, s), measureChainOnSignal(Sound{-1, -1.0f, 1.0f}, 512, s));
    std::printf("ns/voice-frame: above the post chain's cost on a signal at the same block size\n");
    for (VoicePath p : paths) runPath(p, s);
    printFormChangeHoldOff(kHoldOffChanges);
    return 0;
}
