// The one-voice loop: one voice over a slice, its two envelopes first, then
// the phase with the modulation read, then the wave read. Every other voice
// loop is measured against this one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include "engine_state.h"
#include "envelope_level.h"
#include "lfo.h"
#include "table_read.h"
#include "voice_play.h"

namespace {

// A voice runs through the whole slice on its own, which keeps its state in
// registers.
constexpr int32_t kChunk = kLaneChunk;

inline uint32_t nextCount(int32_t count) { return static_cast<uint32_t>(count) + 1u; }

// One envelope's constants for a run of frames, unpacked so the per-frame
// selection below has no branches and vectorises.
//
// The lanes' envelope run (LaneEnvelopeRun) gives the same values, but it is
// built for many voices at one frame: as a single lane it goes frame by frame
// through its selects, where this one fills a run of one stage in vectors of
// frames. Run as one lane it made the one-voice path about a quarter slower
// (16 voices, blocks of 512: 61.5 against 78.2 ns a frame), so the two stay
// apart and the voice path tests hold them to the same output.
struct EnvelopeRun {
    float scale, period;
    float l0, l1, l2, l3, end;
    float e0, e1, e2, e3, span;
    float r0, r2, r3, r4;
    bool noRelease;
    EnvelopeRun(const EnvelopeDescriptor& d, int32_t note, float periodUs)
        : scale(envelopeTimeScale(d, note)), period(periodUs),
          l0(d.stageLevel[0]), l1(d.stageLevel[1]), l2(d.stageLevel[2]), l3(d.stageLevel[3]),
          end(d.stageLevel[4]),
          e0(static_cast<float>(d.stageEnd[0])), e1(static_cast<float>(d.stageEnd[1])),
          e2(static_cast<float>(d.stageEnd[2])), e3(static_cast<float>(d.stageEnd[3])),
          span(static_cast<float>(d.releaseSpan)),
          r0(d.stageRate[0]), r2(d.stageRate[2]), r3(d.stageRate[3]), r4(d.stageRate[4]),
          noRelease(d.releaseSpan == 0) {}

    float at(int32_t count) const { return scale * (static_cast<float>(count) * period); }

    // The same values as heldLevel / releasedLevel. The time only grows, so
    // a run whose first and last frames lie in one stage lies in it whole
    // and needs only that stage's line; a run across a stage end computes
    // every stage and selects.
    void held(int32_t count, int32_t n, float* out) const {
        const int32_t first = stage(at(count));
        const int32_t last = stage(at(count + n - 1));
        if (first == last && scale >= 0.0f) {
            switch (first) {
                case 4: fill(l3, n, out); return;
                case 1: fill(l1, n, out); return;
                case 0: line(count, n, l0, l1 - l0, 0.0f, r0, out); return;
                case 2: line(count, n, l1, l2 - l1, e1, r2, out); return;
                default: line(count, n, l2, l3 - l2, e2, r3, out); return;
            }
        }
        for (int32_t f = 0; f < n; ++f) {
            const float t = at(count + f);
            const float attack = l0 + (l1 - l0) * t * r0;
            const float decay = l1 + (l2 - l1) * (t - e1) * r2;
            const float sustain = l2 + (l3 - l2) * (t - e2) * r3;
            float v = attack;
            v = t > e0 ? l1 : v;
            v = t > e1 ? decay : v;
            v = t > e2 ? sustain : v;
            v = t > e3 ? l3 : v;
            out[f] = v;
        }
    }
    void released(int32_t count, int32_t n, float from, float* out) const {
        if (noRelease || (scale >= 0.0f && at(count) >= span)) {
            fill(0.0f, n, out);
            return;
        }
        if (scale >= 0.0f && at(count + n - 1) < span) {
            for (int32_t f = 0; f < n; ++f) out[f] = from + (end - from) * at(count + f) * r4;
            return;
        }
        for (int32_t f = 0; f < n; ++f) {
            const float t = at(count + f);
            const float v = from + (end - from) * t * r4;
            out[f] = t >= span ? 0.0f : v;
        }
    }

