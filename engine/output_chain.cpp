#include "output_chain.h"
#include <cstring>
#include "shaper_lanes.h"
#include "voice_path.h"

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

// Every sample +0 or -0. One sample at a time with an early way out: a
// signal shows at its first sample, and single loads take the voices' just
// stored samples straight from the stores.
bool silent(const float* buffer, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (buffer[i] != 0.0f) return false;
    return true;
}

// Short blocks (a host asking for a frame or a few at a time) skip the set-up
// of the slice loop, which costs more than their samples: silence through
// sections at rest (the common case: no voice sounding) up to kShortBlock
// samples, any other signal up to kShortSignal, one sample at a time with
// everything in registers. The float operations are the slice loop's (the
// shaper in lanes gives what the one-sample curve gives).
constexpr int32_t kShortBlock = 16;
constexpr int32_t kShortSignal = 4;

// A section's input memory filled one sample at a time, the slot kept in a
// register: FilterSection::remember for a block no longer than the memory.
struct RingWriter {
    float* ring;
    int32_t length, pos;
    explicit RingWriter(const FilterSection& f)
        : ring(f.history != nullptr && f.historyLength > 0 ? f.history : nullptr), length(f.historyLength),
          pos(f.historyPos) {}
    bool takes(int32_t n) const { return ring == nullptr || n <= length; }
    void put(float v) {
        if (ring == nullptr) return;
        ring[pos] = v;
        if (++pos == length) pos = 0;
    }
    void store(FilterSection& f) const {
        if (ring != nullptr) f.historyPos = pos;
    }
};

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Whether a silent sample leaves the section as it is. From an input
// history of +0, an older output of +0 and a last one below the flush level,
// a silent sample takes the recursion's branches as from all zeros; so where
// that last output is the one all zeros give, the state repeats, and every
// silent sample gives the section's last output again. It is the state
// runSilence steps into, known here without a step. (Compares on the bits,
// without branches: below the flush level is a magnitude below its bits,
// which no number ever is.)
inline bool atRest(const FilterSection& f) {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    const uint32_t fromZeros = bitsOf(filterStep(0.0f, f.inUse(), x1, x2, y1, y2));
    const uint32_t last = bitsOf(f.y1);
    const int quietInputs = (bitsOf(f.x1) | bitsOf(f.x2) | bitsOf(f.y2)) == 0;
    const int settled = last == fromZeros;
    const int belowFlush = (last & 0x7fffffffu) < bitsOf(kFilterFlush);
    return (quietInputs & settled & belowFlush) != 0;
}

// A short block if it is one of the two kinds above; false, and nothing
// done, otherwise. second: null for no copy.
bool runShortBlock(FilterSection& hpf, FilterSection& lpf, const OutputShaper& shaper, bool shape, float* out,
                   float* second, int32_t n, bool quiet) {
    if (!quiet && n > kShortSignal) return false;
    RingWriter highIn(hpf), lowIn(lpf);
    if (!highIn.takes(n) || !lowIn.takes(n)) return false;
    const ShaperCurve curve = shape ? ShaperCurve(shaper) : ShaperCurve();
    if (quiet && (static_cast<int>(atRest(hpf)) & static_cast<int>(atRest(lpf)))) {
        // The state stays; each section gives its last output again, and
        // the memories take the block (the low-pass the high-pass's output).
        const float high = hpf.y1;
        const float y = shape ? curve.shape(lpf.y1) : lpf.y1;
        for (int32_t i = 0; i < n; ++i) {
            highIn.put(out[i]);
            lowIn.put(high);
            out[i] = y;
            if (second != nullptr) second[i] = y;
        }
    } else if (n <= kShortSignal) {
        const BiquadCoefficients h = hpf.inUse(), l = lpf.inUse();
        float high, low;
        float hx1 = hpf.x1, hx2 = hpf.x2, hy1 = hpf.y1, hy2 = hpf.y2;
        float lx1 = lpf.x1, lx2 = lpf.x2, ly1 = lpf.y1, ly2 = lpf.y2;
        for (int32_t i = 0; i < n; ++i) {
            const float x = out[i];
            highIn.put(x);
            high = filterStep(x, h, hx1, hx2, hy1, hy2);
            lowIn.put(high);
            low = filterStep(high, l, lx1, lx2, ly1, ly2);
            const float y = shape ? curve.shape(low) : low;
            out[i] = y;
            if (second != nullptr) second[i] = y;
        }
        hpf.x1 = hx1; hpf.x2 = hx2; hpf.y1 = hy1; hpf.y2 = hy2;
        lpf.x1 = lx1; lpf.x2 = lx2; lpf.y1 = ly1; lpf.y2 = ly2;
    } else {
        return false;
    }
    highIn.store(hpf);
    lowIn.store(lpf);
    return true;
}

template <bool Shape, bool Copy>
void runPlain(FilterSection& hpf, FilterSection& lpf, const OutputShaper& shaper, float* out, float* second,
              int32_t n, VoicePath path, bool quiet) {
    PlainChain<Shape, Copy> chain(hpf, lpf, shaper, path);
    if (quiet)
        chain.runSilence(hpf, lpf, out, second, n);
    else
        chain.run(hpf, lpf, out, second, n);
}

}  // namespace

void runOutputChain(FilterSection& hpf, FilterSection& lpf, const OutputShaper& shaper, float* out,
                    float* second, int32_t n, uint8_t path) {
    if (out == nullptr || n <= 0) return;
    const bool copy = second != nullptr && second != out;
    if (hpf.steady() && lpf.steady()) {
        const bool shape = shaper.shapes();
        const bool quiet = silent(out, n);
        if (n <= kShortBlock && runShortBlock(hpf, lpf, shaper, shape, out, copy ? second : nullptr, n, quiet))
            return;
        const VoicePath lanes = resolveVoicePath(path);
        if (shape)
            copy ? runPlain<true, true>(hpf, lpf, shaper, out, second, n, lanes, quiet)
                 : runPlain<true, false>(hpf, lpf, shaper, out, second, n, lanes, quiet);
        else
            copy ? runPlain<false, true>(hpf, lpf, shaper, out, second, n, lanes, quiet)
                 : runPlain<false, false>(hpf, lpf, shaper, out, second, n, lanes, quiet);
        return;
    }
    hpf.runFilter(out, n);
    lpf.runFilter(out, n);
    shaper.runShaper(out, n);
    if (copy)
        for (int32_t f = 0; f < n; ++f) second[f] = out[f];
}
