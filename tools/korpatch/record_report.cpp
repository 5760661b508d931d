/*
 * Turns the bytes of a patch record into two verdicts and the sentences that explain them. The
 * header checks come first: recordProblems returns a set of bits, and each one tested here adds a
 * reason. A record of usable length is then copied into a PatchRecord, and its fields are compared
 * with the ranges of the parameter laws, which adds warnings. Warnings never change the verdicts,
 * so a loadable record can still carry several.
 */
#include "record_report.h"

#include <cmath>
#include <cstring>

#include "record_check.h"

namespace {

// Both limits are inclusive, so a value equal to lo or hi passes; NaN and the infinities are
// warned about. A text longer than 199 characters is cut.
void warnRange(RecordReport& report, const char* field, double v, double lo, double hi, const char* effect) {
    if (std::isfinite(v) && v >= lo && v <= hi) return;
    char text[200];
    std::snprintf(text, sizeof text, "%s is %g, outside %g..%g (%s)", field, v, lo, hi, effect);
    report.warnings.push_back(text);
}

// Outside the settings the parameter's law can produce.
void warnOutsideLaw(RecordReport& report, const char* field, double v, Conversion law, const char* effect) {
    warnRange(report, field, v, lawOf(law).settingMinimum(), lawOf(law).settingMaximum(), effect);
}

}  // namespace

RecordReport reportRecord(const uint8_t* bytes, int64_t length) {
    RecordReport report{false, false, {}, {}};
    const uint32_t problems = recordProblems(bytes, length);
    // Must stay ahead of the memcpy, which reads sizeof r bytes whatever the length is. Both
    // verdicts are still false here.
    if (problems & problemTooShort) {
        report.reasons.push_back("wrong length: " + std::to_string(length) + " bytes, a record has 436");
        return report;
    }
    PatchRecord r;
    // Copied rather than cast, as the incoming bytes need not be aligned for PatchRecord.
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
    // The same checks, told that the length is kRecordSize whatever the file has. A 500-byte file
    // whose recordSize says 500 can thus be loadable but not bankable.
    report.bankable = recordProblems(bytes, kRecordSize) == problemNone;
    if (!report.bankable && report.loadable) report.reasons.push_back("the bank scan loads 436 bytes only");

    // strnlen stops at the field's end, so equality means no NUL was found in it.
    if (strnlen(r.programName, kNameCapacity) == kNameCapacity)
        report.warnings.push_back("programName has no terminator (its last character is dropped)");
    if (strnlen(r.formName, kNameCapacity) == kNameCapacity)
        report.warnings.push_back("formName has no terminator (its last character is dropped)");
    warnOutsideLaw(report, "form", r.form, convForm, "not used: a loaded patch plays its own components");
    warnOutsideLaw(report, "alias", r.alias, convAlias, "loaded clamped");
    warnOutsideLaw(report, "mode", r.modMode, convModMode, "loaded clamped");
    warnOutsideLaw(report, "range", r.range, convRange, "loaded clamped");
    // An int8_t reaches from -128 to 127, so a record can store 120 although note-on clamps it to
    // 100.
    const struct {
        const char* name;
        int8_t v;
    } levels[] = {{"amp.sustain", r.ampSustainLevel}, {"amp.hold", r.ampHoldLevel},  {"mod.initial", r.modInitialLevel},
                  {"mod.sustain", r.modSustainLevel}, {"mod.hold", r.modHoldLevel},   {"mod.end", r.modEndLevel}};
    for (const auto& l : levels) warnOutsideLaw(report, l.name, l.v, convLevel, "clamped into -100..100 at note-on");
    const struct {
        const char* name;
        int32_t v;
        Conversion law;
    } times[] = {{"amp.attack", r.ampAttackMs, convTime2000},   {"amp.peak", r.ampPeakMs, convTime2000},
                 {"amp.decay", r.ampDecayMs, convTime2000},     {"amp.sustain-time", r.ampSustainMs, convTime5000},
                 {"amp.release", r.ampReleaseMs, convTime2000}, {"mod.attack", r.modAttackMs, convTime2000},
                 {"mod.peak", r.modPeakMs, convTime2000},       {"mod.decay", r.modDecayMs, convTime2000},
                 {"mod.sustain-time", r.modSustainMs, convTime5000}, {"mod.release", r.modReleaseMs, convTime2000}};
    // A time past its law but within 0..kMaxRecordTimeMs survives loading; one beyond that is
    // clamped. The text is picked for each time, but used only when the law is broken.
    for (const auto& t : times)
        warnOutsideLaw(report, t.name, t.v, t.law,
                       t.v < 0 || t.v > kMaxRecordTimeMs ? "loaded clamped" : "kept, beyond the slider");
    warnOutsideLaw(report, "hpf", r.hpfCutoff, convHighPass, "loaded clamped");
    warnOutsideLaw(report, "lpf", r.lpfCutoff, convLowPass, "loaded clamped");
    warnOutsideLaw(report, "chorus.rate", r.chorusRate, convChorusRate, "loaded clamped");
    warnOutsideLaw(report, "chorus.depth", r.chorusDepth, convChorusDepth, "loaded clamped");
    for (int c = 0; c < 4; ++c) {
        const FormComponent& fc = r.components[c];
        const std::string name = std::string("component ") + static_cast<char>('A' + c);
        if (fc.kind < 0 || fc.kind > 5)
            report.warnings.push_back(name + " has kind " + std::to_string(fc.kind) + ", which draws nothing");
        // The temporary string lives until the call returns, and warnRange copies the name into
        // its own text.
        warnOutsideLaw(report, (name + " volume").c_str(), fc.volume, convVolume, "drawn as it stands");
        for (int i = 0; i < 7; ++i)
            if (!std::isfinite(fc.shape[i]))
                report.warnings.push_back(name + " shape[" + std::to_string(i) + "] is not a finite number");
    }
    return report;
}
