#include "bench.h"

#include <cmath>

#include "event_list.h"
#include "platform.h"

namespace {

// Chord notes, spread over the keyboard so that the voices differ in pitch;
// the first n of them make an n-note chord.
const uint8_t kChordNotes[] = {48, 52, 55, 60, 64, 67, 72, 76, 36, 40, 43, 79, 84, 88, 91, 96};
constexpr int32_t kMaxVoices = int32_t(sizeof kChordNotes);
constexpr int64_t kMaxMeasuredBlocks = int64_t(1) << 40;   // a module that takes no time at all
constexpr int64_t kWarmUpCpuNanoseconds = 50000000;

bool runCase(const PluginModule& module, const BenchSettings& settings, int32_t voices, bool on,
             BenchResult& result, std::string& error) {
    PluginInstance instance;
    if (!instance.create(module, error)) return false;
    SessionSettings session = settings.session;
    if (settings.switchParam >= 0)
        session.params.push_back({settings.switchParam, on ? settings.switchOn : settings.switchOff});
    if (!prepareInstance(instance, session, error)) return false;

    AEffect* effect = instance.effect;
    const int32_t block = session.blockSize;
    std::vector<std::vector<float>> in(size_t(effect->numInputs), std::vector<float>(size_t(block), 0.0f));
    std::vector<std::vector<float>> out(size_t(effect->numOutputs), std::vector<float>(size_t(block), 0.0f));
    std::vector<float*> inPtr, outPtr;
    for (auto& b : in) inPtr.push_back(b.data());
    for (auto& b : out) outPtr.push_back(b.data());
    inPtr.push_back(nullptr);
    outPtr.push_back(nullptr);

    EventList events, none;
    for (int32_t v = 0; v < voices; ++v) events.addMidi(0, 0x90, kChordNotes[v], 100);
    VstEvents* chord = events.list();
    VstEvents* empty = none.list();

    instance.start();
    instance.context.processLevel = 2;
    const int64_t warmUpBlocks = int64_t(settings.warmUpSeconds * session.sampleRate / block) + 1;
    const int64_t blocks = int64_t(settings.seconds * session.sampleRate / block) + 1;
    auto process = [&](VstEvents* list) {
        instance.dispatch(effProcessEvents, 0, 0, list);
        effect->processReplacing(effect, inPtr.data(), outPtr.data(), block);
    };
    process(chord);
    // Warm up for a while in CPU time as well, so that caches are filled and
    // the processor has left any power-saving clock before measuring starts.
    const int64_t warmUpStart = threadCpuNanoseconds();
    for (int64_t b = 1; b < warmUpBlocks || (threadCpuNanoseconds() - warmUpStart < kWarmUpCpuNanoseconds &&
                                             b < kMaxMeasuredBlocks);
         ++b)
        process(empty);

    // The requested audio, then more of the same until the thread clock has
    // advanced far enough to be read precisely: Windows counts thread time in
    // scheduler ticks of about 16 ms.
    int64_t start = threadCpuNanoseconds(), cpu = 0, measuredBlocks = 0;
    do {
        for (int64_t b = 0; b < blocks; ++b) process(empty);
        measuredBlocks += blocks;
        cpu = threadCpuNanoseconds() - start;
    } while (cpu < settings.minimumCpuNanoseconds && measuredBlocks < kMaxMeasuredBlocks);
    // Level of the last block, outside the timing: it shows that the held
    // voices were still sounding at the end.
    double sumSquares = 0;
    if (!out.empty())
        for (float s : out[0]) sumSquares += double(s) * s;
    instance.stop();

    result.voices = voices;
    result.switchedOn = on;
    result.cpuNanoseconds = double(cpu);
    result.frames = measuredBlocks * block;
    result.rms = std::sqrt(sumSquares / double(block));
    return true;
}

}  // namespace

bool runBench(const PluginModule& module, const BenchSettings& settings, std::vector<BenchResult>& results,
              std::string& error) {
    results.clear();
    if (!(settings.seconds > 0.0 && settings.seconds <= 600.0)) {
        error = "the measured time must lie between 0 and 600 seconds";
        return false;
    }
    if (settings.repeats < 1 || settings.repeats > 100) {
        error = "repeats must lie between 1 and 100";
        return false;
    }
    for (int32_t v : settings.voiceCounts) {
        if (v < 0 || v > kMaxVoices) {
            error = "chords have 0 to 16 notes";
            return false;
        }
    }
    const int switchStates = settings.switchParam >= 0 ? 2 : 1;
    for (int s = 0; s < switchStates; ++s) {
        for (int32_t v : settings.voiceCounts) {
            // Other work on the machine only ever adds time, so the fastest
            // of a few runs is the steadiest figure.
            BenchResult best{};
            for (int32_t run = 0; run < settings.repeats; ++run) {
                BenchResult r{};
                if (!runCase(module, settings, v, s == 1, r, error)) return false;
                if (run == 0 || r.cpuNanoseconds < best.cpuNanoseconds) best = r;
            }
            results.push_back(best);
        }
    }
    return true;
}

void printBench(const BenchSettings& settings, const std::vector<BenchResult>& results, FILE* out) {
    const double rate = settings.session.sampleRate;
    std::fprintf(out, "%.0f Hz, block %d; per case at least %g s of audio and %g s of thread CPU time,\n"
                      "fastest of %d runs\n",
                 rate, settings.session.blockSize, settings.seconds, settings.minimumCpuNanoseconds * 1e-9,
                 settings.repeats);
    std::fprintf(out, "ns/voice-frame is the cost above the same setting's 0-voice figure (the post chain).\n");
    if (settings.switchParam >= 0)
        std::fprintf(out, "switch: parameter %d at %g (off) and %g (on)\n", settings.switchParam,
                     double(settings.switchOff), double(settings.switchOn));
    std::fprintf(out, "%-6s %-7s %12s %16s %12s %10s\n", "voices", "switch", "ns/frame", "ns/voice-frame",
                 "realtime x", "rms");
    for (const BenchResult& r : results) {
        double base = 0;
        for (const BenchResult& b : results)
            if (b.voices == 0 && b.switchedOn == r.switchedOn) base = b.nsPerFrame();
        double perFrame = r.nsPerFrame();
        double realtime = perFrame > 0 ? 1e9 / (perFrame * rate) : 0.0;
        char perVoice[32] = "-";
        if (r.voices > 0) std::snprintf(perVoice, sizeof perVoice, "%.2f", (perFrame - base) / r.voices);
        std::fprintf(out, "%-6d %-7s %12.2f %16s %12.1f %10.4f\n", r.voices,
                     settings.switchParam < 0 ? "-" : (r.switchedOn ? "on" : "off"), perFrame, perVoice,
                     realtime, r.rms);
    }
}
