/*
 * Translates between the core's settings and LV2 port values through each parameter's conversion
 * law, and answers an index outside the table with false or 0 instead of reading past its end.
 */
#include "port_units.h"

#include "parameter_table.h"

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
    // A logarithmic scale cannot start at 0, so a square law with a zero minimum stays linear.
    return law.law == ParameterLaw::square && law.minimum > 0.0f;
}

float portValueOf(const SynthCore& core, int32_t index) {
    if (!core.engine || index < 0 || index >= kParams) return 0.0f;
    return parameterTable[index].law().unitsOf(parameterSetting(core.sound, index));
}

float normalisedFromPort(int32_t index, float value) {
    // A parameter without a conversion gives 0 whatever the host writes.
    if (index < 0 || index >= kParams || parameterTable[index].conversion == convNone) return 0.0f;
    return parameterTable[index].law().normalisedFromUnits(value);
}
