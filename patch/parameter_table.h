#pragma once
#include <cstdint>
#include "engine/engine_state.h"

// The 29 host parameters. One list drives the names and labels the host
// sees, the conversion each value goes through and its display text, so a
// row can never disagree with itself.
//
//   ROW(name, label, conversion, envelope, level field, time field)
//
// The envelope columns name the EnvelopeSettings field a level or time row
// works on; other rows leave them empty.
#define KOR_PARAMETER_ROWS(ROW)                                                  \
    ROW("Form", "", convForm, none, none, none)                                  \
    ROW("Vol.A", "%", convVolume, none, none, none)                              \
    ROW("Vol.B", "%", convVolume, none, none, none)                              \
    ROW("Vol.C", "%", convVolume, none, none, none)                              \
    ROW("Vol.D", "%", convVolume, none, none, none)                              \
    ROW("Freq.", "", convModMode, none, none, none)                              \
    ROW("Range", "%", convRange, none, none, none)                               \
    ROW("Sustain", "%", convLevel, ampEnvelope, sustainLevel, none)              \
    ROW("Hold", "%", convLevel, ampEnvelope, holdLevel, none)                    \
    ROW("Attack", "ms", convTime2000, ampEnvelope, none, attackTime)             \
    ROW("Peak", "ms", convTime2000, ampEnvelope, none, peakTime)                 \
    ROW("Decay", "ms", convTime2000, ampEnvelope, none, decayTime)               \
    ROW("Sustain", "ms", convTime5000, ampEnvelope, none, sustainTime)           \
    ROW("Release", "ms", convTime2000, ampEnvelope, none, releaseTime)           \
    ROW("Initial", "%", convLevel, modEnvelope, initialLevel, none)              \
    ROW("Sustain", "%", convLevel, modEnvelope, sustainLevel, none)              \
    ROW("Hold", "%", convLevel, modEnvelope, holdLevel, none)                    \
    ROW("End", "%", convLevel, modEnvelope, endLevel, none)                      \
    ROW("Attack", "ms", convTime2000, modEnvelope, none, attackTime)             \
    ROW("Peak", "ms", convTime2000, modEnvelope, none, peakTime)                 \
    ROW("Decay", "ms", convTime2000, modEnvelope, none, decayTime)               \
    ROW("Sustain", "ms", convTime5000, modEnvelope, none, sustainTime)           \
    ROW("Release", "ms", convTime2000, modEnvelope, none, releaseTime)           \
    ROW("HPF", "Hz", convHighPass, none, none, none)                             \
    ROW("LPF", "Hz", convLowPass, none, none, none)                              \
    ROW("Chorus", "Hz", convChorusRate, none, none, none)                        \
    ROW("Chorus", "%", convChorusDepth, none, none, none)                        \
    ROW("Alias", "%", convAlias, none, none, none)                               \
    ROW("Names", "", convNone, none, none, none)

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
};

extern const ParameterRow parameterTable[29];

// Identity strings reported to the host.
constexpr const char* kEffectName = "kor041";
constexpr const char* kVendorName = "kor";
constexpr const char* kProductName = "Velum K";
