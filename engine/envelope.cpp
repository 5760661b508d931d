/*
 * Turns envelope settings into per-voice stage levels, end times and reciprocal spans at note-on,
 * then evaluates the level for each sample from the voice's sample count. startEnvelope must fill
 * the descriptor before tickEnvelope reads it. The two share the release level, which links the
 * held and released phases.
 */
#include <cstdint>
#include "envelope.h"
#include "envelope_level.h"
#include "voice.h"

namespace {

// Milliseconds to microseconds. Times come from patch records as any int32;
// a negative time counts as 0 and a time too long for the microsecond clock
// is held at its limit, so the cumulative stage ends never overflow.
constexpr int32_t kMaxMs = INT32_MAX / 1000;

int32_t microseconds(int32_t ms) {
    if (ms < 0) return 0;
    if (ms > kMaxMs) ms = kMaxMs;
    return ms * 1000;
}

// Needs b >= 0, as microseconds guarantees; otherwise INT32_MAX - b would itself overflow.
int32_t addSaturated(int32_t a, int32_t b) {
    return (a > INT32_MAX - b) ? INT32_MAX : a + b;
}

// An empty span gives 1 rather than infinity, so elapsed * rate stays finite: with no attack, time
// 0 yields exactly the initial level.
float reciprocal(int32_t span) {
    return span == 0 ? 1.0f : 1.0f / static_cast<float>(span);
}

}  // namespace

int32_t Voice::startEnvelope(const EnvelopeSettings& settings, int32_t which) {
    if (which < 0 || which >= envelopeCount || envelopes == nullptr || releaseLevels == nullptr)
        return 1;

    EnvelopeDescriptor& d = envelopes[which];
    d.keyPivot = settings.keyPivot;
    const float follow = static_cast<float>(settings.keyFollow) * 0.1f;
    const int32_t above = 127 - settings.keyPivot;
    const int32_t below = settings.keyPivot;
    // With pivot 60 and keyFollow 5, note 127 gets 67 * (0.5 / 67) + 1 = 1.5 times the speed, and
    // note 0 gets 0.5.
    d.slopeAbove = above == 0 ? 0.0f : follow / static_cast<float>(above);
    d.slopeBelow = below == 0 ? 0.0f : follow / static_cast<float>(below);

    d.stageLevel[0] = static_cast<float>(settings.initialLevel) * 0.01f;
    d.stageLevel[1] = static_cast<float>(settings.peakLevel) * 0.01f;
    d.stageLevel[2] = static_cast<float>(settings.sustainLevel) * 0.01f;
    d.stageLevel[3] = static_cast<float>(settings.holdLevel) * 0.01f;
    d.stageLevel[4] = static_cast<float>(settings.endLevel) * 0.01f;

    d.stageEnd[0] = microseconds(settings.attackTime);
    // Ends are cumulative: 10, 0 and 20 ms give 10000, 10000 and 30000, and heldLevel skips the
    // empty stage.
    d.stageEnd[1] = addSaturated(d.stageEnd[0], microseconds(settings.peakTime));
    d.stageEnd[2] = addSaturated(d.stageEnd[1], microseconds(settings.decayTime));
    d.stageEnd[3] = addSaturated(d.stageEnd[2], microseconds(settings.sustainTime));
    d.releaseSpan = microseconds(settings.releaseTime);

    d.stageRate[0] = reciprocal(d.stageEnd[0]);
    d.stageRate[1] = reciprocal(d.stageEnd[1] - d.stageEnd[0]);
    d.stageRate[2] = reciprocal(d.stageEnd[2] - d.stageEnd[1]);
    d.stageRate[3] = reciprocal(d.stageEnd[3] - d.stageEnd[2]);
    d.stageRate[4] = reciprocal(d.releaseSpan);

    releaseLevels[which] = 0.0f;
    return 0;
}

float Voice::tickEnvelope(int32_t which) {
    if (which < 0 || which >= envelopeCount || envelopes == nullptr || levels == nullptr ||
        releaseLevels == nullptr)
        return 0.0f;
    // A negative count gives silence and leaves the release level untouched.
    if (sampleCount < 0) {
        levels[which] = 0.0f;
        return 0.0f;
    }
    const EnvelopeDescriptor& d = envelopes[which];
    const float t = static_cast<float>(sampleCount) * samplePeriodUs;
    const float scaled = envelopeTimeScale(d, note) * t;
    if (state == voiceHeld) {
        levels[which] = heldLevel(d, scaled);
        // Refreshed on every held tick and only read once released, so the release line keeps a
        // fixed starting point.
        releaseLevels[which] = levels[which];
    } else if (state == voiceReleased) {
        levels[which] = releasedLevel(d, scaled, releaseLevels[which]);
    }
    return levels[which];
}
