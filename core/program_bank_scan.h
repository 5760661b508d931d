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

// The factory programs of one module's preset folder. They are read-only
// once scanned and the same for every instance of the module, so the first
// instance scans the folder and every later one shares what it found while
// any of them is open; the last to let go frees it, and the next instance
// scans again. Slot 0 of the bank is unused: each instance keeps its own
// user program.
struct FactoryPrograms {
    FactoryPrograms* next;   // the shared list, under its guard
    char* modulePath;
    int32_t users;
    int32_t count;           // slots filled from 1 on
    ProgramBank bank;
};

// The shared programs for the module at `modulePath` (null scans nothing),
// scanned when no instance holds them yet; null only when they cannot be
// allocated. Set-up and tear-down only: they may wait for another
// instance's scan.
const FactoryPrograms* holdFactoryPrograms(const char* modulePath);
void letGoFactoryPrograms(const FactoryPrograms* programs);
