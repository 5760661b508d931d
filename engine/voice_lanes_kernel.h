#pragma once
// The lane loop, included once by each instruction-set file. Everything here
// has internal linkage, so each file keeps its own copy compiled for its own
// instructions. It includes nothing with inline functions of its own.
//
// Per lane it is the one-voice loop of the renderer: the envelope as
// EnvelopeRun computes it, the phase recurrence of the simple case with its
// modulation read, the wave read and the product with the amplitude, each in
// the same operations and order.
#include <cstdint>
#include "lanes.h"
#include "lfo.h"
#include "voice_lanes.h"

namespace {

// Linear interpolation at positions already wrapped into the table.
template <int W>
inline typename Lanes<W>::F readLanes(const float* table, typename Lanes<W>::I lengthV,
                                      typename Lanes<W>::F x) {
    typedef typename Lanes<W>::F F;
    typedef typename Lanes<W>::I I;
    const I i = __builtin_convertvector(x, I);
    const I up = i + 1;
    const I next = up == lengthV ? splatInt<W>(0) : up;
    const F a = gatherLanes<W>(table, i);
    const F b = gatherLanes<W>(table, next);
    return a + (b - a) * (x - __builtin_convertvector(i, F));
}

// An envelope over a slice, per lane. A lane whose slice lies in one stage
// (or that is released) follows one line, start + rise * (t - offset) * rate,
// or a constant; a held lane whose slice crosses a stage end takes every
// stage and selects, as the one-voice loop does.
template <int W>
struct LaneEnvelopeRun {
    typedef typename Lanes<W>::F F;
    typedef typename Lanes<W>::I I;
    F scale, l0, l1, l2, l3, e0, e1, e2, e3, r0, r2, r3;
    F start, rise, offset, rate, constant, span;
    I isConstant, kill, general;

    // brief: a slice of a few frames, where finding each lane's stage costs
    // more than selecting among all stages frame by frame. The selection
    // gives the same value as a stage's line wherever the time grows, which
    // the lanes' voices ensure.
    LaneEnvelopeRun(const LaneEnvelope& c, int32_t base, const F& from, const I& held,
                    const I& active, const F& firstBase, const F& lastBase, bool brief) {
        scale = load<F>(c.scale + base);
        l0 = load<F>(c.l0 + base);
        l1 = load<F>(c.l1 + base);
        l2 = load<F>(c.l2 + base);
        l3 = load<F>(c.l3 + base);
        e0 = load<F>(c.e0 + base);
        e1 = load<F>(c.e1 + base);
        e2 = load<F>(c.e2 + base);
        e3 = load<F>(c.e3 + base);
        r0 = load<F>(c.r0 + base);
        r2 = load<F>(c.r2 + base);
        r3 = load<F>(c.r3 + base);
        span = load<F>(c.span + base);
        const F end = load<F>(c.end + base);
        const F r4 = load<F>(c.r4 + base);
        const I noRelease = load<I>(c.noRelease + base);

        const F zero = splat<W>(0.0f);
        kill = ~held;
        if (brief) {
            general = held & active;
            start = from;
            rise = end - from;
            offset = zero;
            rate = r4;
            isConstant = noRelease;
            constant = zero;
            return;
        }
        const I s0 = stage(scale * firstBase);
        const I s1 = stage(scale * lastBase);
        general = held & active & ~((s0 == s1) & (scale >= zero));

        // Held, one stage: the line of that stage (1 and 4 are constant).
        F hs = l0, hr = l1 - l0, ho = zero, hk = r0;
        hs = s0 == splatInt<W>(2) ? l1 : hs;
        hr = s0 == splatInt<W>(2) ? l2 - l1 : hr;
        ho = s0 == splatInt<W>(2) ? e1 : ho;
        hk = s0 == splatInt<W>(2) ? r2 : hk;
        hs = s0 == splatInt<W>(3) ? l2 : hs;
        hr = s0 == splatInt<W>(3) ? l3 - l2 : hr;
        ho = s0 == splatInt<W>(3) ? e2 : ho;
        hk = s0 == splatInt<W>(3) ? r3 : hk;
        const I hc = (s0 == splatInt<W>(1)) | (s0 == splatInt<W>(4));
        const F hv = s0 == splatInt<W>(1) ? l1 : l3;

        // Released: from the release level towards the end level, silent
        // from the release time on (at once without a release time).
        start = held ? hs : from;
        rise = held ? hr : end - from;
        offset = held ? ho : zero;
        rate = held ? hk : r4;
        isConstant = held ? hc : noRelease;
        constant = held ? hv : zero;
    }

