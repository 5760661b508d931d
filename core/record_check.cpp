/*
 * Tests whether raw bytes form a record that can be loaded, and brings the settings of an accepted
 * one into range. The tests collect problem bits and change nothing; bringIntoRange edits in place
 * and refuses nothing, so it belongs after a clean result from recordProblems.
 */
#include "record_check.h"

#include <cstring>
#include <initializer_list>

#include "parameter_table.h"
#include "numeric.h"

uint32_t headerProblems(const PatchRecord& record) {
    uint32_t problems = problemNone;
    if (record.zeroWord != 0) problems |= problemZeroWord;
    // A size of 436 needs the check word ~436, so an all-zero header fails here although its zero
    // word passes.
    if (record.recordSize != ~record.recordSizeCheck) problems |= problemSizeCheck;
    // Only the six characters count; the NUL after them is not examined.
    if (std::memcmp(record.magic, kEffectName, 6) != 0) problems |= problemMagic;
    return problems;
}

uint32_t recordProblems(const uint8_t* bytes, int64_t length) {
    // Returned alone, since the copy below needs a full record's bytes.
    if (!bytes || length < kRecordSize) return problemTooShort;
    PatchRecord record;
    std::memcpy(&record, bytes, sizeof record);   // the caller's bytes need not be aligned
    uint32_t problems = headerProblems(record);
    // A 500-byte input passes only if its size field also says 500.
    if (length != record.recordSize) problems |= problemLengthMismatch;
    return problems;
}

const char* describeProblem(RecordProblem problem) {
    // Expects a single bit; a combination such as 4 | 16 matches no case and gets the fallback
    // text.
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

// Four stages at the limit make 4 x 500000 ms = 2000000000 microseconds, just below the int32
// maximum of 2147483647.
void clampTime(int32_t& t) { t = clampInt(t, 0, kMaxRecordTimeMs); }

}  // namespace

void bringIntoRange(PatchRecord& r) {
    // A name that fills all its bytes loses the last one to the terminator.
    r.programName[kNameCapacity - 1] = 0;
    r.formName[kNameCapacity - 1] = 0;
    r.modMode = static_cast<int8_t>(lawOf(convModMode).clampWholeSetting(r.modMode));
    r.alias = static_cast<int8_t>(lawOf(convAlias).clampWholeSetting(r.alias));
    r.range = lawOf(convRange).clampSetting(r.range);
    for (int32_t* t : {&r.ampAttackMs, &r.ampPeakMs, &r.ampDecayMs, &r.ampSustainMs, &r.ampReleaseMs,
                       &r.modAttackMs, &r.modPeakMs, &r.modDecayMs, &r.modSustainMs, &r.modReleaseMs})
        clampTime(*t);
    // Here, where a writer takes the record in: the settings are the
    // writers', and the audio thread only reads them.
    for (int8_t* level : {&r.ampSustainLevel, &r.ampHoldLevel, &r.modInitialLevel, &r.modSustainLevel,
                          &r.modHoldLevel, &r.modEndLevel})
        *level = static_cast<int8_t>(clampInt(*level, -kMaxRecordLevel, kMaxRecordLevel));
    r.hpfCutoff = lawOf(convHighPass).clampSetting(r.hpfCutoff);
    r.lpfCutoff = lawOf(convLowPass).clampSetting(r.lpfCutoff);
    r.chorusRate = lawOf(convChorusRate).clampSetting(r.chorusRate);
    r.chorusDepth = lawOf(convChorusDepth).clampSetting(r.chorusDepth);
}
