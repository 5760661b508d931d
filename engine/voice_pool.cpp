#include <cstdint>
#include "engine_state.h"

namespace {

// A slot plays a note only while it is held or releasing: a free slot keeps
// note 0 as a placeholder, which must not stop note 0 from taking it.
bool playsNote(const Voice& v, int32_t n) {
    return v.state != voiceFree && v.note == n;
}

bool hasBuffers(const Voice& v) {
    return v.envelopes != nullptr && v.levels != nullptr && v.releaseLevels != nullptr &&
           v.envelopeCount >= 2;
}

void release(Voice& v, int32_t releaseVelocity) {
    v.state = voiceReleased;
    v.releaseVelocity = static_cast<uint8_t>(releaseVelocity);
    v.sampleCount = 0;
}

float keyScaleFor(int32_t n) {
    return n > 64 ? 1.0f - static_cast<float>(n - 64) * 0.0109375f : 1.0f;
}

}  // namespace

int32_t EngineState::noteEvent(int32_t status, int32_t data1, int32_t data2) {
    // MIDI data bytes carry seven bits; whatever a host puts above them must
    // not reach the 128-entry note tables.
    const int32_t n = data1 & 0x7F;
    const int32_t value = data2 & 0x7F;

    const bool changesVoices = status == 0x80 || status == 0x90 || (status == 0xB0 && (n == 76 || n == 77));
    if (changesVoices) settleVoices();

    if (status == 0x90 && value > 0 && silentNote[n] == 0) {
        // The first note after a resume in silence: the silent blocks in
        // between have moved the phases on (restartWhenSilent). Nothing
        // sounds yet, and the chorus and filters hold only silence.
        if (phasesRestartAtNote) {
            lfoPhase = 0.0f;
            vibratoPhase = 0.0f;
            chorus.sweepPhase = 0.0f;
            phasesRestartAtNote = 0;
        }
        for (Voice& v : voices) {
            if (playsNote(v, n)) {
                if (v.state == voiceHeld) release(v, value);
                continue;
            }
            if (v.state != voiceFree || !hasBuffers(v)) continue;
            v.phase = 0.0f;
            v.phaseCarry = 0.0f;
            v.keyScale = keyScaleFor(n);
            v.note = static_cast<int8_t>(n);   // envelopes key-follow from the new note
            v.startEnvelope(ampEnvelope, 0);
            v.startEnvelope(modEnvelope, 1);
            laneCache.valid[&v - voices] = 0;   // a new note: new constants
            v.state = voiceHeld;
            v.velocity = static_cast<uint8_t>(value);
            v.sampleCount = 0;
            break;
        }
        return 0;
    }
    if (status == 0x80 || status == 0x90) {
        for (Voice& v : voices)
            if (v.state == voiceHeld && v.note == n) release(v, value);
        return 0;
    }
    if (status == 0xB0) {
        if (n == 76) vibratoRate = static_cast<float>(value) * 0.023622047f;
        if (n == 77) vibratoDepth = static_cast<float>(value) * 0.003937008f;
    }
    return 0;
}
