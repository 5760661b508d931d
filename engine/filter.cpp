#include "filter.h"
#include <cmath>
#include <cstdint>
#include <new>
#include "numeric.h"
#include "single_math.h"

namespace {

// A biquad's state is the signal it produced with its old coefficients; under
// new ones that history no longer fits the recursion, and near DC (a
// high-pass dropping to 10 Hz) the mismatch rings out many times above full
// scale. So a new design starts from the state it would have reached on the
// recent input: its slowest pole (10 Hz at 192 kHz or below, designs above
// 192 kHz are held to the same relative cut-off) decays to 3 % within a
// tenth of a second, so that much input makes the start-up error small. The
// output then fades from the old design, which runs on, to the new one, so
// the change itself makes no step.
constexpr float kHistorySeconds = 0.1f;
constexpr float kFadeSeconds = 0.005f;
constexpr float kRiseSeconds = 0.01f;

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
    install({flushedSample(rb0 * r), flushedSample(rb1 * r), flushedSample(rb2 * r), flushedSample(ra1 * r),
             flushedSample(ra2 * r)},
            sampleRate);
}

void FilterSection::use(const BiquadCoefficients& c) {
    b0 = c.b0;
    b1 = c.b1;
    b2 = c.b2;
    a1 = c.a1;
    a2 = c.a2;
}

// A section at rest (nothing has passed it, or its tail has ended in exact
// zeros) takes a new design at once, as does one without input memory; a
// design equal to the one it is using or changing to changes nothing, so a
// setting that stays where it is leaves the output as it was.
void FilterSection::install(const BiquadCoefficients& next, float sampleRate) {
    fadeSamples = truncClamped(sampleRate * kFadeSeconds, 1, INT32_MAX);
    const bool resting = x1 == 0.0f && x2 == 0.0f && y1 == 0.0f && y2 == 0.0f && fadeLength == 0;
    if (resting || history == nullptr) {
        use(next);
        changePending = 0;
        return;
    }
    if (next == (changePending ? pending : inUse())) return;
    if (next == inUse()) {
        changePending = 0;
        return;
    }
    pending = next;
    changePending = 1;
}

bool FilterSection::prepareHistory(float sampleRate) {
    const float covered = static_cast<double>(sampleRate) > kHighestPlainRate
                              ? static_cast<float>(kHighestPlainRate)
                              : sampleRate;
    const int32_t length = truncClamped(covered * kHistorySeconds, 0, INT32_MAX);
    if (history != nullptr && length == historyLength) return true;
    releaseHistory();
    if (length <= 0) return false;
    history = new (std::nothrow) float[length];
    if (history == nullptr) return false;
    historyLength = length;
    for (int32_t i = 0; i < length; ++i) history[i] = 0.0f;
    return true;
}

void FilterSection::releaseHistory() {
    delete[] history;
    history = nullptr;
    historyLength = 0;
    historyPos = 0;
}

void FilterSection::clearStateUnderSignal(float sampleRate) {
    const bool resting = x1 == 0.0f && x2 == 0.0f && y1 == 0.0f && y2 == 0.0f && fadeLength == 0;
    clearState();
    riseLength = resting ? 0 : truncClamped(sampleRate * kRiseSeconds, 0, INT32_MAX);
}

void FilterSection::clearState() {
    riseLength = 0;
    risePosition = 0;
    x1 = x2 = y1 = y2 = 0.0f;
    if (changePending) use(pending);
    changePending = 0;
    fadeLength = 0;
    fadePosition = 0;
    if (history != nullptr)
        for (int32_t i = 0; i < historyLength; ++i) history[i] = 0.0f;
    historyPos = 0;
}

