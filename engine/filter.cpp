#include "filter.h"
#include <cmath>
#include <cstdint>
#include "numeric.h"
#include "single_math.h"

namespace {

constexpr float kFlush = 1e-25f;
// Far below anything audible (about -300 dB).
constexpr float kSilentTail = 1e-15f;

inline float flushed(float v) { return std::fabs(v) < kFlush ? 0.0f : v; }

// The poles of these sections sit about w0 inside the unit circle, and
// single-precision coefficients resolve 1 + a1 + a2 (about w0 squared) only
// down to about 1e-7. Up to 192 kHz the lowest cut-offs keep w0 above
// that; at higher rates a cut-off is designed no lower relative to the rate
// than at 192 kHz (10 Hz there for the high-pass, 100 Hz for the low-pass),
// since below it the poles round onto or past the circle and the section
// grows without bound. Past 0.49 of the rate the design turns unstable as
// well; the parameters never go there, only a hostile patch or a low rate.
constexpr double kHighestPlainRate = 192000.0;

float designedCutoff(float cutoff, float lowestSetting, float sampleRate) {
    float lowest = lowestSetting;
    if (static_cast<double>(sampleRate) > kHighestPlainRate)
        lowest = static_cast<float>(static_cast<double>(lowestSetting) * static_cast<double>(sampleRate) /
                                    kHighestPlainRate);
    float designed = cutoff < lowest ? lowest : cutoff;
    const float nyquistLimit = 0.49f * sampleRate;
    if (designed > nyquistLimit) designed = nyquistLimit;
    return designed;
}

}  // namespace

void FilterSection::designFilter(float sampleRate) {
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
    // q is fixed by the core, but a section must never be designed unstable:
    // a non-positive q would give a0 <= 0.
    if (!(q > 0.0f) || !std::isfinite(q)) q = 0.707f;

    // The setting keeps the musician's value; only its fixed range is
    // enforced in it. What depends on the rate limits the design alone, so a
    // low rate does not lower the setting for good.
    const float lowestSetting = filterType == filterLowPass ? 100.0f : 10.0f;
    if (!(cutoff >= lowestSetting)) cutoff = lowestSetting;
    const float designed = designedCutoff(cutoff, lowestSetting, sampleRate);

    const float w0 = static_cast<float>(static_cast<double>(designed) * kTwoPi /
                                        static_cast<double>(sampleRate));
    const float sn = sinSingle(w0);
    const float cs = cosSingle(w0);
    const float alpha = sn / (2.0f * q);

    float rb0, rb1, rb2, ra1;
    if (filterType == filterLowPass) {
        rb0 = (1.0f - cs) * 0.5f;
        rb1 = 1.0f - cs;
        rb2 = (1.0f - cs) * 0.5f;
        ra1 = -2.0f * static_cast<float>(std::cos(static_cast<double>(w0)));
    } else {
        rb0 = (1.0f + cs) * 0.5f;
        rb1 = -(1.0f + cs);
        rb2 = (1.0f + cs) * 0.5f;
        ra1 = -2.0f * cs;
    }
    const float a0 = 1.0f + alpha;
    const float ra2 = 1.0f - alpha;
    const float r = 1.0f / a0;
    b0 = flushed(rb0 * r);
    b1 = flushed(rb1 * r);
    b2 = flushed(rb2 * r);
    a1 = flushed(ra1 * r);
    a2 = flushed(ra2 * r);
}

void FilterSection::clearState() { x1 = x2 = y1 = y2 = 0.0f; }

// Values below 1e-25 are flushed at the input and in the recursion, so a
// decaying tail never runs into denormals. The flush alone does not end a
// tail, though: in a section whose poles sit close to DC (the 10 Hz
// high-pass) each zero crossing of the tail flushes one state value, which
// kicks the filter anew, and the tail circles just above the flush level
// for seconds. So once the input has been silent for three samples and the
// output history is far below audibility, the state is cleared and silence
// comes out as exact zeros.
void FilterSection::runFilter(float* buffer, int32_t n) {
    if (buffer == nullptr) return;
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    for (int32_t i = 0; i < n; ++i) {
        const float x = flushed(buffer[i]);
        sx1 = flushed(sx1);
        sy1 = flushed(sy1);
        if (x == 0.0f && sx1 == 0.0f && sx2 == 0.0f && std::fabs(sy1) < kSilentTail &&
            std::fabs(sy2) < kSilentTail)
            sy1 = sy2 = 0.0f;
        const float y = ((c1 * sx1 + c0 * x) + c2 * sx2) - d1 * sy1 - d2 * sy2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        buffer[i] = y;
    }
    x1 = sx1; x2 = sx2; y1 = sy1; y2 = sy2;
}
