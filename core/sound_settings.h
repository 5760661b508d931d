#pragma once
#include "engine_state.h"
#include "patch_record.h"

// The default sound, once: what set-up plays before any patch is loaded, the
// record the patch tool starts a text patch from, and the tests' records.
// Its names are empty (set-up gives the form's name), its components zero
// (set-up takes form preset 0's); the header is that of a record the
// instrument writes.
constexpr PatchRecord makeDefaultSound() {
    PatchRecord r{};
    const char magic[7] = {'k', 'o', 'r', '0', '4', '1', 0};
    for (int i = 0; i < 7; ++i) r.magic[i] = magic[i];
    r.recordSize = kRecordSize;
    r.recordSizeCheck = ~kRecordSize;
    r.form = 0;
    r.alias = 100;
    r.modMode = 1;
    r.range = 0.0f;
    r.ampSustainLevel = 50;
    r.ampHoldLevel = 30;
    r.ampAttackMs = 20;
    r.ampPeakMs = 10;
    r.ampDecayMs = 10;
    r.ampSustainMs = 500;
    r.ampReleaseMs = 100;
    r.modInitialLevel = 0;
    r.modSustainLevel = 5;
    r.modHoldLevel = 10;
    r.modEndLevel = 0;
    r.modAttackMs = 0;
    r.modPeakMs = 10;
    r.modDecayMs = 10;
    r.modSustainMs = 800;
    r.modReleaseMs = 10;
    r.hpfCutoff = 10.0f;
    r.lpfCutoff = 20000.0f;
    r.chorusRate = 6.9f;
    r.chorusDepth = 0.0f;
    return r;
}
inline constexpr PatchRecord kDefaultSound = makeDefaultSound();

// The settings a record carries that the engine keeps in records of its own
// (the envelopes, the filters, the chorus), as pairs of the record's field and
// the engine's: visit(recordField, engineField) for each. Capturing a patch
// copies the engine's side into the record, loading one the other way; the
// names, form, alias, mode, range and components live in the edit buffer.
template <typename Record, typename Engine, typename Visit>
void visitSettingPairs(Record& p, Engine& e, Visit&& visit) {
    visit(p.ampSustainLevel, e.ampEnvelope.sustainLevel);
    visit(p.ampHoldLevel, e.ampEnvelope.holdLevel);
    visit(p.ampAttackMs, e.ampEnvelope.attackTime);
    visit(p.ampPeakMs, e.ampEnvelope.peakTime);
    visit(p.ampDecayMs, e.ampEnvelope.decayTime);
    visit(p.ampSustainMs, e.ampEnvelope.sustainTime);
    visit(p.ampReleaseMs, e.ampEnvelope.releaseTime);
    visit(p.modInitialLevel, e.modEnvelope.initialLevel);
    visit(p.modSustainLevel, e.modEnvelope.sustainLevel);
    visit(p.modHoldLevel, e.modEnvelope.holdLevel);
    visit(p.modEndLevel, e.modEnvelope.endLevel);
    visit(p.modAttackMs, e.modEnvelope.attackTime);
    visit(p.modPeakMs, e.modEnvelope.peakTime);
    visit(p.modDecayMs, e.modEnvelope.decayTime);
    visit(p.modSustainMs, e.modEnvelope.sustainTime);
    visit(p.modReleaseMs, e.modEnvelope.releaseTime);
    visit(p.hpfCutoff, e.hpf.cutoff);
    visit(p.lpfCutoff, e.lpf.cutoff);
    visit(p.chorusRate, e.chorus.chorusRate);
    visit(p.chorusDepth, e.chorus.chorusDepth);
}

// The engine's settings from a record, and the record's fields from the engine.
inline void loadSettings(EngineState& e, const PatchRecord& p) {
    visitSettingPairs(p, e, [](const auto& record, auto& setting) { setting = record; });
}
inline void captureSettings(PatchRecord& p, const EngineState& e) {
    visitSettingPairs(p, e, [](auto& record, const auto& setting) { record = setting; });
}
