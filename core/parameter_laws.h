#pragma once
// The law of each setting: how a normalised value (0..1, the currency of
// hosts and the editor) becomes the setting the engine holds, how the setting
// is shown as text and in the musician's units (the LV2 ports), and the way
// back from each. Every conversion is computed from the law's row; the rows
// are the only place its numbers are written.
#include <cstdint>
#include <optional>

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

enum class ParameterUnit : uint8_t { none, percent, milliseconds, hertz };

// The shape of the travel: x itself, or x * x for the times and cut-offs,
// which want their fine steps at the bottom.
enum class ParameterLaw : uint8_t { linear, square };

extern const char* const modeNames[3];

// One law. minimum and maximum are in the musician's units, those of the
// display text and the LV2 port; the setting, as the engine and a patch
// record hold it, is that value divided by displayScale (a volume of 100 %
// is 1.0, a range of 100 % is 0.5). Every operation keeps the float steps
// the instrument has always taken: its settings and texts are part of what
// a sound is.
struct ConversionLaw {
    float minimum;
    float maximum;
    ParameterUnit unit;
    ParameterLaw law;
    bool whole;            // the setting is a whole number: the law's value truncated
    bool choice;           // one of a few settings, a step apart (a host may list them)
    bool evenSteps;        // the travel goes 0.9 past the top: see factor()
    float displayScale;
    uint8_t decimals;           // digits after the point in the text; 0: a whole number, truncated
    const char* const* names;   // the text of each setting from the minimum up, or null

    constexpr float settingMinimum() const { return minimum / displayScale; }
    constexpr float settingMaximum() const { return maximum / displayScale; }

    // A linear law takes x to x * factor + minimum (in the setting's units),
    // a square law to x * x * factor, floored at the minimum (the cut-offs
    // stay away from 0 Hz). A whole setting is that truncated; with evenSteps the factor reaches 0.9 beyond the
    // span (63.9 for 64 forms), so each setting gets a step of nearly equal
    // width and x = 1 still gives the top one.
    constexpr float factor() const {
        if (law == ParameterLaw::square) return settingMaximum();
        return settingMaximum() - settingMinimum() + (evenSteps ? 0.9f : 0.0f);
    }
    // The inverse's factor, from a setting back to x (or x * x).
    constexpr float inverseFactor() const {
        return 1.0f / (law == ParameterLaw::square ? settingMaximum() : settingMaximum() - settingMinimum());
    }

    // The setting for x in 0..1; a whole setting comes as its float.
    float settingFor(float x) const;
    int32_t wholeSettingFor(float x) const;

    // The normalised value of a setting, within 0..1 (a record's settings
    // may lie beyond what x reaches).
    float normalisedOf(float setting) const;
    // The display text of a setting, NUL-terminated, at most six characters.
    void writeText(float setting, char* text) const;
    // The name of a setting, the nearest one's beyond the range; null for a
    // law whose settings have no names.
    const char* nameOf(float setting) const;

    // A setting in the musician's units, within minimum..maximum.
    float unitsOf(float setting) const;
    // The normalised value for a value in the musician's units, brought into
    // minimum..maximum first (NaN gives the minimum). A whole setting lands
    // exactly on the whole number nearest to it; a setting whose text is a
    // truncated number shows a whole number of units as that number.
    float normalisedFromUnits(float units) const;

    // The normalised value for a text as a user types it: a number with or
    // without the unit ("250", "250 Hz", "0.25 kHz", "2 s"), or a setting's
    // name ("2:Di", "di"); out of range it is brought to the nearer end. No
    // value for text that is none. Reading back the value shows the text it
    // came from, for every text the display writes.
    std::optional<float> normalisedFromText(const char* text) const;

    // A record's setting brought into the law's range (NaN gives the minimum).
    float clampSetting(float setting) const;
    int32_t clampWholeSetting(int32_t setting) const;

private:
    float shapeInverse(float t) const;
    int32_t shownNumber(float x) const;
    float landOn(float x, int32_t target) const;
};

// Indexed by Conversion.
inline constexpr ConversionLaw conversionLaws[] = {
    // minimum, maximum, unit, law, whole, choice, evenSteps, displayScale, decimals, names
    {0, 1, ParameterUnit::none, ParameterLaw::linear, false, false, false, 1, 0, nullptr},             // convNone
    {0, 63, ParameterUnit::none, ParameterLaw::linear, true, true, true, 1, 0, nullptr},               // convForm
    {-100, 100, ParameterUnit::percent, ParameterLaw::linear, false, false, false, 100, 0, nullptr},   // convVolume
    {1, 3, ParameterUnit::none, ParameterLaw::linear, true, true, true, 1, 0, modeNames},              // convModMode
    {0, 100, ParameterUnit::percent, ParameterLaw::linear, false, false, false, 200, 0, nullptr},      // convRange
    {0, 100, ParameterUnit::percent, ParameterLaw::linear, true, false, false, 1, 0, nullptr},         // convLevel
    {0, 2000, ParameterUnit::milliseconds, ParameterLaw::square, true, false, false, 1, 0, nullptr},   // convTime2000
    {0, 5000, ParameterUnit::milliseconds, ParameterLaw::square, true, false, false, 1, 0, nullptr},   // convTime5000
    {10, 1000, ParameterUnit::hertz, ParameterLaw::square, false, false, false, 1, 0, nullptr},        // convHighPass
    {100, 20000, ParameterUnit::hertz, ParameterLaw::square, false, false, false, 1, 0, nullptr},      // convLowPass
    {0.01f, 19.91f, ParameterUnit::hertz, ParameterLaw::linear, false, false, false, 1, 2, nullptr},   // convChorusRate
    {0, 100, ParameterUnit::percent, ParameterLaw::linear, false, false, false, 50, 0, nullptr},       // convChorusDepth
    {0, 100, ParameterUnit::percent, ParameterLaw::linear, true, false, true, 1, 0, nullptr},          // convAlias
};
static_assert(sizeof(conversionLaws) / sizeof(conversionLaws[0]) == convAlias + 1, "one law per conversion");

inline const ConversionLaw& lawOf(Conversion conversion) { return conversionLaws[conversion]; }

