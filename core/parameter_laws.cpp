#include "parameter_laws.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numeric.h"

namespace {

// Display texts are at most six characters; every caller's buffer has 16.
constexpr size_t kTextLimit = 16;

// The unit words a user may type after a number, with the factor that brings
// them to the law's unit.
struct UnitWord {
    ParameterUnit unit;
    const char* word;
    double factor;
};
constexpr UnitWord kUnitWords[] = {
    {ParameterUnit::percent, "%", 1.0},
    {ParameterUnit::milliseconds, "ms", 1.0},
    {ParameterUnit::milliseconds, "s", 1000.0},
    {ParameterUnit::hertz, "hz", 1.0},
    {ParameterUnit::hertz, "khz", 1000.0},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* s) {
    while (isBlank(*s)) ++s;
    return s;
}

// Whether s, after blanks, is `word` (any case) followed by blanks only.
bool isWordThenEnd(const char* s, const char* word) {
    const size_t n = std::strlen(word);
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return *skipBlanks(s + n) == 0;
}

// A decimal number at s: a sign, digits, and a fraction after '.' or ','
// (the display writes the point the process's locale gives). Advances s.
bool readNumber(const char*& s, double& value) {
    char digits[40];
    size_t n = 0, figures = 0;
    const char* p = s;
    if (*p == '+' || *p == '-') digits[n++] = *p++;
    bool point = false;
    for (; n + 1 < sizeof digits; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            digits[n++] = *p;
            ++figures;
        } else if ((*p == '.' || *p == ',') && !point) {
            digits[n++] = '.';
            point = true;
        } else {
            break;
        }
    }
    if (figures == 0 || std::isdigit(static_cast<unsigned char>(*p))) return false;
    const char* start = digits[0] == '+' ? digits + 1 : digits;
    if (std::from_chars(start, digits + n, value).ec != std::errc()) return false;
    s = p;
    return true;
}

}  // namespace

float ConversionLaw::settingFor(float x) const {
    float v = (law == ParameterLaw::square ? x * x : x) * factor();
    // Adding a minimum of 0 would turn a host's -0 into +0.
    if (law == ParameterLaw::linear && settingMinimum() != 0.0f) v = v + settingMinimum();
    if (!(v >= settingMinimum())) v = settingMinimum();
    return whole ? static_cast<float>(truncToInt(v)) : v;
}

int32_t ConversionLaw::wholeSettingFor(float x) const { return truncToInt(settingFor(x)); }

float ConversionLaw::shapeInverse(float t) const { return law == ParameterLaw::square ? std::sqrt(t) : t; }

float ConversionLaw::normalisedOf(float setting) const {
    const float t = law == ParameterLaw::square ? setting : setting - settingMinimum();
    return clampUnit(shapeInverse(t * inverseFactor()));
}

const char* ConversionLaw::nameOf(float setting) const {
    if (!names) return nullptr;
    const int32_t first = static_cast<int32_t>(minimum);
    return names[clampInt(truncToInt(setting), first, static_cast<int32_t>(maximum)) - first];
}

void ConversionLaw::writeText(float setting, char* text) const {
    if (names) {
        std::snprintf(text, kTextLimit, "%s", nameOf(setting));
    } else if (decimals > 0) {
        std::snprintf(text, kTextLimit, "%.*f", decimals, static_cast<double>(setting * displayScale));
    } else {
        std::snprintf(text, kTextLimit, "%d", truncToInt(setting * displayScale));
    }
}

float ConversionLaw::unitsOf(float setting) const {
    return clampFloat(setting * displayScale, minimum, maximum, minimum);
}

// The number the display shows for x, where it shows a truncated one.
int32_t ConversionLaw::shownNumber(float x) const { return truncToInt(settingFor(x) * displayScale); }

// The inverse can fall a hair short of the number it aims at (sqrt and the
// decimal factors round); the next floats towards it reach it.
float ConversionLaw::landOn(float x, int32_t target) const {
    if (target >= 0) {
        for (int step = 0; step < 64 && x < 1.0f && shownNumber(x) < target; ++step) x = std::nextafter(x, 2.0f);
    } else {
        for (int step = 0; step < 64 && x > 0.0f && shownNumber(x) > target; ++step) x = std::nextafter(x, -1.0f);
    }
    return clampUnit(x);
}

float ConversionLaw::normalisedFromUnits(float units) const {
    float p = clampFloat(units, minimum, maximum, minimum);
    int32_t target = 0;
    if (whole) {
        target = truncToInt(std::floor(p + 0.5f));
        p = static_cast<float>(target);
    }
    float x;
    if (law == ParameterLaw::linear && minimum != 0.0f) {
        x = normalisedOf(p * (1.0f / displayScale));
    } else {
        // The setting is the units scaled: the inverse is taken in the units
        // themselves (a range of 50 % is x = 0.5 at once).
        x = clampUnit(shapeInverse(p * (1.0f / maximum)));
    }
    if (whole) return landOn(x, target);
    // A truncated display shows a whole number of units as that number, as
    // the host shows the value it set, not the one below.
    if (!names && decimals == 0) return landOn(x, truncToInt(p));
    return x;
}

std::optional<float> ConversionLaw::normalisedFromText(const char* text) const {
    if (!text) return std::nullopt;
    const char* s = skipBlanks(text);
    if (names) {
        for (int32_t i = 0; i <= static_cast<int32_t>(maximum - minimum); ++i) {
            const char* name = names[i];
            const char* colon = std::strchr(name, ':');
            if (isWordThenEnd(s, name) || (colon && isWordThenEnd(s, colon + 1)))
                return normalisedFromUnits(minimum + static_cast<float>(i));
        }
    }
    double number = 0.0;
    if (!readNumber(s, number)) return std::nullopt;
    s = skipBlanks(s);
    double scale = 0.0;
    if (*s == 0) scale = 1.0;
    for (const UnitWord& w : kUnitWords)
        if (scale == 0.0 && w.unit == unit && isWordThenEnd(s, w.word)) scale = w.factor;
    if (scale == 0.0) return std::nullopt;
    return normalisedFromUnits(static_cast<float>(number * scale));
}

float ConversionLaw::clampSetting(float setting) const {
    return clampFloat(setting, settingMinimum(), settingMaximum(), settingMinimum());
}

int32_t ConversionLaw::clampWholeSetting(int32_t setting) const {
    return clampInt(setting, static_cast<int32_t>(settingMinimum()), static_cast<int32_t>(settingMaximum()));
}
