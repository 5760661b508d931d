// What a Form change costs the audio thread: a writer thread changes the form
// the way the plug-in's parameter request does (the tables built with only
// the writers' lock held, then swapped in inside the render hold) while an
// audio thread renders a 16-note chord in blocks of 512 frames, back to back.
//
// The audio thread times each of its engine calls: the wait in
// beginEngineCall and the whole block, wait and render. The writer times its
// render hold, from the moment the audio thread has stopped to the release.
// Each rate runs with both threads on one core and on two, and each of those
// again with a thread that only spins on the writer's core, as other work on
// a busy machine would: a writer preempted inside the hold keeps the audio
// thread waiting until the scheduler brings it back. The cores are the first
// two this process may run on (taskset chooses them); the threads run at
// normal priority.
#include "hold_off_bench.h"

#include <pthread.h>
#include <sched.h>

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
// Block times kept for the median; the worst is tracked past them.
constexpr size_t kBlocksKept = size_t(1) << 21;

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Placement {
    int audioCore, writerCore;
    bool busyWriterCore;
};

struct Figures {
    // The writer's render hold.
    double holdMedian = 0.0, hold99 = 0.0, holdWorst = 0.0;
    // The audio thread's own: its longest wait for a writer, and its blocks
    // (wait and render) at the median and at worst.
    double audioWaitWorst = 0.0, blockMedian = 0.0, blockWorst = 0.0;
    int64_t blocks = 0;
};

// The first two cores this process may run on; one if it has only one.
std::vector<int> usableCores() {
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
            if (CPU_ISSET(c, &set)) cores.push_back(c);
    if (cores.empty()) cores.push_back(0);
    return cores;
}

void pinTo(std::thread& thread, int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(thread.native_handle(), sizeof set, &set);
}

double quantile(std::vector<double>& values, size_t numerator, size_t denominator) {
    if (values.empty()) return 0.0;
    const size_t at = std::min(values.size() - 1, values.size() * numerator / denominator);
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

Figures measure(float rate, const Placement& placement, int32_t changes) {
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
    std::atomic<bool> started{false};
    Figures result;
    std::vector<double> blockTimes;
    blockTimes.reserve(kBlocksKept);
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        while (!started.load()) std::this_thread::yield();
        while (!stop.load(std::memory_order_relaxed)) {
            const Clock::time_point asked = Clock::now();
            handshake.beginEngineCall();
            const Clock::time_point admitted = Clock::now();
            core.renderBlock(outputs, kBlock);
            handshake.endEngineCall();
            const double block = microseconds(Clock::now() - asked);
            result.audioWaitWorst = std::max(result.audioWaitWorst, microseconds(admitted - asked));
            result.blockWorst = std::max(result.blockWorst, block);
            if (blockTimes.size() < kBlocksKept) blockTimes.push_back(block);
            ++result.blocks;
        }
    });
    std::thread busy;
    if (placement.busyWriterCore) {
        busy = std::thread([&] {
            volatile uint64_t spins = 0;
            while (!stop.load(std::memory_order_relaxed)) spins = spins + 1;
        });
        pinTo(busy, placement.writerCore);
    }
    pinTo(audio, placement.audioCore);

    std::vector<double> held;
    held.reserve(size_t(changes));
    std::thread writer([&] {
        started.store(true);
        for (int32_t k = 0; k < changes; ++k) {
            // Forms in a scattered order, so that every change is a real one.
            const float value = (static_cast<float>((k * 37) % 64) + 0.5f) / 64.0f;
            {
                WriterLock writers(&handshake);
                core.prepareParameter(kFormParam, value);
                RenderHold hold(&handshake);
                const Clock::time_point start = Clock::now();
                core.applyParameter(kFormParam, value);
                held.push_back(microseconds(Clock::now() - start));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    pinTo(writer, placement.writerCore);
    writer.join();
    stop.store(true);
    audio.join();
    if (busy.joinable()) busy.join();
    core.tearDown();

    result.holdMedian = quantile(held, 1, 2);
    result.hold99 = quantile(held, 99, 100);
    result.holdWorst = held.empty() ? 0.0 : *std::max_element(held.begin(), held.end());
    result.blockMedian = quantile(blockTimes, 1, 2);
    return result;
}

}  // namespace

void printFormChangeHoldOff(int32_t changes) {
    const std::vector<int> cores = usableCores();
    std::printf("\nForm change while 16 voices render in blocks of %d frames back to back, %d changes per row; "
                "cores %d and %d; microseconds\n",
                kBlock, changes, cores.front(), cores.back());
    std::printf("%-8s %-6s %-5s | %-33s | %-26s\n", "", "", "busy", "audio thread", "writer's render hold");
    std::printf("%-8s %-6s %-5s | %10s %10s %10s | %8s %8s %8s\n", "rate", "cores", "core", "worst wait",
                "med block", "worst blk", "median", "99 %", "worst");
    for (float rate : {44100.0f, 192000.0f})
        for (int coresUsed : {1, 2})
            for (bool busyCore : {false, true}) {
                const Placement placement{cores.front(), coresUsed == 1 ? cores.front() : cores.back(), busyCore};
                const Figures f = measure(rate, placement, changes);
                std::printf("%-8.0f %-6d %-5s | %10.1f %10.1f %10.1f | %8.2f %8.2f %8.2f\n", rate, coresUsed,
                            busyCore ? "yes" : "no", f.audioWaitWorst, f.blockMedian, f.blockWorst, f.holdMedian,
                            f.hold99, f.holdWorst);
                std::fflush(stdout);
            }
}