    // Largest magnitude the envelope can reach: its time never runs
    // backwards, so it stays between its levels. Unbounded otherwise.
    float peak(float from) const {
        if (!(scale >= 0.0f)) return std::numeric_limits<float>::infinity();
        float p = std::fabs(from);
        for (float l : {l0, l1, l2, l3, end}) p = std::max(p, std::fabs(l));
        return p;
    }

private:
    int32_t stage(float t) const {
        return t > e3 ? 4 : (t > e2 ? 3 : (t > e1 ? 2 : (t > e0 ? 1 : 0)));
    }
    static void fill(float value, int32_t n, float* out) {
        for (int32_t f = 0; f < n; ++f) out[f] = value;
    }
    void line(int32_t count, int32_t n, float start, float rise, float offset, float rate,
              float* out) const {
        for (int32_t f = 0; f < n; ++f) out[f] = start + rise * (at(count + f) - offset) * rate;
    }
};

// Envelope outputs of one voice for n frames from its current count, frame
// by frame as tickEnvelope gives them, for a count that may wrap past the
// int32 range within the run.
void tickEach(Voice& v, int32_t n, float* ampOut, float* modOut) {
    const EnvelopeDescriptor& amp = v.envelopes[0];
    const EnvelopeDescriptor& mod = v.envelopes[1];
    const float ampScale = envelopeTimeScale(amp, v.note);
    const float modScale = envelopeTimeScale(mod, v.note);
    int32_t count = v.sampleCount;
    for (int32_t f = 0; f < n; ++f) {
        float a = 0.0f, m = 0.0f;
        if (count >= 0) {
            const float t = static_cast<float>(count) * v.samplePeriodUs;
            if (v.state == voiceHeld) {
                m = heldLevel(mod, modScale * t);
                a = heldLevel(amp, ampScale * t);
            } else {
                m = releasedLevel(mod, modScale * t, v.releaseLevels[1]);
                a = releasedLevel(amp, ampScale * t, v.releaseLevels[0]);
            }
        }
        ampOut[f] = a;
        modOut[f] = m;
        count = static_cast<int32_t>(nextCount(count));
    }
}

}  // namespace

