#pragma once
// The 29 parameters as LV2 control ports, in the musician's units: what a
// port shows for the core's current settings, and the normalised value that
// turns a port value into a setting through the same applyParameter a host
// parameter goes through.
#include <cstdint>
#include "synth_core.h"

enum class PortUnit : uint8_t { none, percent, milliseconds, hertz };

struct PortRow {
    const char* symbol;   // lv2:symbol, also the key of preset values
    PortUnit unit;
    float minimum;
    float maximum;
    bool integer;         // settings stored as whole numbers
    bool logarithmic;     // a travel hosts should draw on a logarithmic scale
};

// Control port i is parameter i.
extern const PortRow portTable[kParams];

// The port value of parameter `index` for the core's current setting,
// within the port's range.
float portValueOf(const SynthCore& core, int32_t index);

// The normalised value applyParameter turns into the setting that `value`
// (in the port's units) names. Whole-number settings land exactly on the
// whole number nearest to `value`.
float normalisedFromPort(int32_t index, float value);