    I stage(F t) const {
        I s = splatInt<W>(0);
        s = t > e0 ? splatInt<W>(1) : s;
        s = t > e1 ? splatInt<W>(2) : s;
        s = t > e2 ? splatInt<W>(3) : s;
        s = t > e3 ? splatInt<W>(4) : s;
        return s;
    }

    F line(F t) const {
        F v = start + rise * (t - offset) * rate;
        v = (kill & (t >= span)) ? splat<W>(0.0f) : v;
        return isConstant ? constant : v;
    }

    F selected(F t) const {
        const F attack = l0 + (l1 - l0) * t * r0;
        const F decay = l1 + (l2 - l1) * (t - e1) * r2;
        const F sustain = l2 + (l3 - l2) * (t - e2) * r3;
        F v = attack;
        v = t > e0 ? l1 : v;
        v = t > e1 ? decay : v;
        v = t > e2 ? sustain : v;
        v = t > e3 ? l3 : v;
        return general ? v : line(t);
    }
};

// What a group's lanes start a slice with.
template <int W>
struct LaneStart {
    typename Lanes<W>::F phase, carry, step, depth, period;
    typename Lanes<W>::I active, held, count;
};

// Mortal: some lane plays a released voice, which may end inside the slice;
// without one every lane sounds to the slice's end. Exact: the phase keeps
// the carry of its compensated sum, as the one-voice loop does for exact
// pitch.
template <int W, bool General, bool Quiet, bool Mortal, bool Exact>
void runFrames(LaneJob& job, int32_t base, const LaneStart<W>& in, const LaneEnvelopeRun<W>& amp,
               const LaneEnvelopeRun<W>& mod) {
    typedef typename Lanes<W>::F F;
    typedef typename Lanes<W>::I I;
    const int32_t L = job.length;
    const int32_t n = job.frames;
    const I lengthV = splatInt<W>(L);
    const F span = splat<W>(static_cast<float>(L));
    const F zero = splat<W>(0.0f);
    const F minusZero = splat<W>(-0.0f);
    const F range = splat<W>(job.range);
    const I active = in.active;
    const I held = in.held;
    const I count = in.count;
    const F period = in.period;
    const F step = in.step;
    const F depth = in.depth;
    F phase = active ? in.phase : zero;
    F carry = in.carry;

    const float* lfoFactor = job.lfoFactor;
    const float* vibFactor = job.vibFactor;
    const float* modTable = job.modTable;
    const float* waveTable = job.waveTable;
    float* mix = job.mix + base;

    // Two passes, as in the one-voice loop: the envelopes, the modulation
    // read and the phase, then the wave read and the product. Short
    // iterations of independent work keep the table reads' latency hidden.
    float* positions = job.positions;
    I live = active;
    I sounded = splatInt<W>(0);
    F lastAmp = zero, lastMod = zero;
    int32_t f = 0;
    for (; f < n; ++f) {
        const F timeBase = __builtin_convertvector(count + f, F) * period;
        const F ta = amp.scale * timeBase;
        const F tm = mod.scale * timeBase;
        const F modLevel = General ? mod.selected(tm) : mod.line(tm);
        const F ampLevel = General ? amp.selected(ta) : amp.line(ta);

        F q = phase;
        if (!Quiet) {
            const F m = readLanes<W>(modTable, lengthV, phase);
            q = phase + splat<W>(lfoFactor[f]) * depth * span * (m * range) * modLevel;
            q = q >= span ? q - span : q;
            q = q < zero ? q + span : q;
            const I outside = live & ~((q >= zero) & (q < span));
            if (laneBits<W>(outside) != 0) {
                float wrapped[W];
                store(wrapped, q);
                for (int k = 0; k < W; ++k)
                    if (outside[k] != 0) wrapped[k] = job.wrap(wrapped[k], L);
                q = load<F>(wrapped);
            }
            q = live ? q : zero;
        }
        store(positions + f * W, q);
        store(mix + f * kLaneSlots, ampLevel);

        if (Exact) {
            const F y = step * splat<W>(vibFactor[f]) - carry;
            const F t = phase + y;
            const F c = (t - phase) - y;
            F next = t >= span ? t - span : t;
            next = next < zero ? next + span : next;
            phase = live ? next : phase;
            carry = live ? c : carry;
        } else {
            F next = step * splat<W>(vibFactor[f]) + phase;
            next = next >= span ? next - span : next;
            phase = live ? next : phase;
        }
        if (!Mortal) {
            lastAmp = ampLevel;
            lastMod = modLevel;
            continue;
        }
        lastAmp = live ? ampLevel : lastAmp;
        lastMod = live ? modLevel : lastMod;
        sounded = live ? splatInt<W>(f + 1) : sounded;
        // A released voice sounds up to and including the frame whose
        // amplitude is 0 (or no number).
        live &= ~(~held & ~((ampLevel > zero) | (ampLevel < zero)));
        if (laneBits<W>(live) == 0) {
            ++f;
            break;
        }
    }
    if (!Mortal) sounded = splatInt<W>(n);
    // (Without a released voice the columns of lanes that play nothing are
    // left as they come: only playing slots are summed, and those the lanes
    // handed back are written afterwards.)
    const int32_t computed = f;
    for (f = 0; f < computed; ++f) {
        const F ampLevel = load<F>(mix + f * kLaneSlots);
        const F contribution = ampLevel * readLanes<W>(waveTable, lengthV, load<F>(positions + f * W));
        store(mix + f * kLaneSlots, (!Mortal || splatInt<W>(f) < sounded) ? contribution : minusZero);
    }
    for (; f < n; ++f) store(mix + f * kLaneSlots, minusZero);

    store(job.phaseOut + base, phase);
    store(job.carryOut + base, carry);
    store(job.last[0] + base, lastAmp);
    store(job.last[1] + base, lastMod);
    store(job.sounded + base, sounded);
    store(job.freed + base, active & ~live);
}

template <int W>
inline typename Lanes<W>::F magnitude(typename Lanes<W>::F x) {
    typedef typename Lanes<W>::I I;
    const I bits = reinterpret_cast<I>(x) & splatInt<W>(INT32_MAX);
    return reinterpret_cast<typename Lanes<W>::F>(bits);
}

// The loop for a group's mix of lanes.
template <int W, bool Exact>
void runChosen(LaneJob& job, int32_t base, const LaneStart<W>& in, const LaneEnvelopeRun<W>& amp,
               const LaneEnvelopeRun<W>& mod, bool general, bool quiet, bool mortal) {
    if (mortal) {
        if (general)
            quiet ? runFrames<W, true, true, true, Exact>(job, base, in, amp, mod)
                  : runFrames<W, true, false, true, Exact>(job, base, in, amp, mod);
        else
            quiet ? runFrames<W, false, true, true, Exact>(job, base, in, amp, mod)
                  : runFrames<W, false, false, true, Exact>(job, base, in, amp, mod);
    } else {
        if (general)
            quiet ? runFrames<W, true, true, false, Exact>(job, base, in, amp, mod)
                  : runFrames<W, true, false, false, Exact>(job, base, in, amp, mod);
        else
            quiet ? runFrames<W, false, true, false, Exact>(job, base, in, amp, mod)
                  : runFrames<W, false, false, false, Exact>(job, base, in, amp, mod);
    }
}

// One group of lanes over a slice. The group first takes over the choice the
// one-voice loop makes per voice (see playVoice): a lane whose voice needs
// the general phase wrap, or whose count nears the int32 limit, or whose
// sample period does not make the time grow, is handed back in job.fallback.
template <int W>
void runGroup(LaneJob& job, int32_t base) {
    typedef typename Lanes<W>::F F;
    typedef typename Lanes<W>::I I;
    const VoiceLaneCache& k = *job.constants;
    LaneStart<W> in;
    const I playing = load<I>(job.active + base);
    if (laneBits<W>(playing) == 0) return;
    in.held = load<I>(job.held + base);
    in.count = load<I>(job.count + base);
    in.period = load<F>(k.period + base);
    in.phase = load<F>(job.phase + base);
    in.carry = load<F>(job.carry + base);
    in.depth = load<F>(job.depth + base);
    const I note = load<I>(job.note + base) & splatInt<W>(0x7F);
    in.step = gatherLanes<W>(job.noteIncrement, note) * splat<W>(job.bendFactor);
    const F from1 = load<F>(job.from[1] + base);

    const float span = static_cast<float>(job.length);
    const F spanV = splat<W>(span);
    const F zero = splat<W>(0.0f);
    const F infinity = splat<W>(__builtin_inff());
    const F fromMagnitude = magnitude<W>(from1);
    const F peakLevel = load<F>(k.envelope[1].peakLevel + base);
    F modPeak = fromMagnitude < peakLevel ? peakLevel : fromMagnitude;
    modPeak = load<F>(k.envelope[1].scale + base) >= zero ? modPeak : infinity;
    const F offsetBound = splat<W>(kLfoPeak) * magnitude<W>(in.depth) * spanV *
                          magnitude<W>(splat<W>(job.range)) * modPeak;
    I simple = (offsetBound < splat<W>(0.99f * span)) & (in.step >= zero) &
               (in.step * splat<W>(job.vibratoHigh) < splat<W>(0.5f * span)) & (in.phase >= zero) &
               (in.phase < spanV);
    if (!(job.vibratoLow >= 0.0f)) simple = splatInt<W>(0);
    const I steady = (in.count >= splatInt<W>(0)) & (in.count <= splatInt<W>(INT32_MAX - kLaneChunk)) &
                     (in.period > zero) & (in.period < infinity);
    in.active = playing & simple & steady;
    store(job.fallback + base, playing & ~in.active);
    if (laneBits<W>(in.active) == 0) return;
    // No offset at all: the read position is the phase itself. Exact, since
    // every factor of the offset is finite and one of them is 0.
    const I quietLane = (offsetBound == zero) & (in.phase >= zero) &
                        ((reinterpret_cast<I>(in.phase) & splatInt<W>(INT32_MIN)) == splatInt<W>(0));
    const bool quiet = laneBits<W>(in.active & ~quietLane) == 0;

    const F firstBase = __builtin_convertvector(in.count, F) * in.period;
    const F lastBase = __builtin_convertvector(in.count + (job.frames - 1), F) * in.period;
    const bool brief = job.frames < 4;
    const LaneEnvelopeRun<W> amp(k.envelope[0], base, load<F>(job.from[0] + base), in.held, in.active,
                                 firstBase, lastBase, brief);
    const LaneEnvelopeRun<W> mod(k.envelope[1], base, from1, in.held, in.active, firstBase, lastBase, brief);
    const bool general = laneBits<W>(amp.general | mod.general) != 0;
    const bool mortal = laneBits<W>(in.active & ~in.held) != 0;
    if (job.exact)
        runChosen<W, true>(job, base, in, amp, mod, general, quiet, mortal);
    else
        runChosen<W, false>(job, base, in, amp, mod, general, quiet, mortal);
}

// The LFO and vibrato factors of a slice from their table positions (already
// wrapped), as the renderer's per-frame loop computes them; returns how many
// leading frames it did.
template <int W>
int32_t factorLanes(const float* sine, int32_t length, const float* lfoAt, const float* vibAt, int32_t n,
                    float vibDepth, float wheel, float* lfoOut, float* vibOut) {
    typedef typename Lanes<W>::F F;
    const typename Lanes<W>::I lengthV = splatInt<W>(length);
    const F one = splat<W>(1.0f);
    const F lfoDepth = splat<W>(kLfoDepth);
    int32_t f = 0;
    for (; f + W <= n; f += W) {
        const F lfo = readLanes<W>(sine, lengthV, load<F>(lfoAt + f));
        const F vib = readLanes<W>(sine, lengthV, load<F>(vibAt + f));
        store(lfoOut + f, one + lfoDepth * lfo);
        store(vibOut + f, one + vib * vibDepth * wheel);
    }
    return f;
}

}  // namespace
