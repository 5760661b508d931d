// What a Form change costs: a writer thread changes the form the way the
// plug-in's parameter request does while an audio thread renders a 16-note
// chord in blocks of 512 frames. The writer times its change; the audio
// thread, which never waits for it, times its blocks.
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
    // The writer's whole change (tables built, command handed over).
    double median = 0.0, percentile99 = 0.0, worst = 0.0;
    // The audio thread's render calls: it never waits for a writer, so its
    // longest block against its median is what a change costs it.
    double blockMedian = 0.0, blockWorst = 0.0;
};

HoldOff measure(float rate, int32_t changes) {
    SynthCore core;
    Handshake handshake;
    float params[kParams] = {};
    const std::string path = std::string(KOR_PRESET_DIR) + "/../kor041_x64.so";
    core.prepareForSetUp(path.c_str(), &handshake, rate);
    core.setUp();
    core.paramValues = params;
    core.switchSampleRate(rate);
    core.resumeProcessing();

    std::atomic<bool> stop{false};
    std::vector<double> blocks;
    blocks.reserve(1 << 16);
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        QueuedEvent chord[sizeof kChord];
        for (size_t i = 0; i < sizeof kChord; ++i) chord[i] = QueuedEvent{0, 0x90, kChord[i], 100};
        core.renderEvents(outputs, kBlock, chord, int32_t(sizeof kChord), nullptr);
        while (!stop.load(std::memory_order_relaxed)) {
            const Clock::time_point start = Clock::now();
            core.renderEvents(outputs, kBlock, nullptr, 0, nullptr);
            if (blocks.size() < blocks.capacity()) blocks.push_back(microseconds(Clock::now() - start));
        }
    });

    std::vector<double> held;
    held.reserve(size_t(changes));
    for (int32_t k = 0; k < changes; ++k) {
        // Forms in a scattered order, so that every change is a real one.
        const float value = (static_cast<float>((k * 37) % 64) + 0.5f) / 64.0f;
        const Clock::time_point start = Clock::now();
        core.changeParameter(kFormParam, value, ChangeBy::host);
        held.push_back(microseconds(Clock::now() - start));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop.store(true);
    audio.join();
    core.tearDown();

    std::sort(held.begin(), held.end());
    std::sort(blocks.begin(), blocks.end());
    HoldOff result;
    result.median = held[held.size() / 2];
    result.percentile99 = held[held.size() * 99 / 100];
    result.worst = held.back();
    if (!blocks.empty()) {
        result.blockMedian = blocks[blocks.size() / 2];
        result.blockWorst = blocks.back();
    }
    return result;
}

}  // namespace

void printFormChangeHoldOff(int32_t changes) {
    std::printf("\nForm change while 16 voices render in blocks of %d frames, %d changes per rate, in microseconds\n",
                kBlock, changes);
    std::printf("%-8s %-30s %s\n", "rate", "writer's change: median/99/worst", "audio: wait, block median/worst");
    for (float rate : {44100.0f, 192000.0f}) {
        const HoldOff r = measure(rate, changes);
        // The audio thread has no wait to time: it takes the changes without one.
        std::printf("%-8.0f %8.2f %8.2f %8.2f   %6.1f %10.1f / %.1f\n", rate, r.median, r.percentile99, r.worst, 0.0,
                    r.blockMedian, r.blockWorst);
    }
}
