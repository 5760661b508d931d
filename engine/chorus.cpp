#include "chorus.h"
#include <cmath>
#include <cstdint>
#include <new>
#include "numeric.h"
#include "voice_path.h"

namespace {

// Longest delay memory the chorus sizes (a fifth of a second at 20 MHz);
// beyond it the chorus stays off rather than ask for absurd memory.
constexpr float kMaxDelayFloats = 4194304.0f;

constexpr float kPiFloat = 3.14159265358979f;

// Cosine for arguments in 0..pi, as sin evaluated around the quarter turn by
// a polynomial in double precision: the rounded result is the single-
// precision cosine to within its last bit, at a fraction of a library call.
inline float cosHalfTurn(float theta) {
    const double y = static_cast<double>(theta) - kPi * 0.5;
    const double y2 = y * y;
    double s = -7.6471637318198164759e-13;          // -1/15!
    s = s * y2 + 1.6059043836821614599e-10;         //  1/13!
    s = s * y2 - 2.5052108385441718775e-8;          // -1/11!
    s = s * y2 + 2.7557319223985890653e-6;          //  1/9!
    s = s * y2 - 1.9841269841269841270e-4;          // -1/7!
    s = s * y2 + 8.3333333333333333333e-3;          //  1/5!
    s = s * y2 - 1.6666666666666666667e-1;          // -1/3!
    s = s * y2 + 1.0;
    return static_cast<float>(-(s * y));
}

}  // namespace

void Chorus::releaseDelayLine() {
    delete[] delayLine;
    delayLine = nullptr;
    delayCapacity = 0;
}

void Chorus::clearState() {
    if (delayLine != nullptr)
        for (int32_t i = 0; i < delayCapacity; ++i) delayLine[i] = 0.0f;
    writePos = 0;
}

void Chorus::reserveDelayLine(float sampleRate) {
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate) || !(sampleRate * 0.2f <= kMaxDelayFloats)) return;
    const int32_t size = static_cast<int32_t>(sampleRate * 0.2f);
    if (size != 0 && (size != delayCapacity || delayLine == nullptr)) {
        // Allocation happens off the audio path; when it fails the
        // previous memory stays in use, with the ring held to its size.
        float* fresh = new (std::nothrow) float[size];
        if (fresh != nullptr) {
            for (int32_t i = 0; i < size; ++i) fresh[i] = 0.0f;
            delete[] delayLine;
            delayLine = fresh;
            delayCapacity = size;
        }
    }
    if (delayLine == nullptr) delayCapacity = 0;
}

void Chorus::setUpChorus(float sampleRate) {
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate) || !(baseDelay > 0.0f) ||
        !(chorusDepth > 0.0f) || !(sampleRate * 0.2f <= kMaxDelayFloats)) {
        activeRate = 0.0f;
        return;
    }
    float span = baseDelay + chorusDepth;
    if (span > 100.0f) span = 100.0f;
    if (!(chorusMix >= -1.0f)) chorusMix = -1.0f;
    if (chorusMix > 1.0f) chorusMix = 1.0f;

    if (sampleRate != activeRate) {
        // The memory reserved for this rate is used as it is: a chorus
        // switched on from the audio thread (an LV2 port) allocates nothing.
        reserveDelayLine(sampleRate);
        for (int32_t i = 0; i < delayCapacity; ++i) delayLine[i] = 0.0f;
        activeRate = sampleRate;
    }

    ringLength = truncClamped(span * sampleRate * 0.002f, 0, delayCapacity);
    minDelay = truncClamped(sampleRate * baseDelay * 0.002f, 0, ringLength);
    float step = chorusRate / sampleRate;
    // The sweep is periodic in one unit, so any finite rate reduces to a step
    // within 0..1; that keeps the phase in range for a negative rate too.
    step = std::isfinite(step) ? step - std::floor(step) : 0.0f;
    sweepStep = step < 1.0f ? step : 0.0f;
    if (writePos >= ringLength || writePos < 0) writePos = 0;
    sweepPeriod = 1.0f;
    if (!(sweepPhase >= 0.0f && sweepPhase < sweepPeriod)) sweepPhase = 0.0f;

    // Without a slot to write there is no ring: off, like a depth of 0.
    if (ringLength < 1 || delayLine == nullptr) {
        activeRate = 0.0f;
        return;
    }

    // Shape 2: a triangle of 16 whole-sample delays from minDelay up to just
    // under half the ring and back; tap 15 equals tap 0 so the sweep wraps
    // without a jump.
    const int32_t d = ringLength - minDelay;
    tapDelay[0] = tapDelay[15] = minDelay;
    for (int32_t k = 1; k <= 7; ++k) {
        const float tap = static_cast<float>(k * d - k) * 0.06666667f + static_cast<float>(minDelay);
        tapDelay[k] = tapDelay[15 - k] = truncClamped(tap, 0, ringLength);
    }
}

// Runs in chunks of three passes: the sweep (a serial sum), the cross-fade
// weights of every sample (independent, so the cosines vectorise), and the
// delay line itself.
void Chorus::runChorus(float* buffer, int32_t n, uint8_t path) {
    if (!runs() || buffer == nullptr) return;
    constexpr int32_t kChunk = 256;
    float* line = delayLine;
    const int32_t ring = ringLength;
    const float mix = chorusMix;
    const float dry = 1.0f - mix;
    const float step = sweepStep;
    const float period = sweepPeriod;
    float phase = sweepPhase;
    int32_t pos = writePos;

    float sweep[kChunk];
    float weight0[kChunk];
    float weight1[kChunk];
    int32_t tap[kChunk];
    const VoicePath lanes = resolveVoicePath(path);
    for (int32_t start = 0; start < n; start += kChunk) {
        const int32_t count = n - start < kChunk ? n - start : kChunk;
        for (int32_t i = 0; i < count; ++i) {
            sweep[i] = phase * 15.0f;
            phase += step;
            if (phase >= period) phase -= period;
        }
        int32_t done = 0;
        if (lanes == voicePathAvx512 && count >= 16)
            done = chorusWeightsAvx512(sweep, count, weight0, weight1, tap);
        else if (lanes == voicePathAvx2 && count >= 8)
            done = chorusWeightsAvx2(sweep, count, weight0, weight1, tap);
        for (int32_t i = done; i < count; ++i) {
            const float p = sweep[i];
            int32_t c = static_cast<int32_t>(p);
            c = c < 0 ? 0 : (c > 14 ? 14 : c);
            const float f = p - static_cast<float>(c);
            weight0[i] = (1.0f + cosHalfTurn(static_cast<float>(static_cast<double>(f) * kPi))) * 0.5f;
            weight1[i] = (1.0f + cosHalfTurn((static_cast<float>(c + 1) - p) * kPiFloat)) * 0.5f;
            tap[i] = c;
        }
        float* chunk = buffer + start;
        for (int32_t i = 0; i < count; ++i) {
            const float x = chunk[i];
            line[pos] = x;
            const int32_t c = tap[i];
            int32_t j0 = pos + tapDelay[c];
            if (j0 >= ring) j0 -= ring;
            int32_t j1 = pos + tapDelay[c + 1];
            if (j1 >= ring) j1 -= ring;
            const float wet = weight0[i] * line[j0] + weight1[i] * line[j1];
            chunk[i] = dry * x + mix * wet;
            pos -= 1;
            if (pos < 0) pos = ring - 1;
        }
    }
    sweepPhase = phase;
    writePos = pos;
}
