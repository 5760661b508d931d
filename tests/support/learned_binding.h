#pragma once
// A controller bound as the audio thread binds a learned one, for tests
// that need an instance with learned controllers without playing MIDI.
#include <cstdint>

#include "synth_core.h"

inline void bindController(SynthCore& core, int controller, int parameter) {
    LearnedControllers map;
    core.captureLearned(map);
    map.parameterOf[controller] = uint8_t(parameter);
    core.restoreLearned(map);
}
