// What a Form change costs the audio thread: a writer thread changes the form
// the way the plug-in's parameter request does (changeParameter: the tables
// built on the writer's thread, the change handed over as a command) while an
// audio thread renders a 16-note chord in blocks of 512 frames, one block per
// block period, as a host's audio callback does.
//
// The audio thread times each render call and the time it is kept from
// rendering: a render call that finds the engine taken by a writer renders
// silence rather than wait, so the figure is the count of such blocks. The
// writer times its whole change. Each rate runs with both threads on one core
// and on two, and each of those again with a thread that only spins on the
// writer's core, as other work on a busy machine would. The cores are the
// first two this process may run on (taskset chooses them). The audio thread
// asks for real-time scheduling, as hosts run their audio threads; the table
// says whether it got it.
//
// A second table has the host's automation on its audio thread itself, in
// real time: before each block the audio thread requests a new form the way
// the plug-in's shells record it (AudioRequests), and the module's request
// worker builds the change on its own thread. The worker runs where the
// scheduler puts it, on the cores taskset gives. For comparison the same
// automation is then made at once on the audio thread, as the shells make
// it offline and for a host that does not tell its level.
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

#include "audio_requests.h"
#include "synth_core.h"

namespace {

const uint8_t kChord[] = {48, 52, 55, 60, 64, 67, 72, 76, 36, 40, 43, 79, 84, 88, 91, 96};
constexpr int32_t kFormParam = 0;
constexpr int32_t kBlock = 512;
// The chord is struck again this often, so the voices never fall silent.
constexpr int32_t kBlocksPerStrike = 32;

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Placement {
    int audioCore, writerCore;
    bool busyWriterCore;
};

struct Figures {
    // The writer's whole change.
    double changeMedian = 0.0, change99 = 0.0, changeWorst = 0.0;
    // The audio thread's own: blocks it rendered silent because a writer held
    // the engine, and its render calls at the median and at worst.
    uint32_t blocksHeldOff = 0;
    double blockMedian = 0.0, blockWorst = 0.0;
    int64_t blocks = 0;
    bool realTime = false;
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

bool askForRealTime() {
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

double quantile(std::vector<double>& values, size_t numerator, size_t denominator) {
    if (values.empty()) return 0.0;
    const size_t at = std::min(values.size() - 1, values.size() * numerator / denominator);
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

// A core set up at `rate` and processing, as a host leaves it after resume.
struct BenchCore {
    SynthCore core;
    Handshake handshake;
    float params[kParams] = {};
    explicit BenchCore(float rate) {
        const std::string path = std::string(KOR_PRESET_DIR) + "/../kor041_x64.so";
        core.prepareForSetUp(path.c_str(), &handshake, rate);
        core.setUp();
        core.paramValues = params;
        core.switchSampleRate(rate);
        core.resumeProcessing();
    }
    ~BenchCore() { core.tearDown(); }
    BenchCore(const BenchCore&) = delete;
    BenchCore& operator=(const BenchCore&) = delete;
};

Figures measure(float rate, const Placement& placement, int32_t changes) {
    BenchCore bench(rate);
    SynthCore& core = bench.core;

    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::atomic<bool> rendering{false};   // the first block is done: the host processes
    Figures result;
    std::vector<double> blockTimes;
    blockTimes.reserve(1 << 16);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBlock / rate));
    std::thread audio([&] {
        result.realTime = askForRealTime();
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        QueuedEvent strike[2 * sizeof kChord];
        for (size_t i = 0; i < sizeof kChord; ++i) {
            strike[i] = QueuedEvent{0, 0x80, kChord[i], 0};
            strike[sizeof kChord + i] = QueuedEvent{0, 0x90, kChord[i], 100};
        }
        while (!started.load()) std::this_thread::yield();
        Clock::time_point due = Clock::now();
        for (int64_t block = 0; !stop.load(std::memory_order_relaxed); ++block) {
            const bool strikes = block % kBlocksPerStrike == 0;
            const Clock::time_point start = Clock::now();
            core.renderEvents(outputs, kBlock, strikes ? strike : nullptr, strikes ? int32_t(sizeof strike / sizeof strike[0]) : 0,
                              nullptr);
            const double took = microseconds(Clock::now() - start);
            result.blockWorst = std::max(result.blockWorst, took);
            if (blockTimes.size() < blockTimes.capacity()) blockTimes.push_back(took);
            ++result.blocks;
            rendering.store(true);
            due += period;
            std::this_thread::sleep_until(due);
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

    std::vector<double> changeTimes;
    changeTimes.reserve(size_t(changes));
    std::thread writer([&] {
        started.store(true);
        while (!rendering.load()) std::this_thread::yield();
        for (int32_t k = 0; k < changes; ++k) {
            // Forms in a scattered order, so that every change is a real one.
            const float value = (static_cast<float>((k * 37) % 64) + 0.5f) / 64.0f;
            const Clock::time_point start = Clock::now();
            core.changeParameter(kFormParam, value, ChangeBy::host);
            changeTimes.push_back(microseconds(Clock::now() - start));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    pinTo(writer, placement.writerCore);
    writer.join();
    stop.store(true);
    audio.join();
    if (busy.joinable()) busy.join();
    result.blocksHeldOff = core.handOver ? core.handOver->claimsWhileProcessing.load() : 0;

    result.changeMedian = quantile(changeTimes, 1, 2);
    result.change99 = quantile(changeTimes, 99, 100);
    result.changeWorst = changeTimes.empty() ? 0.0 : *std::max_element(changeTimes.begin(), changeTimes.end());
    result.blockMedian = quantile(blockTimes, 1, 2);
    return result;
}

struct Requested {
    double blockMedian = 0.0, blockWorst = 0.0;
    int64_t blocks = 0, requests = 0;
    uint32_t lost = 0;
    bool realTime = false;
};

// atOnce: the change made on the audio thread itself, before the block, as
// the shells make it offline and for a host that does not tell its level.
Requested measureAudioThreadRequests(float rate, int audioCore, int busyCore, int32_t changes, bool atOnce) {
    BenchCore bench(rate);
    SynthCore& core = bench.core;
    // The shells' way: the worker performs each request as a host thread's
    // parameter change.
    struct Served {
        SynthCore* core;
        AudioRequests requests;
    } served;
    served.core = &core;
    AudioRequests& requests = served.requests;
    RequestClient client;
    client.context = &served;
    client.requests = &requests;
    client.serve = [](void* context) {
        auto* s = static_cast<Served*>(context);
        return s->requests.serve(
            [](void* c, const AudioRequest& r, const uint8_t*) {
                static_cast<SynthCore*>(c)->changeParameter(r.number, r.value, ChangeBy::host);
            },
            s->core);
    };
    attachRequestClient(&client);
    client.processing.store(1);
    wakeRequestWorker();

    std::atomic<bool> stop{false};
    Requested result;
    std::vector<double> blockTimes;
    blockTimes.reserve(size_t(changes) + 64);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBlock / rate));
    std::thread audio([&] {
        result.realTime = askForRealTime();
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        QueuedEvent strike[2 * sizeof kChord];
        for (size_t i = 0; i < sizeof kChord; ++i) {
            strike[i] = QueuedEvent{0, 0x80, kChord[i], 0};
            strike[sizeof kChord + i] = QueuedEvent{0, 0x90, kChord[i], 100};
        }
        Clock::time_point due = Clock::now();
        for (int64_t block = 0; block < changes; ++block) {
            const bool strikes = block % kBlocksPerStrike == 0;
            const Clock::time_point start = Clock::now();
            // The host's automation point for this block, then the block.
            const float value = (static_cast<float>((block * 37) % 64) + 0.5f) / 64.0f;
            if (atOnce)
                core.changeParameter(kFormParam, value, ChangeBy::hostOnAudioThread);
            else
                requests.push(AudioRequest{RequestKind::parameter, kFormParam, value});
            core.renderEvents(outputs, kBlock, strikes ? strike : nullptr, strikes ? int32_t(sizeof strike / sizeof strike[0]) : 0,
                              nullptr);
            const double took = microseconds(Clock::now() - start);
            result.blockWorst = std::max(result.blockWorst, took);
            blockTimes.push_back(took);
            ++result.blocks;
            due += period;
            std::this_thread::sleep_until(due);
        }
    });
    std::thread busy;
    if (busyCore >= 0) {
        busy = std::thread([&] {
            volatile uint64_t spins = 0;
            while (!stop.load(std::memory_order_relaxed)) spins = spins + 1;
        });
        pinTo(busy, busyCore);
    }
    pinTo(audio, audioCore);
    audio.join();
    stop.store(true);
    if (busy.joinable()) busy.join();
    client.processing.store(0);
    detachRequestClient(&client);
    result.requests = result.blocks;
    result.lost = requests.dropped.load();
    result.blockMedian = quantile(blockTimes, 1, 2);
    return result;
}

}  // namespace

void printFormChangeHoldOff(int32_t changes) {
    const std::vector<int> cores = usableCores();
    std::printf("\nForm change while 16 voices render in blocks of %d frames at the block rate, %d changes per row; "
                "cores %d and %d; microseconds\n",
                kBlock, changes, cores.front(), cores.back());
    std::printf("%-8s %-6s %-5s | %-44s | %-26s\n", "", "", "busy", "audio thread", "writer's change");
    std::printf("%-8s %-6s %-5s | %6s %9s %10s %10s %6s | %8s %8s %8s\n", "rate", "cores", "core", "held", "blocks",
                "med block", "worst blk", "rt", "median", "99 %", "worst");
    for (float rate : {44100.0f, 192000.0f})
        for (int coresUsed : {1, 2})
            for (bool busyCore : {false, true}) {
                const Placement placement{cores.front(), coresUsed == 1 ? cores.front() : cores.back(), busyCore};
                const Figures f = measure(rate, placement, changes);
                std::printf("%-8.0f %-6d %-5s | %6u %9lld %10.1f %10.1f %6s | %8.2f %8.2f %8.2f\n", rate, coresUsed,
                            busyCore ? "yes" : "no", f.blocksHeldOff, static_cast<long long>(f.blocks), f.blockMedian,
                            f.blockWorst, f.realTime ? "yes" : "no", f.changeMedian, f.change99, f.changeWorst);
                std::fflush(stdout);
            }

    // One request per block for as many blocks as changes, at most 1000 (a
    // row of 44.1 kHz blocks then lasts 12 s).
    const int32_t requested = std::min<int32_t>(changes, 1000);
    std::printf("\nForm requested by the audio thread itself before every block, real time, the module's worker "
                "building; %d blocks per row; microseconds\n",
                requested);
    std::printf("%-8s %-13s | %9s %10s %10s %10s %6s %5s\n", "rate", "busy core", "blocks", "med block", "worst blk",
                "2x med+50", "rt", "lost");
    const auto row = [&](float rate, bool busyCore, bool atOnce) {
        const Requested f = measureAudioThreadRequests(rate, cores.front(),
                                                       busyCore && cores.size() > 1 ? cores.back() : -1, requested, atOnce);
        std::printf("%-8.0f %-13s | %9lld %10.1f %10.1f %10.1f %6s %5u\n", rate, busyCore ? "yes" : "no",
                    static_cast<long long>(f.blocks), f.blockMedian, f.blockWorst, 2.0 * f.blockMedian + 50.0,
                    f.realTime ? "yes" : "no", f.lost);
        std::fflush(stdout);
    };
    for (float rate : {44100.0f, 192000.0f})
        for (bool busyCore : {false, true}) row(rate, busyCore, false);
    // For comparison, the same automation made at once on the audio thread:
    // what an offline host gets, and a host that does not tell its level.
    std::printf("\nThe same, each change made at once on the audio thread (offline, or the level not told)\n");
    for (float rate : {44100.0f, 192000.0f}) row(rate, false, true);
}
