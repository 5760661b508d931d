#pragma once
#include <cstdint>
#include "parameter_table.h"
#include "patch_record.h"

// Why a record would be refused. Several can hold at once.
enum RecordProblem : uint32_t {
    problemNone = 0,
    problemTooShort = 1u << 0,        // fewer than 436 bytes
    problemLengthMismatch = 1u << 1,  // the byte count differs from recordSize
    problemZeroWord = 1u << 2,        // the first word is not 0
    problemSizeCheck = 1u << 3,       // recordSize is not the complement of recordSizeCheck
    problemMagic = 1u << 4,           // the six characters at offset 4 are not the effect name
};

// The header tests that every record passes before a byte of it is used:
// zero word, size and complement, magic.
uint32_t headerProblems(const PatchRecord& record);

// Everything loadPatch tests for a record of `length` bytes: at least 436
// bytes, a length equal to recordSize and a sound header. Reads nothing
// beyond `length`.
uint32_t recordProblems(const uint8_t* bytes, int64_t length);

// One short sentence for each problem bit, for tools.
const char* describeProblem(RecordProblem problem);

// The bounds of a record's envelope times and levels; the levels as the
// envelopes read them, down to -100 though the parameters give 0..100. The
// other settings are brought into what their parameters can produce (each
// law's clampSetting); records written by the instrument always lie within
// both.
constexpr int32_t kMaxRecordTimeMs = 500000;   // four stages in microseconds still fit an int32
constexpr int32_t kMaxRecordLevel = 100;        // envelope levels, percent either way

// Brings the settings into their limits (a NaN takes the lower one) and
// terminates the two names at their 32nd byte.
void bringIntoRange(PatchRecord& record);