// Audio thread, at the start of the block after a design arrived: the new
// design runs over the remembered input from silence, the old one goes on
// as the fading voice. A change in the middle of a fade lets the fade end
// where it is.
void FilterSection::beginChange() {
    changePending = 0;
    fading = inUse();
    fadeX1 = x1;
    fadeX2 = x2;
    fadeY1 = y1;
    fadeY2 = y2;
    const BiquadCoefficients next = pending;
    // Only as much input as the new design needs to settle: its poles have
    // the radius sqrt(a2) (a Q of 0.9 makes them a complex pair), and four
    // time constants leave under 2 % of the start-up error. A high cut-off
    // settles in tens of samples, so a host automating one costs little.
    const double radius = next.a2 > 0.0f ? std::sqrt(static_cast<double>(next.a2)) : 0.0;
    const double settle = radius < 1.0 ? 4.0 / (1.0 - radius) : static_cast<double>(historyLength);
    const int32_t span = settle < static_cast<double>(historyLength) ? static_cast<int32_t>(settle) + 1
                                                                    : historyLength;
    int32_t at = historyPos - span;
    if (at < 0) at += historyLength;
    float sx1 = 0.0f, sx2 = 0.0f, sy1 = 0.0f, sy2 = 0.0f;
    for (int32_t k = 0; k < span; ++k) {
        filterStep(history[at], next, sx1, sx2, sy1, sy2);
        if (++at == historyLength) at = 0;
    }
    x1 = sx1; x2 = sx2; y1 = sy1; y2 = sy2;
    use(next);
    fadeLength = fadeSamples;
    fadePosition = 0;
}

void FilterSection::remember(const float* input, int32_t n) {
    if (history == nullptr || historyLength <= 0) return;
    if (n > historyLength) {
        input += n - historyLength;
        n = historyLength;
    }
    const int32_t first = historyLength - historyPos < n ? historyLength - historyPos : n;
    for (int32_t i = 0; i < first; ++i) history[historyPos + i] = input[i];
    for (int32_t i = first; i < n; ++i) history[i - first] = input[i];
    historyPos += n;
    if (historyPos >= historyLength) historyPos -= historyLength;
}

// Both designs run on the same input; the output moves from the old one's to
// the new one's along a straight line, so it never leaves the range the two
// span.
int32_t FilterSection::runFade(float* buffer, int32_t n) {
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    float ox1 = fadeX1, ox2 = fadeX2, oy1 = fadeY1, oy2 = fadeY2;
    const BiquadCoefficients next = inUse(), old = fading;
    const float inverseLength = 1.0f / static_cast<float>(fadeLength);
    int32_t i = 0;
    for (; i < n && fadePosition < fadeLength; ++i) {
        const float x = buffer[i];
        const float before = filterStep(x, old, ox1, ox2, oy1, oy2);
        const float after = filterStep(x, next, sx1, sx2, sy1, sy2);
        ++fadePosition;
        buffer[i] = before + (after - before) * (static_cast<float>(fadePosition) * inverseLength);
    }
    x1 = sx1; x2 = sx2; y1 = sy1; y2 = sy2;
    fadeX1 = ox1; fadeX2 = ox2; fadeY1 = oy1; fadeY2 = oy2;
    if (fadePosition >= fadeLength) {
        fadeLength = 0;
        fadePosition = 0;
    }
    return i;
}

// A raised-cosine ramp from silence over riseLength samples.
void FilterSection::rise(float* buffer, int32_t n) {
    const double step = kPi / static_cast<double>(riseLength);
    for (int32_t i = 0; i < n && risePosition < riseLength; ++i) {
        ++risePosition;
        buffer[i] *= (1.0f - cosSingle(static_cast<float>(risePosition * step))) * 0.5f;
    }
    if (risePosition >= riseLength) {
        riseLength = 0;
        risePosition = 0;
    }
}

void FilterSection::runFilter(float* buffer, int32_t n) {
    if (buffer == nullptr || n <= 0) return;
    if (riseLength > 0) rise(buffer, n);
    if (changePending) beginChange();
    remember(buffer, n);
    int32_t start = 0;
    if (fadeLength > 0) start = runFade(buffer, n);
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    const BiquadCoefficients c = inUse();
    for (int32_t i = start; i < n; ++i) buffer[i] = filterStep(buffer[i], c, sx1, sx2, sy1, sy2);
    x1 = sx1; x2 = sx2; y1 = sy1; y2 = sy2;
}
