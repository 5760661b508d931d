#pragma once
#include <cstdint>
#include "patch_record.h"

constexpr int32_t kMaxScannedPatches = kProgramSlots - 1;   // slot 0 is the user program

// Fills bank slots 1, 2, ... from the "*.bin" files of the preset folder
// beside the module, taken in byte order of their names so every machine
// numbers the programs alike. A file is taken only when its first 436
// bytes form a record that program selection will load; directories,
// unreadable, short and invalid files take no slot. Stops after 127 files.
// Returns the number of slots filled.
int32_t scanProgramBank(const char* modulePath, ProgramBank& bank);
