// Starting the free-running parts of the sound again between takes.
#include <cstring>

#include "engine_state.h"

// The LFO, the vibrato and the chorus sweep run on through silence, so
// without this a second playing of the same session would meet them at other
// phases and render other samples. Hosts play a varying number of silent
// blocks between the resume and the first note of a take, so the phases
// start from zero again at that note. Only in silence: a voice still
// sounding plays on exactly where it was.
bool EngineState::restartWhenSilent() {
    settleVoices();
    for (const Voice& v : voices)
        if (v.state != voiceFree) return false;
    lfoPhase = 0.0f;
    vibratoPhase = 0.0f;
    chorus.sweepPhase = 0.0f;
    phasesRestartAtNote = 1;
    // What the chorus and the filters still hold is the tail of sound from
    // before the pause; a fresh engine starts them empty too.
    chorus.writePos = 0;
    if (chorus.delayLine && chorus.delayCapacity > 0)
        std::memset(chorus.delayLine, 0, sizeof(float) * static_cast<size_t>(chorus.delayCapacity));
    hpf.clearState();
    lpf.clearState();
    return true;
}
