#pragma once
#include "synth_core.h"

// Copies at most maxChars characters of source into a host's text buffer and
// terminates the result; a missing source gives the empty text. Stops at
// maxChars even where source has no terminator within them.
inline void copyHostText(char* dest, const char* source, int maxChars) {
    int n = 0;
    if (source)
        while (n < maxChars && source[n] != 0) {
            dest[n] = source[n];
            ++n;
        }
    dest[n] = 0;
}

// Entry of the core's name table: identity strings, then a name and a label
// per parameter; null where the table or the entry is missing.
inline const char* nameEntry(const SynthCore& core, int entry) {
    if (!core.nameTable || entry < 0 || entry >= kNameTableEntries) return nullptr;
    return core.nameTable[entry];
}
