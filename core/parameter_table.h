#pragma once
#include <cstdint>
#include "engine_state.h"

// The 29 host parameters. One list drives the names and labels the host
// sees, the conversion each value goes through and its display text, so a
// row can never disagree with itself.
//
//   ROW(name, label, conversion, envelope, level field, time field,
//       full name, short name, group)
//
// The envelope columns name the EnvelopeSettings field a level or time row
// works on; other rows leave them empty. The names repeat ("Sustain" four
// times), as the host has always been told; the full name (at most 63
// characters) and the short one (at most 7) tell every row apart for hosts
// that ask for parameter properties.
#define KOR_PARAMETER_ROWS(ROW)                                                                                     \
    ROW("Form", "", convForm, none, none, none, "Form", "Form", groupForm)                                         \
    ROW("Vol.A", "%", convVolume, none, none, none, "Volume A", "Vol A", groupForm)                                \
    ROW("Vol.B", "%", convVolume, none, none, none, "Volume B", "Vol B", groupForm)                                \
    ROW("Vol.C", "%", convVolume, none, none, none, "Volume C", "Vol C", groupForm)                                \
    ROW("Vol.D", "%", convVolume, none, none, none, "Volume D", "Vol D", groupForm)                                \
    ROW("Freq.", "", convModMode, none, none, none, "Mod Frequency Mode", "ModFreq", groupModulation)              \
    ROW("Range", "%", convRange, none, none, none, "Mod Range", "ModRng", groupModulation)                        \
    ROW("Sustain", "%", convLevel, ampEnvelope, sustainLevel, none, "Amp Sustain Level", "ASusLvl", groupAmpEnvelope) \
    ROW("Hold", "%", convLevel, ampEnvelope, holdLevel, none, "Amp Hold Level", "AHldLvl", groupAmpEnvelope)       \
    ROW("Attack", "ms", convTime2000, ampEnvelope, none, attackTime, "Amp Attack Time", "AAtkTim", groupAmpEnvelope) \
    ROW("Peak", "ms", convTime2000, ampEnvelope, none, peakTime, "Amp Peak Time", "APkTim", groupAmpEnvelope)       \
    ROW("Decay", "ms", convTime2000, ampEnvelope, none, decayTime, "Amp Decay Time", "ADecTim", groupAmpEnvelope)   \
    ROW("Sustain", "ms", convTime5000, ampEnvelope, none, sustainTime, "Amp Sustain Time", "ASusTim", groupAmpEnvelope) \
    ROW("Release", "ms", convTime2000, ampEnvelope, none, releaseTime, "Amp Release Time", "ARelTim", groupAmpEnvelope) \
    ROW("Initial", "%", convLevel, modEnvelope, initialLevel, none, "Mod Initial Level", "MIniLvl", groupModEnvelope) \
    ROW("Sustain", "%", convLevel, modEnvelope, sustainLevel, none, "Mod Sustain Level", "MSusLvl", groupModEnvelope) \
    ROW("Hold", "%", convLevel, modEnvelope, holdLevel, none, "Mod Hold Level", "MHldLvl", groupModEnvelope)       \
    ROW("End", "%", convLevel, modEnvelope, endLevel, none, "Mod End Level", "MEndLvl", groupModEnvelope)          \
    ROW("Attack", "ms", convTime2000, modEnvelope, none, attackTime, "Mod Attack Time", "MAtkTim", groupModEnvelope) \
    ROW("Peak", "ms", convTime2000, modEnvelope, none, peakTime, "Mod Peak Time", "MPkTim", groupModEnvelope)       \
    ROW("Decay", "ms", convTime2000, modEnvelope, none, decayTime, "Mod Decay Time", "MDecTim", groupModEnvelope)   \
    ROW("Sustain", "ms", convTime5000, modEnvelope, none, sustainTime, "Mod Sustain Time", "MSusTim", groupModEnvelope) \
    ROW("Release", "ms", convTime2000, modEnvelope, none, releaseTime, "Mod Release Time", "MRelTim", groupModEnvelope) \
    ROW("HPF", "Hz", convHighPass, none, none, none, "High-Pass Cutoff", "HPF", groupFilters)                      \
    ROW("LPF", "Hz", convLowPass, none, none, none, "Low-Pass Cutoff", "LPF", groupFilters)                        \
    ROW("Chorus", "Hz", convChorusRate, none, none, none, "Chorus Rate", "ChRate", groupChorus)                    \
    ROW("Chorus", "%", convChorusDepth, none, none, none, "Chorus Depth", "ChDepth", groupChorus)                  \
    ROW("Alias", "%", convAlias, none, none, none, "Alias Taper", "Alias", groupForm)                              \
    ROW("Names", "", convNone, none, none, none, "Program Name", "Name", groupNone)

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

// How a normalised value becomes a setting and back.
enum Conversion : uint8_t {
    convNone,        // no setting behind it
    convForm,        // form preset 0..63
    convVolume,      // component volume -1..1
    convModMode,     // modulation mode 1..3
    convRange,       // modulation range 0..0.5
    convLevel,       // envelope level, percent
    convTime2000,    // envelope time, 0..2000 ms on a square law
    convTime5000,    // envelope sustain time, 0..5000 ms on a square law
    convHighPass,    // high-pass cut-off, 10..1000 Hz
    convLowPass,     // low-pass cut-off, 100..20000 Hz
    convChorusRate,  // chorus sweep, 0.01..19.91 Hz
    convChorusDepth, // chorus depth, 0..2
    convAlias,       // end taper, percent
};

struct ParameterRow {
    const char* name;
    const char* label;
    Conversion conversion;
    EnvelopeSettings EngineState::*envelope;
    int8_t EnvelopeSettings::*level;
    int32_t EnvelopeSettings::*time;
    const char* fullName;
    const char* shortName;
    ParameterGroup group;

    // A parameter that picks one of a few settings: its first and last
    // setting number, one step apart; false for continuous parameters.
    bool choiceRange(int32_t& first, int32_t& last) const;
};

extern const ParameterRow parameterTable[29];

// Identity strings reported to the host.
constexpr const char* kEffectName = "kor041";
constexpr const char* kVendorName = "kor";
constexpr const char* kProductName = "Velum K";
