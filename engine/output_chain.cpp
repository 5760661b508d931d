/*
 * Takes a block in place through the high-pass, the low-pass and the shaper, and copies the result
 * to a second buffer when one is given. If both sections are steady, PlainChain copies their
 * coefficients and state, runs both recursions together and writes the state back at the end; an
 * all-zero block takes a shorter way that stops computing once the state repeats. Otherwise the
 * sections' own runFilter handles ramps, changes and fades. Both ways keep feeding the sections'
 * input memory, which a later change of design replays.
 */
#include "output_chain.h"
#include <cstring>
#include "shaper_lanes.h"
#include "voice_lanes.h"

namespace {

// Bounds the stack buffer between the two filters: 600 frames go as 256, 256 and 88.
constexpr int32_t kSlice = 256;

// The state of both sections, for comparing bit for bit.
struct ChainState {
    // Each array holds x1, x2, y1, y2 in that order; the constructor, step, run and store all
    // index by it.
    float h[4], l[4];
    bool operator==(const ChainState& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// Shape and Copy are template parameters, so the sample loops carry no test for either.
template <bool Shape, bool Copy>
struct PlainChain {
    BiquadCoefficients h, l;
    ChainState s;
    ShaperCurve curve;
    VoicePath lanes;

    PlainChain(const FilterSection& hpf, const FilterSection& lpf, const OutputShaper& shaper, VoicePath path)
        : h(hpf.inUse()), l(lpf.inUse()),
          s{{hpf.x1, hpf.x2, hpf.y1, hpf.y2}, {lpf.x1, lpf.x2, lpf.y1, lpf.y2}},
          curve(Shape ? ShaperCurve(shaper) : ShaperCurve()), lanes(path) {}

    // The shaper over a slice: in vector lanes where the path has a gather,
    // the rest one sample at a time.
    void shapeSlice(float* slice, int32_t count) const {
        const ShaperLanes c{curve.table, curve.gainScale, curve.size, curve.tableEnd,
                            curve.lastIndex, curve.last, curve.lastSlope};
        // Stays 0 on other paths, so the loop below then shapes the whole slice.
        int32_t done = 0;
        if (lanes == voicePathAvx512)
            done = shapeAvx512(c, slice, count);
        else if (lanes == voicePathAvx2)
            done = shapeAvx2(c, slice, count);
        for (int32_t i = done; i < count; ++i) slice[i] = curve.shape(slice[i]);
    }

    float step(float x, float& high) {
        high = filterStep(x, h, s.h[0], s.h[1], s.h[2], s.h[3]);
        const float y = filterStep(high, l, s.l[0], s.l[1], s.l[2], s.l[3]);
        return Shape ? curve.shape(y) : y;
    }

    void store(FilterSection& hpf, FilterSection& lpf) const {
        hpf.x1 = s.h[0]; hpf.x2 = s.h[1]; hpf.y1 = s.h[2]; hpf.y2 = s.h[3];
        lpf.x1 = s.l[0]; lpf.x2 = s.l[1]; lpf.y1 = s.l[2]; lpf.y2 = s.l[3];
    }

    // The high-pass keeps its input, the low-pass the high-pass's output, as
    // each does when it runs on its own.
    void run(FilterSection& hpf, FilterSection& lpf, float* out, float* second, int32_t n) {
        // Must come before the loop, which overwrites out with the filtered signal.
        hpf.remember(out, n);
        float between[kSlice];
        for (int32_t start = 0; start < n; start += kSlice) {
            const int32_t count = n - start < kSlice ? n - start : kSlice;
            float* slice = out + start;
            // The recursions are serial, but the shaper treats samples independently, so it can
            // wait until the slice is filtered.
            if (Shape && (lanes == voicePathAvx2 || lanes == voicePathAvx512)) {
                for (int32_t i = 0; i < count; ++i) {
                    between[i] = filterStep(slice[i], h, s.h[0], s.h[1], s.h[2], s.h[3]);
                    slice[i] = filterStep(between[i], l, s.l[0], s.l[1], s.l[2], s.l[3]);
                }
                shapeSlice(slice, count);
                if (Copy)
                    for (int32_t i = 0; i < count; ++i) second[start + i] = slice[i];
            } else {
                for (int32_t i = 0; i < count; ++i) {
                    const float y = step(slice[i], between[i]);
                    slice[i] = y;
                    if (Copy) second[start + i] = y;
                }
            }
            lpf.remember(between, count);
        }
        store(hpf, lpf);
    }

    // A block of exact zeros (the chorus's output with no voice sounding)
    // brings both sections to rest within a few samples, in a state that
    // repeats itself; from the first sample that leaves the state as it
    // found it, every further sample gives the same output again.
    void runSilence(FilterSection& hpf, FilterSection& lpf, float* out, float* second, int32_t n) {
        hpf.remember(out, n);
        float between[kSlice];
        int32_t i = 0;
        float y = 0.0f, high = 0.0f;
        bool resting = false;
        while (i < n && !resting) {
            // With zero input, a step depends on nothing but this state and fixed coefficients, so
            // an unchanged state proves that y and high will repeat too. A sounding tail keeps
            // changing it and is computed sample by sample.
            const ChainState before = s;
            y = step(out[i], high);
            resting = s == before;
            out[i] = y;
            if (Copy) second[i] = y;
            lpf.remember(&high, 1);
            ++i;
        }
        // One filled slice serves every later one, since high no longer changes: with n = 600 and
        // i = 4, 256 values are filled and remembered as 256, 256 and 84.
        const int32_t rest = n - i < kSlice ? n - i : kSlice;
        for (int32_t k = 0; k < rest; ++k) between[k] = high;
        for (int32_t start = i; start < n; start += kSlice) {
            const int32_t count = n - start < kSlice ? n - start : kSlice;
            for (int32_t k = 0; k < count; ++k) out[start + k] = y;
            if (Copy)
                for (int32_t k = 0; k < count; ++k) second[start + k] = y;
            lpf.remember(between, count);
        }
        store(hpf, lpf);
    }
};

// Negative zero counts as silence too, which is harmless because filterStep flushes it to plain
// zero; a NaN does not count.
bool silent(const float* buffer, int32_t n) {
    bool zero = true;
    for (int32_t i = 0; i < n; ++i) zero &= buffer[i] == 0.0f;
    return zero;
}

template <bool Shape, bool Copy>
void runPlain(FilterSection& hpf, FilterSection& lpf, const OutputShaper& shaper, float* out, float* second,
              int32_t n, VoicePath path) {
    PlainChain<Shape, Copy> chain(hpf, lpf, shaper, path);
    if (silent(out, n))
        chain.runSilence(hpf, lpf, out, second, n);
    else
        chain.run(hpf, lpf, out, second, n);
}

}  // namespace

void runOutputChain(FilterSection& hpf, FilterSection& lpf, const OutputShaper& shaper, float* out,
                    float* second, int32_t n, uint8_t path) {
    if (out == nullptr || n <= 0) return;
    const VoicePath lanes = resolveVoicePath(path);
    // When second is out itself, the result is already there.
    const bool copy = second != nullptr && second != out;
    // Both must be steady, since the joint pass applies no ramp, pending design or fade.
    if (hpf.steady() && lpf.steady()) {
        const bool shape = shaper.shapes();
        if (shape)
            copy ? runPlain<true, true>(hpf, lpf, shaper, out, second, n, lanes)
                 : runPlain<true, false>(hpf, lpf, shaper, out, second, n, lanes);
        else
            copy ? runPlain<false, true>(hpf, lpf, shaper, out, second, n, lanes)
                 : runPlain<false, false>(hpf, lpf, shaper, out, second, n, lanes);
        return;
    }
    hpf.runFilter(out, n);
    lpf.runFilter(out, n);
    shaper.runShaper(out, n);
    // Copied last, so second gets the shaped signal.
    if (copy)
        for (int32_t f = 0; f < n; ++f) second[f] = out[f];
}
