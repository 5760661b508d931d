#pragma once
#include <cstdint>
#include <optional>
#include "engine_state.h"
#include "parameter_laws.h"
#include "sound_settings.h"

// The 29 host parameters. One list drives the index names, the names and
// labels the host sees, the conversion each value goes through, its display
// text and its default, so a row can never disagree with itself.
//
//   ROW(id, name, label, conversion, envelope, level field, time field,
//       default, full name, short name, group)
//
// id becomes the parameter's index name (ParameterIndex). The envelope
// columns name the EnvelopeSettings field a level or time row works on;
// other rows leave them empty. The default is read from the default sound
// (D(field) is kDefaultSound.field), in the setting's own units;
// the four volumes are those of form preset 0, whatever the form file gives
// it, and the column holds 0 for them. The names repeat ("Sustain" four times), as the
// host has always been told; the full name (at most 63 characters) and the
// short one (at most 7) tell every row apart for hosts that ask for
// parameter properties.
#define KOR_PARAMETER_ROWS(ROW)                                                                                                                                 \
    ROW(paramForm, "Form", "", convForm, none, none, none, D(form), "Form", "Form", groupForm)                                                                  \
    ROW(paramVolumeA, "Vol.A", "%", convVolume, none, none, none, 0, "Volume A", "Vol A", groupForm)                                                            \
    ROW(paramVolumeB, "Vol.B", "%", convVolume, none, none, none, 0, "Volume B", "Vol B", groupForm)                                                            \
    ROW(paramVolumeC, "Vol.C", "%", convVolume, none, none, none, 0, "Volume C", "Vol C", groupForm)                                                            \
    ROW(paramVolumeD, "Vol.D", "%", convVolume, none, none, none, 0, "Volume D", "Vol D", groupForm)                                                            \
    ROW(paramModMode, "Freq.", "", convModMode, none, none, none, D(modMode), "Mod Frequency Mode", "ModFreq", groupModulation)                                 \
    ROW(paramRange, "Range", "%", convRange, none, none, none, D(range), "Mod Range", "ModRng", groupModulation)                                                \
    ROW(paramAmpSustainLevel, "Sustain", "%", convLevel, ampEnvelope, sustainLevel, none, D(ampSustainLevel), "Amp Sustain Level", "ASusLvl", groupAmpEnvelope) \
    ROW(paramAmpHoldLevel, "Hold", "%", convLevel, ampEnvelope, holdLevel, none, D(ampHoldLevel), "Amp Hold Level", "AHldLvl", groupAmpEnvelope)                \
    ROW(paramAmpAttack, "Attack", "ms", convTime2000, ampEnvelope, none, attackTime, D(ampAttackMs), "Amp Attack Time", "AAtkTim", groupAmpEnvelope)            \
    ROW(paramAmpPeak, "Peak", "ms", convTime2000, ampEnvelope, none, peakTime, D(ampPeakMs), "Amp Peak Time", "APkTim", groupAmpEnvelope)                       \
    ROW(paramAmpDecay, "Decay", "ms", convTime2000, ampEnvelope, none, decayTime, D(ampDecayMs), "Amp Decay Time", "ADecTim", groupAmpEnvelope)                 \
    ROW(paramAmpSustainTime, "Sustain", "ms", convTime5000, ampEnvelope, none, sustainTime, D(ampSustainMs), "Amp Sustain Time", "ASusTim", groupAmpEnvelope)   \
    ROW(paramAmpRelease, "Release", "ms", convTime2000, ampEnvelope, none, releaseTime, D(ampReleaseMs), "Amp Release Time", "ARelTim", groupAmpEnvelope)       \
    ROW(paramModInitialLevel, "Initial", "%", convLevel, modEnvelope, initialLevel, none, D(modInitialLevel), "Mod Initial Level", "MIniLvl", groupModEnvelope) \
    ROW(paramModSustainLevel, "Sustain", "%", convLevel, modEnvelope, sustainLevel, none, D(modSustainLevel), "Mod Sustain Level", "MSusLvl", groupModEnvelope) \
    ROW(paramModHoldLevel, "Hold", "%", convLevel, modEnvelope, holdLevel, none, D(modHoldLevel), "Mod Hold Level", "MHldLvl", groupModEnvelope)                \
    ROW(paramModEndLevel, "End", "%", convLevel, modEnvelope, endLevel, none, D(modEndLevel), "Mod End Level", "MEndLvl", groupModEnvelope)                     \
    ROW(paramModAttack, "Attack", "ms", convTime2000, modEnvelope, none, attackTime, D(modAttackMs), "Mod Attack Time", "MAtkTim", groupModEnvelope)            \
    ROW(paramModPeak, "Peak", "ms", convTime2000, modEnvelope, none, peakTime, D(modPeakMs), "Mod Peak Time", "MPkTim", groupModEnvelope)                       \
    ROW(paramModDecay, "Decay", "ms", convTime2000, modEnvelope, none, decayTime, D(modDecayMs), "Mod Decay Time", "MDecTim", groupModEnvelope)                 \
    ROW(paramModSustainTime, "Sustain", "ms", convTime5000, modEnvelope, none, sustainTime, D(modSustainMs), "Mod Sustain Time", "MSusTim", groupModEnvelope)   \
    ROW(paramModRelease, "Release", "ms", convTime2000, modEnvelope, none, releaseTime, D(modReleaseMs), "Mod Release Time", "MRelTim", groupModEnvelope)       \
    ROW(paramHighPass, "HPF", "Hz", convHighPass, none, none, none, D(hpfCutoff), "High-Pass Cutoff", "HPF", groupFilters)                                      \
    ROW(paramLowPass, "LPF", "Hz", convLowPass, none, none, none, D(lpfCutoff), "Low-Pass Cutoff", "LPF", groupFilters)                                         \
    ROW(paramChorusRate, "Chorus", "Hz", convChorusRate, none, none, none, D(chorusRate), "Chorus Rate", "ChRate", groupChorus)                                 \
    ROW(paramChorusDepth, "Chorus", "%", convChorusDepth, none, none, none, D(chorusDepth), "Chorus Depth", "ChDepth", groupChorus)                             \
    ROW(paramAlias, "Alias", "%", convAlias, none, none, none, D(alias), "Alias Taper", "Alias", groupForm)                                                     \
    ROW(paramNames, "Names", "", convNone, none, none, none, 0, "Program Name", "Name", groupNone)

