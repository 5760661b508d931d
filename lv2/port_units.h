#pragma once
// The 29 parameters as LV2 control ports, in the musician's units: what a
// port shows for the core's current settings, and the normalised value that
// turns a port value into a setting through the same applyParameter a host
// parameter goes through.
#include <cstdint>
#include "parameter_table.h"
#include "synth_core.h"

// The lv2:symbol of control port i (parameter i), also the key of preset
// values. Range, unit and whether the setting is whole come from the
// parameter's conversion law (parameter_laws.h).
extern const char* const portSymbols[kParams];

// Whether hosts should draw the port on a logarithmic scale: the square-law
// travels that start above zero (the cut-offs).
bool portIsLogarithmic(int32_t index);

// The port value of parameter `index` for the core's current setting,
// within the port's range.
float portValueOf(const SynthCore& core, int32_t index);

// The normalised value applyParameter turns into the setting that `value`
// (in the port's units) names. Whole-number settings land exactly on the
// whole number nearest to `value`.
float normalisedFromPort(int32_t index, float value);
