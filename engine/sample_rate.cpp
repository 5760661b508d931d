#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>
#include "engine_state.h"
#include "numeric.h"
#include "wave_finish.h"
#include "waveform.h"
#include "single_math.h"

float noteFrequency[kNotes];

namespace {

std::once_flag noteFrequencyOnce;

// Longest table the engine builds: a tenth of a second at about 10.5 MHz.
// Rates that would need more are refused like rates below 10 Hz.
constexpr float kMaxTableLength = 1048576.0f;

float* newTable(int32_t length) { return new (std::nothrow) float[length]; }

// Engines are prepared on whatever threads their hosts like. The list and
// its counts are kept under this guard, and a table is filled under it
// before any other engine can find it; the audio threads read it only
// through their engine, which took it under the guard. Neither is ever
// destroyed, as an engine may outlive the module's statics.
std::mutex& sineGuard() {
    static std::mutex* guard = new std::mutex;
    return *guard;
}

}  // namespace

struct SharedSine {
    SharedSine* next;
    float* values;
    int32_t length;
    int32_t users;
};

namespace {

SharedSine* sineList = nullptr;

// The sine table of `length` samples, filled by its first user; null when it
// cannot be allocated.
SharedSine* holdSine(int32_t length) {
    std::lock_guard<std::mutex> lock(sineGuard());
    for (SharedSine* s = sineList; s; s = s->next)
        if (s->length == length) {
            ++s->users;
            return s;
        }
    auto* sine = new (std::nothrow) SharedSine();
    float* values = newTable(length);
    if (!sine || !values) {
        delete sine;
        delete[] values;
        return nullptr;
    }
    const float sineStep = angularStep(kTwoPi, length);
    for (int32_t i = 0; i < length; ++i) values[i] = sinSingle(static_cast<float>(i) * sineStep);
    *sine = SharedSine{sineList, values, length, 1};
    sineList = sine;
    return sine;
}

void letGoSine(SharedSine* sine) {
    if (!sine) return;
    std::lock_guard<std::mutex> lock(sineGuard());
    for (SharedSine** link = &sineList; *link; link = &(*link)->next) {
        if (*link != sine) continue;
        if (--sine->users > 0) return;
        *link = sine->next;
        delete[] sine->values;
        delete sine;
        return;
    }
}

void replace(float*& table, float* fresh) {
    delete[] table;
    table = fresh;
}

}  // namespace

// Shared by every instance; filled once under a guard so two instances set
// up at the same time neither race nor see a half-filled table.
void fillNoteFrequencies() {
    std::call_once(noteFrequencyOnce, [] {
        for (int32_t n = 0; n < kNotes; ++n)
            noteFrequency[n] =
                440.0f * std::pow(2.0f, static_cast<float>(n - 69) * 0.083333336f);
    });
}

void EngineState::releaseTables() {
    settleVoices();
    replace(waveTable, nullptr);
    replace(modTable, nullptr);
    letGoSine(sineHold);
    sineHold = nullptr;
    sineTable = nullptr;
    replace(componentScratch, nullptr);
    chorus.releaseDelayLine();
    hpf.releaseHistory();
    lpf.releaseHistory();
}

// Notes held across a rate change go on where they were: each voice's place
// in the wave cycle, the LFO and the vibrato keep their fraction of the
// table, and the envelopes, which count samples, keep the time they had
// reached. Read against the new table and period unchanged, a chord jumped
// to another point of its cycle and of its envelopes (from the attack of a
// slow pad to its full level at once, a rate a quarter as high).
void EngineState::carryVoicesOver(int32_t newLength, float newPeriodUs) {
    settleVoices();
    if (tableLength > 0 && newLength != tableLength) {
        const double scale = static_cast<double>(newLength) / static_cast<double>(tableLength);
        const float span = static_cast<float>(newLength);
        auto carried = [&](float position) {
            const float p = static_cast<float>(static_cast<double>(position) * scale);
            return p >= 0.0f && p < span ? p : 0.0f;
        };
        for (Voice& v : voices)
            if (v.state != voiceFree) {
                v.phase = carried(v.phase);
                v.phaseCarry = 0.0f;
            }
        lfoPhase = carried(lfoPhase);
        vibratoPhase = carried(vibratoPhase);
    }
    for (Voice& v : voices) {
        const float oldPeriodUs = v.samplePeriodUs;
        if (v.state == voiceFree || v.sampleCount <= 0 || !(oldPeriodUs > 0.0f) || oldPeriodUs == newPeriodUs)
            continue;
        const double count = static_cast<double>(v.sampleCount) * oldPeriodUs / newPeriodUs;
        v.sampleCount = count < 2147483520.0 ? static_cast<int32_t>(count) : 2147483520;
    }
}

float wholePeriodStep(float sampleRate, int32_t note) {
    const float s = sampleRate * 0.1f;
    const int32_t period = truncClamped(sampleRate / noteFrequency[note] + 0.5f, 1, INT32_MAX);
    return s / static_cast<float>(period);
}