// The groups of the editor's panel, as hosts that sort parameters into
// categories show them.
enum ParameterGroup : uint8_t {
    groupNone,          // the program name, which has no setting
    groupForm,          // the form, the four component volumes and the alias taper
    groupModulation,
    groupAmpEnvelope,
    groupModEnvelope,
    groupFilters,
    groupChorus,
};
constexpr int kParameterGroups = 7;
extern const char* const parameterGroupNames[kParameterGroups];

// The parameters' indices by name: paramForm is 0, paramNames 28.
#define KOR_PARAMETER_ID(id, ...) id,
enum ParameterIndex : int32_t { KOR_PARAMETER_ROWS(KOR_PARAMETER_ID) kParameterCount };
#undef KOR_PARAMETER_ID
static_assert(kParameterCount == kParams, "one row per parameter");

struct ParameterRow {
    const char* name;
    const char* label;
    Conversion conversion;
    EnvelopeSettings EngineState::*envelope;
    int8_t EnvelopeSettings::*level;
    int32_t EnvelopeSettings::*time;
    float defaultValue;   // in the setting's units
    const char* fullName;
    const char* shortName;
    ParameterGroup group;

    // A parameter that picks one of a few settings: its first and last
    // setting number, one step apart; false for continuous parameters.
    bool choiceRange(int32_t& first, int32_t& last) const;
    const ConversionLaw& law() const { return lawOf(conversion); }
    // The normalised value for a text a user typed (see ConversionLaw); none
    // for text that is no value and for the program name, which has none.
    std::optional<float> normalisedFromText(const char* text) const;
};

extern const ParameterRow parameterTable[kParams];

// The setting of parameter `index` in a record (a whole one as its float);
// 0 for the program name and unknown indexes. storeRecordSetting writes one,
// converted to the field's type as the engine's own field converts it.
float parameterSetting(const PatchRecord& record, int32_t index);
void storeRecordSetting(PatchRecord& record, int32_t index, float setting);

// Identity strings reported to the host.
constexpr const char* kEffectName = "kor041";
constexpr const char* kVendorName = "kor";
constexpr const char* kProductName = "Velum K";
