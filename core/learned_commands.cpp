// The editor's learning commands and the host state's view of the learned
// controllers. Writers hold each other off with the writers' lock; the audio
// thread reads the map as it stands and never waits for them.
#include "synth_core.h"

bool SynthCore::learnController(int32_t parameter) {
    if (!learnedRequests) return false;
    WriterLock writers(handshake);
    return learning.arm(parameter);
}

bool SynthCore::forgetController(int32_t parameter) {
    WriterLock writers(handshake);
    const bool learned = learning.controllerOf(parameter) >= 0 || learning.armed.load() == parameter;
    learning.forget(parameter);
    return learned;
}

void SynthCore::captureLearned(LearnedControllers& map) const { learning.capture(map); }

void SynthCore::restoreLearned(const LearnedControllers& map) {
    WriterLock writers(handshake);
    learning.restore(map);
}
