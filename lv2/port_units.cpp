/*
 * Translates both ways between the core's settings and LV2 port values. portValueOf reads a
 * setting from the engine and scales it to the port's unit; normalisedFromPort clamps a port value
 * and inverts the parameter's law to get a 0..1 value. Both choose their arithmetic by the row's
 * conversion, so the two switches must stay inverse to each other. Whole-number laws are also
 * checked against the forward arithmetic, because truncation could otherwise lose one.
 */
#include "port_units.h"

#include <cmath>

#include "parameter_table.h"
#include "numeric.h"

namespace {

// The whole-number setting applyParameter stores for x, with its arithmetic.
int32_t wholeSettingFor(Conversion conversion, float x) {
    // These factors must match applyParameter's exactly, since landOnWhole trusts them to predict
    // the stored number.
    switch (conversion) {
    case convForm: return truncToInt(x * 63.9f);
    case convModMode: return truncToInt(x * 2.9f + 1.0f);
    case convLevel: return truncToInt(x * 100.0f);
    case convTime2000: return truncToInt((x * x) * 2000.0f);
    case convTime5000: return truncToInt((x * x) * 5000.0f);
    case convAlias: return truncToInt(x * 100.9f);
    default: return 0;
    }
}

// The inverse of a truncating law can fall a hair short of the whole number
// it aims at (sqrt and the decimal factors round); the next floats up reach it.
float landOnWhole(Conversion conversion, float x, int32_t target) {
    // Stops at the first float that reaches the target, at 1.0, or after 64 steps. Form 63 starts
    // near 1.0, and 63.9 truncates to 63, so it needs no step.
    for (int step = 0; step < 64 && x < 1.0f && wholeSettingFor(conversion, x) < target; ++step)
        x = std::nextafter(x, 2.0f);
    return clampUnit(x);
}

float clampToPort(const ConversionLaw& law, float value) {
    return clampFloat(value, law.minimum, law.maximum, law.minimum);
}

}  // namespace

const char* const portSymbols[kParams] = {
    "form",        "vol_a",       "vol_b",      "vol_c",          "vol_d",       "mod_mode",
    "range",       "amp_sustain", "amp_hold",   "amp_attack",     "amp_peak",    "amp_decay",
    "amp_sustain_time", "amp_release", "mod_initial", "mod_sustain", "mod_hold", "mod_end",
    "mod_attack",  "mod_peak",    "mod_decay",  "mod_sustain_time", "mod_release", "hpf",
    "lpf",         "chorus_rate", "chorus_depth", "alias",        "names",
};

bool portIsLogarithmic(int32_t index) {
    if (index < 0 || index >= kParams) return false;
    const ConversionLaw& law = parameterTable[index].law();
    // A logarithmic scale has no zero, so square-law travels starting at 0, such as envelope
    // times, are left out.
    return law.law == ParameterLaw::square && law.minimum > 0.0f;
}

float portValueOf(const SynthCore& core, int32_t index) {
    if (!core.engine || index < 0 || index >= kParams) return 0.0f;
    const EngineState& e = *core.engine;
    const PatchRecord& patch = e.editBuffer;
    const ParameterRow& row = parameterTable[index];
    float value = 0.0f;
    switch (row.conversion) {
    case convNone: value = 0.0f; break;
    case convForm: value = float(patch.form); break;
    // The volume rows are parameters 1 to 4, hence index - 1; a volume of -0.5 shows as -50.
    case convVolume: value = patch.components[index - 1].volume * 100.0f; break;
    case convModMode: value = float(clampInt(patch.modMode, 1, 3)); break;
    case convRange: value = patch.range * 200.0f; break;
    case convLevel: value = float((e.*row.envelope).*row.level); break;
    case convTime2000:
    case convTime5000: value = float((e.*row.envelope).*row.time); break;
    case convHighPass: value = e.hpf.cutoff; break;
    case convLowPass: value = e.lpf.cutoff; break;
    case convChorusRate: value = e.chorus.chorusRate; break;
    case convChorusDepth: value = e.chorus.chorusDepth * 50.0f; break;
    case convAlias: value = float(patch.alias); break;
    }
    return clampToPort(row.law(), value);
}

float normalisedFromPort(int32_t index, float value) {
    if (index < 0 || index >= kParams) return 0.0f;
    const ParameterRow& row = parameterTable[index];
    const Conversion conversion = row.conversion;
    const float p = clampToPort(row.law(), value);
    // Rounds halves upward after clamping, so 12.5 names 13 and the result stays in range.
    const int32_t whole = truncToInt(std::floor(p + 0.5f));
    switch (conversion) {
    case convNone: return 0.0f;
    case convForm: return landOnWhole(conversion, float(whole) * 0.015873017f, whole);
    // Maps -100..100 onto 0..1, with silence (0) at 0.5.
    case convVolume: return clampUnit((p * 0.01f + 1.0f) * 0.5f);
    case convModMode: return landOnWhole(conversion, float(whole - 1) * 0.5f, whole);
    case convRange: return clampUnit(p * 0.01f);
    case convLevel: return landOnWhole(conversion, float(whole) * 0.01f, whole);
    // The root undoes the square law: 500 ms gives sqrt(0.25) = 0.5, and 0.5 * 0.5 * 2000 is 500
    // again.
    case convTime2000: return landOnWhole(conversion, std::sqrt(float(whole) * 0.0005f), whole);
    case convTime5000: return landOnWhole(conversion, std::sqrt(float(whole) * 0.0002f), whole);
    case convHighPass: return clampUnit(std::sqrt(p * 0.001f));
    case convLowPass: return clampUnit(std::sqrt(p * 0.00005f));
    // The factor is 1 / 19.9, the width of the 0.01..19.91 Hz travel.
    case convChorusRate: return clampUnit((p - 0.01f) * 0.050251257f);
    case convChorusDepth: return clampUnit(p * 0.01f);
    case convAlias: return landOnWhole(conversion, float(whole) * 0.01f, whole);
    }
    return 0.0f;
}
