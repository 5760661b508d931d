// How long a Form change holds rendering off: a writer thread changes the
// form the way the plug-in's parameter request does (the tables built with
// only the writers' lock held, then swapped in inside the render hold) while
// an audio thread renders a 16-note chord in blocks of 512 frames. The
// writer times the render hold from the moment the audio thread has stopped
// to its release; the audio thread times its own waits. For
// comparison the same changes without the preparation build the tables
// inside the hold, as every change once did.
#include "hold_off_bench.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "synth_core.h"

namespace {

const uint8_t kChord[] = {48, 52, 55, 60, 64, 67, 72, 76, 36, 40, 43, 79, 84, 88, 91, 96};
constexpr int32_t kFormParam = 0;
constexpr int32_t kBlock = 512;

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct HoldOff {
    double median = 0.0, percentile99 = 0.0, worst = 0.0;
    // The audio thread's longest wait in an engine call that met a raised
    // flag, and in one that did not: the second is the machine's own noise
    // (the audio thread preempted between its two clock readings).
    double audioWorst = 0.0, audioFreeWorst = 0.0;
};

HoldOff measure(float rate, bool prepared, int32_t changes) {
    SynthCore core;
    Handshake handshake;
    float params[kParams] = {};
    const std::string path = std::string(KOR_PRESET_DIR) + "/../kor041_x64.so";
    core.prepareForSetUp(path.c_str(), &handshake, rate);
    core.setUp();
    core.paramValues = params;
    {
        WriteScope scope(&handshake);
        core.changeSampleRate(rate);
        for (uint8_t note : kChord) core.engine->noteEvent(0x90, note, 100);
    }

    std::atomic<bool> stop{false};
    double audioWorst = 0.0, freeWorst = 0.0;
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load(std::memory_order_relaxed)) {
            const Clock::time_point asked = Clock::now();
            const bool contended = handshake.writingParameters.load() != 0;
            handshake.beginEngineCall();
            const double w = microseconds(Clock::now() - asked);
            if (contended) audioWorst = std::max(audioWorst, w); else freeWorst = std::max(freeWorst, w);
            core.renderBlock(outputs, kBlock);
            handshake.endEngineCall();
        }
    });

    std::vector<double> held;
    held.reserve(size_t(changes));
    for (int32_t k = 0; k < changes; ++k) {
        // Forms in a scattered order, so that every change is a real one.
        const float value = (static_cast<float>((k * 37) % 64) + 0.5f) / 64.0f;
        {
            WriterLock writers(&handshake);
            if (prepared) core.prepareParameter(kFormParam, value);
            RenderHold hold(&handshake);
            const Clock::time_point start = Clock::now();
            core.applyParameter(kFormParam, value);
            held.push_back(microseconds(Clock::now() - start));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop.store(true);
    audio.join();
    core.tearDown();

    std::sort(held.begin(), held.end());
    HoldOff result;
    result.median = held[held.size() / 2];
    result.percentile99 = held[held.size() * 99 / 100];
    result.worst = held.back();
    result.audioWorst = audioWorst;
    result.audioFreeWorst = freeWorst;
    return result;
}

}  // namespace

void printFormChangeHoldOff(int32_t changes) {
    std::printf("\nForm change while 16 voices render in blocks of %d frames, %d changes per rate: rendering held "
                "off, in microseconds\n",
                kBlock, changes);
    std::printf("%-8s %8s %8s %8s   %-28s %s\n", "rate", "median", "99 %", "worst", "longest audio wait: met/not",
                "built inside the hold: median/worst");
    for (float rate : {44100.0f, 192000.0f}) {
        const HoldOff swapped = measure(rate, true, changes);
        const HoldOff inside = measure(rate, false, changes / 4 > 0 ? changes / 4 : 1);
        std::printf("%-8.0f %8.2f %8.2f %8.2f   %12.1f / %-13.1f %10.1f / %.1f\n", rate, swapped.median,
                    swapped.percentile99, swapped.worst, swapped.audioWorst, swapped.audioFreeWorst, inside.median,
                    inside.worst);
    }
}
