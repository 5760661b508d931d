/*
 * Judges whether a run of bytes is an acceptable patch record and, as a separate step, forces a
 * record's settings into range. recordProblems rules out null and short input, copies the record,
 * and adds its own length test to the bits headerProblems collects; 0 means accepted.
 * bringIntoRange reports nothing and rewrites the record in place.
 */
#include "record_check.h"

#include <cstring>
#include <initializer_list>

#include "parameter_table.h"
#include "numeric.h"

uint32_t headerProblems(const PatchRecord& record) {
    uint32_t problems = problemNone;
    if (record.zeroWord != 0) problems |= problemZeroWord;
    // For 436 (0x1B4) the check field must hold 0xFFFFFE4B. Two zero fields fail, since ~0 is not
    // 0.
    if (record.recordSize != ~record.recordSizeCheck) problems |= problemSizeCheck;
    // Only the six characters count; the NUL after them is not examined.
    if (std::memcmp(record.magic, kEffectName, 6) != 0) problems |= problemMagic;
    return problems;
}

uint32_t recordProblems(const uint8_t* bytes, int64_t length) {
    if (!bytes || length < kRecordSize) return problemTooShort;
    PatchRecord record;
    std::memcpy(&record, bytes, sizeof record);   // the caller's bytes need not be aligned
    uint32_t problems = headerProblems(record);
    // 500 bytes whose field says 436 are refused, even with a sound header.
    if (length != record.recordSize) problems |= problemLengthMismatch;
    return problems;
}

// Takes a single bit: a combined mask such as 1 | 4 matches no case and gives "unknown problem".
const char* describeProblem(RecordProblem problem) {
    switch (problem) {
    case problemNone: return "no problem";
    case problemTooShort: return "shorter than 436 bytes";
    case problemLengthMismatch: return "byte count differs from the recordSize field";
    case problemZeroWord: return "first word is not zero";
    case problemSizeCheck: return "recordSize is not the complement of recordSizeCheck";
    case problemMagic: return "magic is not \"kor041\"";
    }
    return "unknown problem";
}

namespace {

void clampTime(int32_t& t) { t = clampInt(t, 0, kMaxRecordTimeMs); }

}  // namespace

void bringIntoRange(PatchRecord& r) {
    r.programName[kNameCapacity - 1] = 0;
    r.formName[kNameCapacity - 1] = 0;
    r.modMode = static_cast<int8_t>(clampInt(r.modMode, 1, 3));
    r.alias = static_cast<int8_t>(clampInt(r.alias, 0, kMaxAlias));
    r.range = clampFloat(r.range, 0.0f, kMaxRange, 0.0f);
    for (int32_t* t : {&r.ampAttackMs, &r.ampPeakMs, &r.ampDecayMs, &r.ampSustainMs, &r.ampReleaseMs,
                       &r.modAttackMs, &r.modPeakMs, &r.modDecayMs, &r.modSustainMs, &r.modReleaseMs})
        clampTime(*t);
    r.hpfCutoff = clampFloat(r.hpfCutoff, kMinHighPass, kMaxHighPass, kMinHighPass);
    r.lpfCutoff = clampFloat(r.lpfCutoff, kMinLowPass, kMaxLowPass, kMinLowPass);
    r.chorusRate = clampFloat(r.chorusRate, kMinChorusRate, kMaxChorusRate, kMinChorusRate);
    r.chorusDepth = clampFloat(r.chorusDepth, 0.0f, kMaxChorusDepth, 0.0f);
}
