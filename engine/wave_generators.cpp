#include "wave_generators.h"
#include <cmath>
#include <cstdint>
#include "numeric.h"
#include "single_math.h"

namespace {

// Kind 1: one carrier cycle per segment, its phase pushed by a sine modulator.
void drawPhaseModulatedSine(const float* shape, int32_t len, float* scratch) {
    const float wc = angularStep(kTwoPi, len);
    const float wm = angularStep(static_cast<double>(shape[0]) * kTwoPi, len);
    const float depth = shape[1] * static_cast<float>(kTwoPi);
    for (int32_t i = 0; i < len; ++i)
        scratch[i] = sinSingle(static_cast<float>(i) * wm) * depth;
    for (int32_t i = 0; i < len; ++i)
        scratch[i] = sinSingle(static_cast<float>(i) * wc + scratch[i]);
}

// Sample counts of the seven parts of kinds 2 and 3: the first six by their
// share of the duration sum, the seventh whatever is left. False when the
// durations sum to zero or to no number.
bool partCounts(const float* shape, int32_t len, int32_t* counts) {
    float sum = 0.0f;
    for (int k = 0; k < 7; ++k) sum += shape[k];
    if (sum == 0.0f || std::isnan(sum)) return false;
    const float share = 1.0f / sum;
    for (int k = 0; k < 6; ++k)
        counts[k] = truncClamped(static_cast<float>(len) * shape[k] * share, 0, len);
    return true;
}

// The values of one part at step j of its count. Kind 2 ramps linearly,
// kind 3 along raised cosines, both through 0 -> 1 -> 1 -> 0 -> 0 -> -1 -> -1 -> 0.
struct PartShape {
    bool cosine;
    int32_t part;
    int32_t count;
    float inverse;   // 1 / count (linear), pi / count (cosine)
    float value(int32_t j) const {
        const float jf = static_cast<float>(j);
        if (!cosine) {
            switch (part) {
                case 0: return jf * inverse;
                case 1: return 1.0f;
                case 2: return 1.0f - jf * inverse;
                case 3: return 0.0f;
                case 4: return inverse * jf;   // inverse holds -1/count here
                case 5: return -1.0f;
                default: return jf * inverse - 1.0f;
            }
        }
        switch (part) {
            case 0: return (1.0f - cosSingle(jf * inverse)) * 0.5f;
            case 1: return 1.0f;
            case 2: return (cosSingle(jf * inverse) + 1.0f) * 0.5f;
            case 3: return 0.0f;
            case 4: return (cosSingle(jf * inverse) - 1.0f) * 0.5f;
            case 5: return -1.0f;
            default: return (-1.0f - cosSingle(jf * inverse)) * 0.5f;
        }
    }
};

bool drawSevenParts(const float* shape, int32_t len, float* scratch, bool cosine) {
    int32_t counts[7];
    if (!partCounts(shape, len, counts)) return false;
    int32_t pos = 0;
    for (int32_t part = 0; part < 7 && pos < len; ++part) {
        const int32_t count = part < 6 ? counts[part] : len - pos;
        if (count <= 0) continue;
        PartShape p{cosine, part, count, 0.0f};
        if (cosine)
            p.inverse = angularStep(kPi, count);
        else
            p.inverse = part == 4 ? -1.0f / static_cast<float>(count)
                                  : 1.0f / static_cast<float>(count);
        for (int32_t j = 0; j < count && pos < len; ++j) scratch[pos++] = p.value(j);
    }
    return true;
}

// Kind 4: a sum of sine partials with a common gain. Each partial costs a
// sine per table sample, and a rebuild holds the audio thread off while it
// runs, so a count from a hostile patch must not cost seconds: the count is
// held at kMaxPartials, far above what any form uses.
constexpr int32_t kMaxPartials = 256;

void drawPartials(const float* shape, int32_t len, float* scratch) {
    for (int32_t i = 0; i < len; ++i) scratch[i] = 0.0f;
    const int32_t partials = truncClamped(shape[2], 0, kMaxPartials);
    if (partials < 1) return;
    const float gain = 1.0f / shape[2];
    float cycles = shape[0];
    for (int32_t p = 0; p < partials; ++p) {
        const float w = angularStep(static_cast<double>(cycles) * kTwoPi, len);
        for (int32_t i = 0; i < len; ++i) scratch[i] += sinSingle(static_cast<float>(i) * w) * gain;
        cycles += shape[1];
    }
}

// Kind 5: a sine sampled at the first sample of each step and held for the
// following hold-count samples.
void drawSteppedSine(const float* shape, int32_t len, float* scratch) {
    const float w = angularStep(static_cast<double>(shape[0]) * kTwoPi, len);
    int32_t hold = 0;
    if (shape[2] > 0.0f) {
        const float up = std::ceil(shape[2]);
        hold = truncClamped(up < 1.0f ? 1.0f : up, 1, len);
    }
    for (int32_t i = 0; i < len; i += hold + 1) {
        const float v = sinSingle(static_cast<float>(i) * w);
        scratch[i] = v;
        for (int32_t h = 1; h <= hold && i + h < len; ++h) scratch[i + h] = v;
    }
}

}  // namespace

bool drawSegment(const FormComponent& component, int32_t len, float* scratch) {
    const float* shape = component.shape;
    switch (component.kind) {
        case 1: drawPhaseModulatedSine(shape, len, scratch); return true;
        case 2: return drawSevenParts(shape, len, scratch, false);
        case 3: return drawSevenParts(shape, len, scratch, true);
        case 4: drawPartials(shape, len, scratch); return true;
        case 5: drawSteppedSine(shape, len, scratch); return true;
        default: return false;
    }
}
