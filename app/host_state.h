#pragma once
// The sound as the application keeps it between sessions: exactly the bytes
// a plug-in host saves of an instance and hands back, so a sound moves
// between the application and a plug-in unchanged. Whatever the plug-ins'
// state comes to hold, these two are the only places that read or write it.
#include <cstdint>
#include <vector>

#include "synth_core.h"

std::vector<uint8_t> captureHostState(SynthCore& core);
// False, with nothing changed, for bytes the core refuses.
bool restoreHostState(SynthCore& core, const uint8_t* bytes, size_t length);