// The work runs in passes over the chunk: both envelopes, then the phase
// recurrence with the modulation read, then the wave reads and the mix.
void playVoice(Voice& v, const EngineState& e, float* out, const float* lfoFactor,
               const float* vibFactor, VibratoBounds vibBound, int32_t n, float bendFactor, float range) {
    const int32_t L = e.tableLength;
    const float span = static_cast<float>(L);
    const bool held = v.state == voiceHeld;
    const int32_t count = v.sampleCount;

    float ampLevel[kChunk];
    float modLevel[kChunk];
    const EnvelopeRun amp(v.envelopes[0], v.note, v.samplePeriodUs);
    const EnvelopeRun mod(v.envelopes[1], v.note, v.samplePeriodUs);
    const float modPeak = mod.peak(v.releaseLevels[1]);
    if (count >= 0 && count <= INT32_MAX - kChunk) {
        if (held) {
            mod.held(count, n, modLevel);
            amp.held(count, n, ampLevel);
        } else {
            mod.released(count, n, v.releaseLevels[1], modLevel);
            amp.released(count, n, v.releaseLevels[0], ampLevel);
        }
    } else {
        tickEach(v, n, ampLevel, modLevel);
    }

    // A released voice sounds up to and including the frame whose amplitude
    // is 0 (or no number) and is freed after it.
    int32_t frames = n;
    bool freed = false;
    if (!held) {
        for (int32_t f = 0; f < n; ++f)
            if (!(ampLevel[f] > 0.0f || ampLevel[f] < 0.0f)) {
                frames = f + 1;
                freed = true;
                break;
            }
    }

    const float* modTable = e.modTable;
    const float* waveTable = e.waveTable;
    const float depthScale = v.keyScale;
    const float step = e.noteIncrement[v.note & 0x7F] * bendFactor;
    float phase = v.phase;

    // The read offset is at most kLfoPeak * keyScale * L * |range| * |modulation
    // envelope| (the modulation table holds a sine). Within a table length
    // either way one branch-free correction wraps it; and while the step
    // stays below half a table length the phase wraps with one subtraction.
    // Anything else (a hostile range, a wild bend factor, a very high note
    // bent up) takes the general wrap, which also brings a value that is no
    // number back into range.
    const float offsetBound = kLfoPeak * std::fabs(depthScale) * span * std::fabs(range) * modPeak;
    const bool simple = offsetBound < 0.99f * span && step >= 0.0f &&
                        step * vibBound.high < 0.5f * span && vibBound.low >= 0.0f &&
                        phase >= 0.0f && phase < span;

    // The phase recurrence is the only serial part; running the modulation
    // read alongside it hides its latency. The wave reads follow in a pass
    // of short independent iterations.
    float reads[kChunk];
    float carry = v.phaseCarry;
    if (simple && e.exactPitch) {
        // The same reads; the phase, summed in single precision, keeps what
        // each sum rounded away and hands it to the next (compensated
        // summation), so over any length of time the note keeps the
        // frequency of its step instead of drifting by the rounding of a
        // large phase. The wrap subtracts exactly, so the carry survives it.
        for (int32_t f = 0; f < frames; ++f) {
            const float m = readWrapped(modTable, L, phase);
            float q = phase + lfoFactor[f] * depthScale * span * (m * range) * modLevel[f];
            q = q >= span ? q - span : q;
            q = q < 0.0f ? q + span : q;
            reads[f] = (q >= 0.0f && q < span) ? q : wrapPosition(q, L);
            const float y = step * vibFactor[f] - carry;
            const float t = phase + y;
            carry = (t - phase) - y;
            phase = t >= span ? t - span : t;
            phase = phase < 0.0f ? phase + span : phase;
        }
    } else if (simple) {
        for (int32_t f = 0; f < frames; ++f) {
            const float m = readWrapped(modTable, L, phase);
            float q = phase + lfoFactor[f] * depthScale * span * (m * range) * modLevel[f];
            q = q >= span ? q - span : q;
            q = q < 0.0f ? q + span : q;
            // A tiny negative offset rounds up to L; and the bound holds only
            // as far as the envelope keeps to its levels, which its stage ends,
            // rounded to floats at long times, can overrun by a few percent.
            reads[f] = (q >= 0.0f && q < span) ? q : wrapPosition(q, L);
            phase = step * vibFactor[f] + phase;
            phase = phase >= span ? phase - span : phase;
        }
    } else {
        // A phase left from a longer table (the sample rate changed while
        // the voice played) is brought into this one before its first read.
        if (!(phase >= 0.0f && phase < span)) phase = wrapPosition(phase, L);
        for (int32_t f = 0; f < frames; ++f) {
            const float m = readWrapped(modTable, L, phase);
            const float q = phase + lfoFactor[f] * depthScale * span * (m * range) * modLevel[f];
            reads[f] = wrapPosition(q, L);
            phase = step * vibFactor[f] + phase;
            if (phase >= span) phase -= span;
            if (!(phase >= 0.0f && phase < span)) phase = wrapPosition(phase, L);
        }
        carry = 0.0f;
    }
    for (int32_t f = 0; f < frames; ++f) out[f] += ampLevel[f] * readWrapped(waveTable, L, reads[f]);

    v.phase = phase;
    v.phaseCarry = carry;
    if (frames > 0) {
        v.levels[0] = ampLevel[frames - 1];
        v.levels[1] = modLevel[frames - 1];
        if (held && count >= 0) {
            // The last held tick is where a release will start from; a
            // wrapped count leaves it as it was.
            int32_t last = frames - 1;
            while (last >= 0 && static_cast<int32_t>(static_cast<uint32_t>(count) + last) < 0) --last;
            if (last >= 0) {
                v.releaseLevels[0] = ampLevel[last];
                v.releaseLevels[1] = modLevel[last];
            }
        }
    }
    v.endSlice(freed, count, frames);
}
