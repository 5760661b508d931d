#pragma once
#include <cstdint>
#include "voice_path.h"

// Voices rendered side by side in the lanes of a vector register. The lane
// code does per voice exactly the operations of the one-voice loop, in the
// same order, so every output sample is the same bit for bit; the one-voice
// loop stays as the reference and as the fallback for the rare voice the
// lanes do not take (see mixVoicesInLanes).
//
// This header is shared by the instruction-set files: plain records only, no
// inline functions, so nothing compiled for a wider instruction set can be
// picked by the linker for code that runs on any processor.

constexpr int32_t kLaneSlots = 16;     // one lane per voice slot at most
constexpr int32_t kLaneChunk = 256;    // frames per slice, as in the renderer

// One envelope's constants per slot, unpacked as the renderer uses them.
struct alignas(64) LaneEnvelope {
    float scale[kLaneSlots];
    float l0[kLaneSlots], l1[kLaneSlots], l2[kLaneSlots], l3[kLaneSlots], end[kLaneSlots];
    float e0[kLaneSlots], e1[kLaneSlots], e2[kLaneSlots], e3[kLaneSlots], span[kLaneSlots];
    float r0[kLaneSlots], r2[kLaneSlots], r3[kLaneSlots], r4[kLaneSlots];
    int32_t noRelease[kLaneSlots];   // -1 where the release time is 0
    float peakLevel[kLaneSlots];     // largest |level| of the five stages
};

// The constants of the note each slot plays, computed once per note (and
// again when the sample period changes). key* record what they came from.
struct alignas(64) VoiceLaneCache {
    LaneEnvelope envelope[2];        // 0 amplitude, 1 modulation
    float period[kLaneSlots];
    const void* keySource[kLaneSlots];
    uint32_t keyPeriod[kLaneSlots];
    int8_t keyNote[kLaneSlots];
    uint8_t valid[kLaneSlots];
};

// Working memory of a slice, kept with the engine rather than on the audio
// thread's stack: the voices' contributions, mix[frame * kLaneSlots + slot],
// and the wave read positions of the group in flight.
struct alignas(64) LaneScratch {
    float mix[kLaneChunk * kLaneSlots];
    float positions[kLaneChunk * kLaneSlots];
};

// The lanes' job. Its slot state runs on from block to block: while the
// engine's voice records have not been written by anything but the renderer
// since it last left them (EngineState::lanesHoldVoices), a slice starts from
// what the previous one left here instead of reading every record again.
// Indexed by slot; only active slots are read.
struct alignas(64) LaneJob {
    // Each slot's state going in, carried from slice to slice.
    float phase[kLaneSlots];
    float carry[kLaneSlots];         // the exact-pitch phase's carry (Voice::phaseCarry)
    int32_t count[kLaneSlots];
    int32_t held[kLaneSlots];        // -1 held, 0 released
    int32_t active[kLaneSlots];      // -1 for a playable voice
    int32_t note[kLaneSlots];
    float from[2][kLaneSlots];       // levels a release starts from
    float depth[kLaneSlots];
    int32_t playing[kLaneSlots];     // the active slots in slot order
    int32_t players;
    int32_t quarters[4];             // active slots in 4q..4q+3

    // The slice's inputs.
    const VoiceLaneCache* constants;
    const float* waveTable;
    const float* modTable;
    const float* lfoFactor;
    const float* vibFactor;
    float* mix;                      // [frame * kLaneSlots + slot]
    float* positions;                // [frame * width + lane], kLaneChunk * kLaneSlots
    const float* noteIncrement;      // [128]
    float (*wrap)(float, int32_t);   // the general position wrap
    int32_t length;
    int32_t frames;
    float range;
    float bendFactor;
    float vibratoLow, vibratoHigh;   // bounds of the vibrato factor over the slice
    uint8_t exact;                   // exact pitch: the compensated phase of playVoice

    // Results.
    float phaseOut[kLaneSlots];
    float carryOut[kLaneSlots];
    float last[2][kLaneSlots];       // envelope levels of the last frame sounded
    int32_t sounded[kLaneSlots];     // frames sounded
    int32_t freed[kLaneSlots];       // -1 where the release ended in this slice
    int32_t fallback[kLaneSlots];    // -1 where the one-voice loop must play the slot
};

// The lane loops, one per instruction set, each in its own file compiled for
// it. width is 4, 8 or 16 lanes from slot base (16 only on the AVX-512 path,
// 8 from AVX2 up).
void runLanesSse2(LaneJob& job, int32_t base, int32_t width);
void runLanesAvx2(LaneJob& job, int32_t base, int32_t width);
void runLanesAvx512(LaneJob& job, int32_t base, int32_t width);

// The renderer's LFO and vibrato factors for n frames in lanes; they return
// how many leading frames they did.
int32_t modulationFactorsAvx2(const float* sine, int32_t length, const float* lfoAt, const float* vibAt,
                              int32_t n, float vibDepth, float wheel, float* lfoOut, float* vibOut);
int32_t modulationFactorsAvx512(const float* sine, int32_t length, const float* lfoAt, const float* vibAt,
                                int32_t n, float vibDepth, float wheel, float* lfoOut, float* vibOut);

struct EngineState;

// The range of the vibrato factor over a chunk.
struct VibratoBounds { float low, high; };

// Every playable voice over n <= kLaneChunk frames, in the lanes of the given
// path (not voicePathScalar), added to out[0..n) in slot order.
void mixVoicesInLanes(EngineState& e, VoicePath path, float* out, const float* lfoFactor,
                      const float* vibFactor, VibratoBounds vibBound, int32_t n, float bendFactor,
                      float range);
