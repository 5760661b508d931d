// Short host blocks: the voices render a run of frames ahead and hand it out
// block by block, so the set-up a slice costs is paid once a run rather than
// once a block. The voices give the same samples however their frames are
// sliced, so a run changes no sample; what could change the frames not yet
// handed out (a note, a bend, a new table) first brings the voices back to
// the frame the output has reached.
#include <cstring>
#include "engine_state.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a run moves on, paired with where VoicesAhead keeps it at the run's
// start: copy(live, kept) for each, one list for keeping and for going back.
// A voice without its level buffers keeps 0 and gets nothing back.
template <typename Copy>
void eachMovingPart(EngineState& e, Copy copy) {
    VoicesAhead& a = e.ahead;
    for (int32_t s = 0; s < kVoices; ++s) {
        Voice& v = e.voices[s];
        VoicesAhead::VoiceAtStart& k = a.voices[s];
        copy(v.phase, k.phase);
        copy(v.sampleCount, k.sampleCount);
        copy(v.keyScale, k.keyScale);
        copy(v.state, k.state);
        copy(v.note, k.note);
        copy(v.velocity, k.velocity);
        copy(v.releaseVelocity, k.releaseVelocity);
        for (int32_t i = 0; i < 2; ++i) {
            float noLevel = 0.0f, noReleaseLevel = 0.0f;
            copy(v.levels ? v.levels[i] : noLevel, k.levels[i]);
            copy(v.releaseLevels ? v.releaseLevels[i] : noReleaseLevel, k.releaseLevels[i]);
        }
    }
    copy(e.lfoPhase, a.lfoPhase);
    copy(e.vibratoPhase, a.vibratoPhase);
}

void keepStart(EngineState& e) {
    eachMovingPart(e, [](const auto& live, auto& kept) { kept = live; });
}

void returnToStart(EngineState& e) {
    eachMovingPart(e, [](auto& live, const auto& kept) { live = kept; });
    e.lanesHoldVoices = 0;
}

// Ends the run under way: the voices go back to where it began and render
// again, without output, the frames already handed out. A run handed out
// whole leaves them where they are.
void endRun(EngineState& e) {
    VoicesAhead& a = e.ahead;
    const int32_t frames = a.frames, taken = a.taken;
    a.frames = 0;
    a.taken = 0;
    if (frames == 0 || taken == frames) return;
    returnToStart(e);
    const bool tablesReady = e.tableLength > 0 && e.waveTable != nullptr && e.modTable != nullptr &&
                             e.sineTable != nullptr;
    if (taken == 0 || !tablesReady) return;
    float discard[kAheadFrames];
    for (int32_t f = 0; f < taken; ++f) discard[f] = 0.0f;
    e.mixVoiceSum(discard, taken, a.bendFactor, a.modWheel, a.range);
}

}  // namespace

void EngineState::settleVoices() {
    endRun(*this);
    ahead.quietFrames = 0;
    lanesHoldVoices = 0;   // the caller may write the records next
}

void EngineState::takeVoiceSum(float* out, int32_t n, float bendFactor, float modWheel) {
    VoicesAhead& a = ahead;
    if (a.frames > 0) {
        const bool same = sameBits(a.bendFactor, bendFactor) && sameBits(a.modWheel, modWheel) &&
                          sameBits(a.range, editBuffer.range) && a.tableLength == tableLength &&
                          a.path == voicePath;
        if (same) {
            const int32_t left = a.frames - a.taken;
            const int32_t served = n < left ? n : left;
            for (int32_t f = 0; f < served; ++f) out[f] = a.sum[a.taken + f];
            a.taken += served;
            a.quietFrames = a.quietFrames < kAheadFrames ? a.quietFrames + served : kAheadFrames;
            if (served == n) return;
            out += served;
            n -= served;
            a.frames = 0;   // handed out whole: the voices stand where the output is
            a.taken = 0;
        } else {
            // A bend, the wheel or the range moved: as a change from outside,
            // no run until the sound has kept still for a run's length.
            endRun(*this);
            a.quietFrames = 0;
        }
    }
    a.quietFrames = a.quietFrames < kAheadFrames ? a.quietFrames + n : kAheadFrames;
    if (n >= kAheadFrames || a.quietFrames < kAheadFrames) {
        mixVoiceSum(out, n, bendFactor, modWheel, editBuffer.range);
        return;
    }
    keepStart(*this);
    a.bendFactor = bendFactor;
    a.modWheel = modWheel;
    a.range = editBuffer.range;
    a.tableLength = tableLength;
    a.path = voicePath;
    for (int32_t f = 0; f < kAheadFrames; ++f) a.sum[f] = 0.0f;
    mixVoiceSum(a.sum, kAheadFrames, bendFactor, modWheel, a.range);
    a.frames = kAheadFrames;
    a.taken = n;
    for (int32_t f = 0; f < n; ++f) out[f] = a.sum[f];
}

bool EngineState::noteSoundsAtOutput(int32_t note) const {
    // No voice starts inside a run (a note-on settles first), so one free
    // where the run began is free all through it.
    const bool runUnderWay = ahead.frames > 0 && ahead.taken < ahead.frames;
    for (int32_t s = 0; s < kVoices; ++s) {
        const Voice& v = voices[s];
        const uint8_t state = runUnderWay ? ahead.voices[s].state : v.state;
        const int8_t playing = runUnderWay ? ahead.voices[s].note : v.note;
        if (state != voiceFree && playing == note) return true;
    }
    return false;
}
