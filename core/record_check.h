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

// Limits an accepted record's settings are brought into before they reach
// the engine: the values the parameters can produce (the conversion laws of
// the parameter table), and for the times a bound of their own. Records
// written by the instrument always lie within them.
constexpr float kMaxRange = conversionLaws[convRange].settingMaximum();
constexpr int32_t kMaxRecordTimeMs = 500000;   // four stages in microseconds still fit an int32
constexpr float kMinHighPass = conversionLaws[convHighPass].minimum;
constexpr float kMaxHighPass = conversionLaws[convHighPass].maximum;
constexpr float kMinLowPass = conversionLaws[convLowPass].minimum;
constexpr float kMaxLowPass = conversionLaws[convLowPass].maximum;
constexpr float kMinChorusRate = conversionLaws[convChorusRate].minimum;
constexpr float kMaxChorusRate = conversionLaws[convChorusRate].maximum;
constexpr float kMaxChorusDepth = conversionLaws[convChorusDepth].settingMaximum();
constexpr int8_t kMaxAlias = static_cast<int8_t>(conversionLaws[convAlias].maximum);
static_assert(kMaxRange == 0.5f && kMaxChorusDepth == 2.0f && kMaxChorusRate == 19.9f + 0.01f, "exact limits");

// Brings modMode into 1..3 and the other settings into the limits above
// (a NaN takes the lower limit, the range and depth 0), and terminates the
// two names at their 32nd byte.
void bringIntoRange(PatchRecord& record);
