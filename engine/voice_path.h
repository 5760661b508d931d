#pragma once
#include <cstdint>

// Which voice loop renders: the one-voice loop alone, or voices side by side
// in the lanes of one instruction set. The chorus and the output chain take
// the same choice for their own lanes. Best picks the widest the processor
// has; a path the processor lacks falls back to the next narrower one.
//
// Declarations only: the instruction-set files see this header too.
enum VoicePath : uint8_t {
    voicePathBest = 0,
    voicePathScalar = 1,
    voicePathSse2 = 2,
    voicePathAvx2 = 3,
    voicePathAvx512 = 4
};

// The path a request resolves to on this processor.
VoicePath resolveVoicePath(uint8_t requested);
// Widest path this processor has.
VoicePath bestVoicePath();
const char* voicePathName(VoicePath path);
