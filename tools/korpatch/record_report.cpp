/*
 * Judges a patch file's bytes and gathers the verdicts, the reasons for a refusal and warnings
 * about single fields in one report. Both verdicts come from recordProblems, so they follow its
 * rules; the warnings never change them. A file that is too short ends the report early, while
 * other header problems still let the field checks run.
 */
#include "record_report.h"

#include <cmath>
#include <cstring>

#include "record_check.h"

namespace {

void warnRange(RecordReport& report, const char* field, double v, double lo, double hi, const char* effect) {
    // Both bounds are inclusive. NaN and the infinities fail this test and so end up in a warning.
    if (std::isfinite(v) && v >= lo && v <= hi) return;
    char text[200];
    // %g keeps six significant digits, so 1234567 shows as 1.23457e+06; a text too long for the
    // buffer is cut, still terminated.
    std::snprintf(text, sizeof text, "%s is %g, outside %g..%g (%s)", field, v, lo, hi, effect);
    report.warnings.push_back(text);
}

}  // namespace

RecordReport reportRecord(const uint8_t* bytes, int64_t length) {
    RecordReport report{false, false, {}, {}};
    // A bit mask: several header problems can be set at once, and each adds its own reason.
    const uint32_t problems = recordProblems(bytes, length);
    if (problems & problemTooShort) {
        report.reasons.push_back("wrong length: " + std::to_string(length) + " bytes, a record has 436");
        // Leaving here keeps the memcpy below from reading past the end of a short buffer.
        return report;
    }
    PatchRecord r;
    // Copied rather than cast, because bytes need not be aligned for a PatchRecord.
    std::memcpy(&r, bytes, sizeof r);
    if (problems & problemZeroWord) report.reasons.push_back("the first word is " + std::to_string(r.zeroWord) + ", not 0");
    if (problems & problemSizeCheck)
        report.reasons.push_back("size/complement mismatch: recordSize " + std::to_string(r.recordSize) +
                                 ", recordSizeCheck " + std::to_string(r.recordSizeCheck) + " (expected " +
                                 std::to_string(~r.recordSize) + ")");
    if (problems & problemMagic) report.reasons.push_back("wrong magic: the six bytes at offset 4 are not \"kor041\"");
    if (problems & problemLengthMismatch)
        report.reasons.push_back("wrong length: the file has " + std::to_string(length) + " bytes, recordSize says " +
                                 std::to_string(r.recordSize));
    report.loadable = problems == problemNone;
    // Asked again as if the file ended after one record. A 500-byte file whose recordSize says 500
    // can be loadable without being bankable.
    report.bankable = recordProblems(bytes, kRecordSize) == problemNone;
    // Added only for a loadable file, so reasons can be non-empty although loadable is true.
    if (!report.bankable && report.loadable) report.reasons.push_back("the bank scan loads 436 bytes only");

    // strnlen stops at the capacity, so an unterminated name is noticed without reading into the
    // next field.
    if (strnlen(r.programName, kNameCapacity) == kNameCapacity)
        report.warnings.push_back("programName has no terminator (its last character is dropped)");
    if (strnlen(r.formName, kNameCapacity) == kNameCapacity)
        report.warnings.push_back("formName has no terminator (its last character is dropped)");
    warnRange(report, "form", r.form, 0, 63, "not used: a loaded patch plays its own components");
    warnRange(report, "alias", r.alias, 0, kMaxAlias, "loaded clamped");
    warnRange(report, "mode", r.modMode, 1, 3, "loaded clamped");
    warnRange(report, "range", r.range, 0, kMaxRange, "loaded clamped");
    const struct {
        const char* name;
        int8_t v;
    } levels[] = {{"amp.sustain", r.ampSustainLevel}, {"amp.hold", r.ampHoldLevel},  {"mod.initial", r.modInitialLevel},
                  {"mod.sustain", r.modSustainLevel}, {"mod.hold", r.modHoldLevel},   {"mod.end", r.modEndLevel}};
    for (const auto& l : levels) warnRange(report, l.name, l.v, 0, 100, "clamped into -100..100 at note-on");
    const struct {
        const char* name;
        int32_t v;
        int32_t max;
    } times[] = {{"amp.attack", r.ampAttackMs, 2000},   {"amp.peak", r.ampPeakMs, 2000},
                 {"amp.decay", r.ampDecayMs, 2000},     {"amp.sustain-time", r.ampSustainMs, 5000},
                 {"amp.release", r.ampReleaseMs, 2000}, {"mod.attack", r.modAttackMs, 2000},
                 {"mod.peak", r.modPeakMs, 2000},       {"mod.decay", r.modDecayMs, 2000},
                 {"mod.sustain-time", r.modSustainMs, 5000}, {"mod.release", r.modReleaseMs, 2000}};
    // t.max is the slider's end, kMaxRecordTimeMs the loader's limit. An amp.attack of -1 is
    // reported as clamped; a value above 2000 but within kMaxRecordTimeMs is reported as kept.
    for (const auto& t : times)
        warnRange(report, t.name, t.v, 0, t.max,
                  t.v < 0 || t.v > kMaxRecordTimeMs ? "loaded clamped" : "kept, beyond the slider");
    warnRange(report, "hpf", r.hpfCutoff, kMinHighPass, kMaxHighPass, "loaded clamped");
    warnRange(report, "lpf", r.lpfCutoff, kMinLowPass, kMaxLowPass, "loaded clamped");
    warnRange(report, "chorus.rate", r.chorusRate, kMinChorusRate, kMaxChorusRate, "loaded clamped");
    warnRange(report, "chorus.depth", r.chorusDepth, 0, kMaxChorusDepth, "loaded clamped");
    for (int c = 0; c < 4; ++c) {
        const FormComponent& fc = r.components[c];
        const std::string name = std::string("component ") + static_cast<char>('A' + c);
        if (fc.kind < 0 || fc.kind > 5)
            report.warnings.push_back(name + " has kind " + std::to_string(fc.kind) + ", which draws nothing");
        // The temporary string lives until the call returns, and warnRange copies the text, so
        // c_str() is valid long enough.
        warnRange(report, (name + " volume").c_str(), fc.volume, -1, 1, "drawn as it stands");
        // Shape values have no range to compare with; only NaN and the infinities are reported.
        for (int i = 0; i < 7; ++i)
            if (!std::isfinite(fc.shape[i]))
                report.warnings.push_back(name + " shape[" + std::to_string(i) + "] is not a finite number");
    }
    return report;
}