// A rate that is no number, below 10 Hz (no table sample) or absurdly high is
// refused as a whole, and so is a rate whose tables cannot be allocated: the
// engine keeps playing with everything of the previous rate.
void EngineState::prepareSampleRate(float sampleRate) {
    settleVoices();
    fillNoteFrequencies();
    if (!std::isfinite(sampleRate) || !(sampleRate > 0.0f)) return;
    const float s = sampleRate * 0.1f;
    if (!(s >= 1.0f) || s > kMaxTableLength) return;
    const int32_t W = static_cast<int32_t>(s);

    // Each note plays at the frequency whose period is the nearest whole
    // number of samples. Below 6272 Hz the highest notes would round to a
    // period of 0; they are held at one sample.
    float increments[kNotes];
    for (int32_t n = 0; n < kNotes; ++n) increments[n] = wholePeriodStep(sampleRate, n);
    if (tunedFrequency[69] == 0.0f) applyTuning(nullptr, nullptr, exactPitch != 0);

    float* wave = newTable(W);
    float* mod = newTable(W);
    SharedSine* sine = holdSine(W);
    float* scratch = newTable(W);
    if (wave == nullptr || mod == nullptr || sine == nullptr || scratch == nullptr) {
        delete[] wave;
        delete[] mod;
        letGoSine(sine);
        delete[] scratch;
        return;
    }
    pitchRate = sampleRate;
    for (int32_t n = 0; n < kNotes; ++n) noteIncrement[n] = exactPitch ? exactIncrement(n, W) : increments[n];
    replace(waveTable, wave);
    replace(modTable, mod);
    letGoSine(sineHold);
    sineHold = sine;
    sineTable = sine->values;
    replace(componentScratch, scratch);
    preparedWave.ready = 0;
    preparedMod.ready = 0;

    // The waveform comes back from the selected form preset, volumes
    // included. A form index outside the presets (only a patch record can
    // carry one) keeps the edit buffer's own components.
    const int32_t form = editBuffer.form;
    const bool formValid = form >= 0 && form < kFormPresets;
    clearWave(W, waveTable);
    for (int32_t c = 0; c < 4; ++c) {
        if (formValid) editBuffer.components[c] = formBank.forms[form].components[c];
        drawComponent(editBuffer.components[c], W);
    }
    shapeWave(waveTable, W, editBuffer.alias);

    buildModTable(W, editBuffer.modMode);


    const float periodUs = 1e6f / sampleRate;
    carryVoicesOver(W, periodUs);
    for (Voice& v : voices) v.samplePeriodUs = periodUs;

    // What the filters and the chorus hold belongs to the old rate (and at
    // a rate a section could not handle it may have grown without bound):
    // the output chain starts from silence.
    for (FilterSection* f : {&hpf, &lpf}) {
        f->prepareHistory(sampleRate);
        f->clearStateUnderSignal(sampleRate);
        f->designFilter(sampleRate);
    }
    chorus.reserveDelayLine(sampleRate);
    chorus.setUpChorus(sampleRate);
    chorus.clearState();

    tableLength = W;
}

// Notes at the frequencies a tuning gives them rather than at the nearest
// whole-sample period. The step is single precision like every other: the
// table length times the frequency over the rate, rounded once.
float EngineState::exactIncrement(int32_t note, int32_t length) const {
    return static_cast<float>(static_cast<double>(length) * tunedFrequency[note & 0x7F] /
                              static_cast<double>(pitchRate));
}

void EngineState::applyTuning(const float* frequency, const uint8_t* silent, bool exact) {
    settleVoices();
    for (int32_t n = 0; n < kNotes; ++n) {
        tunedFrequency[n] = frequency ? frequency[n] : static_cast<float>(440.0 * std::exp2((n - 69) / 12.0));
        silentNote[n] = silent ? silent[n] : 0;
    }
    const bool was = exactPitch != 0;
    exactPitch = exact ? 1 : 0;
    if (!(pitchRate > 0.0f) || tableLength <= 0) return;   // prepareSampleRate sets the steps
    if (exact) {
        for (int32_t n = 0; n < kNotes; ++n) noteIncrement[n] = exactIncrement(n, tableLength);
    } else if (was) {
        // Back to the whole-sample periods, the steps prepareSampleRate gives.
        for (int32_t n = 0; n < kNotes; ++n) noteIncrement[n] = wholePeriodStep(pitchRate, n);
    }
    // The voices of the old steps go on from where their phases stand.
    for (Voice& v : voices) v.phaseCarry = 0.0f;
    lanesHoldVoices = 0;
}

void EngineState::retuneNote(int32_t note, float frequency) {
    const int32_t n = note & 0x7F;
    if (!(frequency > 0.0f) || !std::isfinite(frequency)) return;
    settleVoices();   // voices rendered ahead played the old step
    tunedFrequency[n] = frequency;
    silentNote[n] = 0;   // a key given a frequency plays it
    if (!exactPitch) applyTuning(tunedFrequency, silentNote, true);
    else if (pitchRate > 0.0f && tableLength > 0) noteIncrement[n] = exactIncrement(n, tableLength);
}
