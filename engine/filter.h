#pragma once
#include <cmath>
#include <cstdint>

constexpr int8_t filterHighPass = 1;
constexpr int8_t filterLowPass = 3;

struct BiquadCoefficients {
    float b0, b1, b2, a1, a2;
    bool operator==(const BiquadCoefficients& o) const {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
    }
};

constexpr float kFilterFlush = 1e-25f;
// Far below anything audible (about -300 dB).
constexpr float kFilterSilentTail = 1e-15f;

inline float flushedSample(float v) { return std::fabs(v) < kFilterFlush ? 0.0f : v; }

// One sample of the recursion. Values below 1e-25 are flushed at the input
// and in the recursion, so a decaying tail never runs into denormals. The
// flush alone does not end a tail, though: in a section whose poles sit close
// to DC (the 10 Hz high-pass) each zero crossing of the tail flushes one
// state value, which kicks the filter anew, and the tail circles just above
// the flush level for seconds. So once the input has been silent for three
// samples and the output history is far below audibility, the state is
// cleared and silence comes out as exact zeros.
inline float filterStep(float input, const BiquadCoefficients& c, float& sx1, float& sx2, float& sy1,
                        float& sy2) {
    const float x = flushedSample(input);
    sx1 = flushedSample(sx1);
    // a1 times the flushed sy1, as the product or as a1 * 0 after the test
    // rather than a product of the test's result: the same value, with the
    // test beside the multiplication on the recursion instead of before it.
    const bool tiny = std::fabs(sy1) < kFilterFlush;
    const float previous = tiny ? 0.0f : sy1;
    float feedback = tiny ? c.a1 * 0.0f : c.a1 * sy1;
    float older = c.a2 * sy2;
    sy1 = previous;
    if (x == 0.0f && sx1 == 0.0f && sx2 == 0.0f && std::fabs(sy1) < kFilterSilentTail &&
        std::fabs(sy2) < kFilterSilentTail) {
        sy1 = sy2 = 0.0f;
        feedback = c.a1 * 0.0f;
        older = c.a2 * 0.0f;
    }
    const float y = ((c.b1 * sx1 + c.b0 * x) + c.b2 * sx2) - feedback - older;
    sx2 = sx1;
    sx1 = x;
    sy2 = sy1;
    sy1 = y;
    return y;
}

// One biquad section with coefficients already divided by a0.
struct FilterSection {
    float b0, b1, b2;
    float a1, a2;
    float x1, x2;
    float y1, y2;
    int8_t filterType;
    float cutoff;
    float q;

    // A new design that arrives while the section holds a signal starts
    // with the state it would have reached on the recent input (kept in
    // `history`), and the output fades over to it from the old design, which
    // runs on meanwhile (see designFilter).
    float* history;               // the last historyLength inputs; owned
    int32_t historyLength;
    int32_t historyPos;           // the slot written next, the oldest input
    BiquadCoefficients pending;   // the design to change to at the next block
    uint8_t changePending;
    BiquadCoefficients fading;    // the old design while the output fades
    float fadeX1, fadeX2, fadeY1, fadeY2;
    int32_t fadeLength;           // samples; 0: no fade under way
    int32_t fadePosition;
    int32_t fadeSamples;          // the length of a fade at the design's rate
    // After a clear that cut a signal off, the input comes in along a ramp.
    int32_t riseLength;           // samples; 0: no ramp under way
    int32_t risePosition;

    void designFilter(float sampleRate);
    void runFilter(float* buffer, int32_t n);
    // True while runFilter would run only the plain recursion on a block:
    // no rise, change or fade under way.
    bool steady() const { return riseLength == 0 && changePending == 0 && fadeLength == 0; }
    BiquadCoefficients inUse() const { return {b0, b1, b2, a1, a2}; }
    // Keeps the block's input for a later change of design.
    void remember(const float* input, int32_t n);
    // Forgets the signal: the section starts as if nothing had passed it,
    // with its latest design in use.
    void clearState();
    // The same for a signal that goes on (notes held across a rate change):
    // a section that was holding one lets its input in over a few
    // milliseconds at the given rate, so the notes do not start in it with
    // a step.
    void clearStateUnderSignal(float sampleRate);
    // Sizes the input memory for a rate (off the audio path); false and no
    // memory when it cannot be allocated, and then a new design takes effect
    // at once, state carried over as it is.
    bool prepareHistory(float sampleRate);
    void releaseHistory();

private:
    void use(const BiquadCoefficients& c);
    void install(const BiquadCoefficients& next, float sampleRate);
    void beginChange();
    int32_t runFade(float* buffer, int32_t n);
    void rise(float* buffer, int32_t n);
};
