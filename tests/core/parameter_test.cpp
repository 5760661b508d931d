/*
 * Sets parameters from normalised values and checks the stored setting, the text shown, the value
 * read back and what the engine then holds. A temporary preset folder supplies the forms the tests
 * rely on. The table tests take their expected numbers from the conversion laws in the parameter
 * table, so a changed law moves the expectation along with it, while the literal cases stay fixed.
 * The last tests go the other way, from a typed text to a value, and ask that this value shows the
 * text again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "parameter_table.h"
#include "patch_fixture.h"

namespace {

// NaN is false in every ordered comparison, so a plain range check can let it through; the cases
// below expect it to land at the lower end.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct ParameterTest : ::testing::Test {
    TempFolder folder;
    // Writes 32 forms: 31 alike with a single component at volume 1, then "Middle" as number 31,
    // the one that 0.5 selects. It runs before the test body, so the file is there when a test
    // builds its CoreFixture on this folder.
    void SetUp() override {
        std::string text;
        for (int i = 0; i < 31; ++i) text += "[PRESET],Form" + std::to_string(i) + "\n[FORM],0,1,1,1,1,0,0,0,0,0,0\n";
        // The first number of a [FORM] row is the component and the fourth its volume. The form
        // copy test expects these four volumes back, 1, -0.5, 0 and 0.25, so the two places change
        // together.
        text += "[PRESET],Middle\n"
                "[FORM],0,1,1,1.0,1,0,0,0,0,0,0\n"
                "[FORM],1,4,2,-0.5,1,1,3,0,0,0,0\n"
                "[FORM],2,2,1,0,1,1,1,1,1,1,1\n"
                "[FORM],3,3,3,0.25,1,1,1,1,1,1,1\n";
        folder.writeText("preset/form.txt", text);
    }
};

// value is what reads back from the stored setting, and so may differ from x. Form cuts 0.5 * 63 =
// 31.5 down to 31, which reads as 31 / 63. Parameter 24 follows a square law up to 20000 with a
// floor of 100, so x = 0 reads back as the root of 100 / 20000, which is 0.0707107.
struct ConversionCase {
    int index;
    float x;
    const char* text;
    float value;
};

// Value set, text and value read back, including values a host may send
// outside 0..1.
const ConversionCase kConversions[] = {
    {0, 0.0f, "0", 0.0f},        {0, 0.5f, "31", 31.0f / 63.0f}, {0, 1.0f, "63", 1.0f},
    {0, 2.0f, "63", 1.0f},       {0, -1.0f, "0", 0.0f},         {0, kNaN, "0", 0.0f},
    {1, 0.0f, "-100", 0.0f},     {1, 0.5f, "0", 0.5f},          {1, 1.0f, "100", 1.0f},
    {4, 0.25f, "-50", 0.25f},    {4, -kInf, "-100", 0.0f},
    {5, 0.0f, "1:Mono", 0.0f},   {5, 0.5f, "2:Di", 0.5f},       {5, 1.0f, "3:Tri", 1.0f},
    {5, 7.0f, "3:Tri", 1.0f},    {5, -kInf, "1:Mono", 0.0f},
    {6, 1.0f, "100", 1.0f},      {6, 0.25f, "25", 0.25f},
    {7, 0.5f, "50", 0.5f},       {8, 1.0f, "100", 1.0f},        {14, 0.07f, "7", 0.07f},
    {17, 0.999f, "99", 0.99f},
    {9, 0.5f, "500", 0.5f},      {9, 1.0f, "2000", 1.0f},       {12, 1.0f, "5000", 1.0f},
    {12, 0.5f, "1250", 0.5f},    {22, 0.1f, "20", 0.1f},        {18, kInf, "2000", 1.0f},
    {23, 0.0f, "10", 0.1f},      {23, 0.5f, "250", 0.5f},       {23, 1.0f, "1000", 1.0f},
    {24, 0.0f, "100", 0.0707107f}, {24, 1.0f, "20000", 1.0f},   {24, kNaN, "100", 0.0707107f},
    {25, 0.0f, "0.01", 0.0f},    {25, 0.5f, "9.96", 0.5f},      {25, 1.0f, "19.91", 1.0f},
    {26, 0.5f, "50", 0.5f},      {26, 1.0f, "100", 1.0f},
    {27, 0.5f, "50", 0.5f},      {27, 0.999f, "100", 1.0f},     {27, 1e9f, "100", 1.0f},
};

TEST_F(ParameterTest, EveryConversionSetsReadsAndDisplays) {
    CoreFixture f(folder.modulePath());
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE("parameter " + std::to_string(c.index) + " x " + std::to_string(c.x));
        f.core.applyParameter(c.index, c.x);
        // Starts as a word that no parameter shows, so a read that writes no text fails the
        // comparison.
        char text[16] = "untouched";
        const float value = f.core.readParameter(c.index, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_NEAR(value, c.value, 1e-5f);
    }
}

TEST_F(ParameterTest, SettingsLandWhereTheEngineReadsThem) {
    CoreFixture f(folder.modulePath());
    EngineState& e = f.engine();
    f.core.applyParameter(1, 0.0f);
    // A volume is stored as 2x - 1: 0 gives -1, 0.5 gives 0 and 1 gives 1.
    EXPECT_EQ(f.core.sound.components[0].volume, -1.0f);
    f.core.applyParameter(6, 1.0f);
    // Shown as 100 %, yet stored as 0.5; the stored scale is not the displayed one.
    EXPECT_EQ(f.core.sound.range, 0.5f);
    f.core.applyParameter(10, 0.5f);
    // Times follow a square law, here 2000 * 0.5 * 0.5 = 500.
    EXPECT_EQ(e.ampEnvelope.peakTime, 500);
    f.core.applyParameter(21, 1.0f);
    EXPECT_EQ(e.modEnvelope.sustainTime, 5000);
    f.core.applyParameter(16, 0.42f);
    EXPECT_EQ(e.modEnvelope.holdLevel, 42);
    EXPECT_EQ(e.ampEnvelope.holdLevel, 30);   // same name, other envelope
    f.core.applyParameter(26, 1.0f);
    EXPECT_EQ(e.chorus.chorusDepth, 2.0f);
    f.core.applyParameter(25, 0.0f);
    EXPECT_EQ(e.chorus.chorusRate, 0.01f);
}

TEST_F(ParameterTest, FormCopiesThePresetAndRefreshesItsVolumes) {
    CoreFixture f(folder.modulePath());
    EngineState& e = f.engine();
    f.core.applyParameter(0, 0.5f);
    EXPECT_EQ(f.core.sound.form, 31);
    EXPECT_EQ(0, std::memcmp(f.core.sound.components, e.formBank.forms[31].components, sizeof(FormPreset)));
    EXPECT_STREQ(f.core.sound.formName, "Middle");
    const float volumes[4] = {1.0f, -0.5f, 0.0f, 0.25f};
    for (int i = 1; i <= 4; ++i) {
        // The inverse of the stored scale: -0.5 becomes 0.25 and 0.25 becomes 0.625. The form
        // changes the volumes behind the host's back, so the normalised values have to follow it.
        EXPECT_FLOAT_EQ(f.params[i], (volumes[i - 1] + 1.0f) * 0.5f) << i;
        EXPECT_EQ(f.core.parameterControls[i].dirty, 1) << i;
    }
    EXPECT_EQ(f.core.panelNodes[14].dirty, 1);   // form name
    EXPECT_EQ(f.core.panelNodes[17].dirty, 1);   // waveform view
}

TEST_F(ParameterTest, VolumeAndAliasRebuildTheWave) {
    CoreFixture f(folder.modulePath());
    EngineState& e = f.engine();
    const int W = e.tableLength;
    ASSERT_GT(W, 0);
    // e refers to the live engine, so each call measures the wave table as it is at that moment.
    auto peak = [&] {
        float p = 0.0f;
        for (int i = 0; i < W; ++i) p = std::fmax(p, std::fabs(e.waveTable[i]));
        return p;
    };
    EXPECT_NEAR(peak(), 0.95f, 1e-5f);   // preset 0: one sine component
    f.core.applyParameter(1, 0.5f);      // its volume to 0: nothing is left
    // Exactly 0 is asked for: a wave with no content must not be scaled up towards the 0.95 that
    // the drawn forms reach.
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_EQ(f.core.panelNodes[17].dirty, 1);

    f.core.applyParameter(1, 1.0f);
    f.core.applyParameter(27, 0.0f);     // no taper: the sine's peak stays where it was
    // Taken before the taper is turned up, as the next call redraws the table in place.
    const float untapered = e.waveTable[W / 8];
    f.core.applyParameter(27, 1.0f);
    EXPECT_LT(e.waveTable[W / 8], untapered);
}

TEST_F(ParameterTest, ModeRebuildsTheModulationTableAndRenamesTheButton) {
    CoreFixture f(folder.modulePath());
    EngineState& e = f.engine();
    f.core.applyParameter(5, 0.5f);
    // No readParameter call comes before this, so applyParameter itself has to set the button's
    // text.
    EXPECT_STREQ(f.core.parameterControls[5].text, "2:Di");
    const int W = e.tableLength;
    EXPECT_NEAR(e.modTable[W / 2], 1.0f, 1e-4f);
    for (int i = 0; i < W; ++i) ASSERT_GE(e.modTable[i], 0.0f) << i;
    f.core.applyParameter(5, 1.0f);
    EXPECT_STREQ(f.core.parameterControls[5].text, "3:Tri");
}

TEST_F(ParameterTest, FiltersAndChorusAreDesignedAtTheCoreRate) {
    CoreFixture f(folder.modulePath(), 32000.0f);
    EngineState& e = f.engine();
    char text[16];
    f.core.applyParameter(24, 1.0f);
    f.core.readParameter(24, text);
    EXPECT_STREQ(text, "20000");   // only the design is kept below half the rate
    FilterSection limited = e.lpf;
    // 15680 is 0.49 * 32000, the highest cutoff the design uses at this core rate. The copy keeps
    // the section's other settings, and the same design on the same inputs gives the same
    // coefficients, which is why they are compared exactly.
    limited.cutoff = 15680.0f;
    limited.designFilter(32000.0f);
    EXPECT_EQ(e.lpf.b0, limited.b0);
    EXPECT_EQ(e.lpf.a1, limited.a1);

    const float b0 = e.hpf.b0;
    f.core.applyParameter(23, 1.0f);
    EXPECT_NE(e.hpf.b0, b0);

    EXPECT_EQ(e.chorus.activeRate, 0.0f);   // off at depth 0
    f.core.applyParameter(26, 0.5f);
    // The depth switches the chorus on: its active rate goes from 0 to the core rate once the
    // depth is above 0.
    EXPECT_EQ(e.chorus.activeRate, 32000.0f);
}

TEST_F(ParameterTest, NamesAndUnknownIndexesChangeAndWriteNothing) {
    CoreFixture f(folder.modulePath());
    const PatchRecord before = f.core.sound;
    // 28 is the names row, the last of the table's 29; the other indexes lie outside it on either
    // side. Reading one returns 0 and must leave the caller's text untouched.
    for (int index : {28, -1, 29, 1000}) {
        f.core.applyParameter(index, 1.0f);
        char text[16] = "kept";
        EXPECT_EQ(f.core.readParameter(index, text), 0.0f);
        EXPECT_STREQ(text, "kept");
    }
    EXPECT_EQ(0, std::memcmp(&before, &f.core.sound, sizeof before));
}

TEST(NameTable, IdentityThenNameAndLabelOfEachParameter) {
    const char* const expected[kParams][2] = {
        {"Form", ""},     {"Vol.A", "%"},    {"Vol.B", "%"},    {"Vol.C", "%"},      {"Vol.D", "%"},
        {"Freq.", ""},    {"Range", "%"},    {"Sustain", "%"},  {"Hold", "%"},       {"Attack", "ms"},
        {"Peak", "ms"},   {"Decay", "ms"},   {"Sustain", "ms"}, {"Release", "ms"},   {"Initial", "%"},
        {"Sustain", "%"}, {"Hold", "%"},     {"End", "%"},      {"Attack", "ms"},    {"Peak", "ms"},
        {"Decay", "ms"},  {"Sustain", "ms"}, {"Release", "ms"}, {"HPF", "Hz"},       {"LPF", "Hz"},
        {"Chorus", "Hz"}, {"Chorus", "%"},   {"Alias", "%"},    {"Names", ""},
    };
    EXPECT_STREQ(nameTable[0], "kor041");
    EXPECT_STREQ(nameTable[1], "kor");
    EXPECT_STREQ(nameTable[2], "Velum K");
    for (int i = 0; i < kParams; ++i) {
        // Three identity strings come first, then a name and a label for each parameter: Form is
        // at 3 and 4, Vol.A at 5 and 6. A new identity string would shift every parameter's
        // entries.
        EXPECT_STREQ(nameTable[3 + 2 * i], expected[i][0]) << i;
        EXPECT_STREQ(nameTable[4 + 2 * i], expected[i][1]) << i;
    }
    EXPECT_STREQ(modeNames[0], "1:Mono");
    EXPECT_STREQ(modeNames[1], "2:Di");
    EXPECT_STREQ(modeNames[2], "3:Tri");
}

}  // namespace

namespace {

// What the display shows for parameter i, as a number ("1:Mono" reads 1).
double shown(CoreFixture& f, int i) {
    // Zeroed, so that a read which writes no text counts as 0.
    char text[16] = {};
    f.core.readParameter(i, text);
    return std::atof(text);
}

// Cutting a number down to a whole one can lose almost 1, and cutting to two decimals almost 0.01;
// the extra 0.001 leaves room for float rounding.
double tolerance(const ConversionLaw& law) {
    // The texts are whole numbers, the chorus rate's two decimals.
    return law.whole || law.maximum - law.minimum >= 50 ? 1.0 : 0.011;
}

}  // namespace

TEST_F(ParameterTest, TableDescribesTheConversionsAndTheDefaultSound) {
    CoreFixture f(folder.modulePath());
    for (int i = 0; i < kParams; ++i) {
        const ParameterRow& row = parameterTable[i];
        const ConversionLaw& law = row.law();
        if (row.conversion == convNone) continue;
        if (row.conversion != convVolume) {   // the volumes are form preset 0's own
            // Has to come before the loop over x, which overwrites the default.
            EXPECT_NEAR(shown(f, i), law.unitsOf(row.defaultValue), 0.011) << row.fullName << " default";
        }
        for (float x : {0.0f, 0.5f, 1.0f}) {
            f.core.applyParameter(i, x);
            const double span = law.maximum - law.minimum;
            // The square law rises from 0 and not from the minimum, which acts as a floor only.
            // The high pass gives 1000 * 0.5 * 0.5 = 250 at the middle, and its 10 appears at x =
            // 0.
            double expected = law.law == ParameterLaw::linear ? law.minimum + x * span : law.maximum * x * x;
            if (expected < law.minimum) expected = law.minimum;
            EXPECT_NEAR(shown(f, i), expected, tolerance(law)) << row.fullName << " at " << x;
        }
    }
    // The names row must stay last, because the loops in the tests below run up to paramNames in
    // order to leave it out.
    EXPECT_EQ(paramNames, kParams - 1);
    EXPECT_STREQ(parameterTable[paramChorusDepth].fullName, "Chorus Depth");
}

namespace {

std::string displayOf(CoreFixture& f, int index) {
    char text[16] = {};
    f.core.readParameter(index, text);
    return text;
}

// A text a user types, and what the parameter then shows; null: no value.
struct TypedCase {
    int index;
    const char* typed;
    const char* shows;
};

// Units are converted before the range applies, so 3 s becomes 3000 ms and ends at the decay's
// 2000. Typed levels are rounded, 50.5 to 51, whereas a host value is cut down, as 0.999 shows 99
// for parameter 17.
const TypedCase kTyped[] = {
    // With or without the unit, in any case and with blanks around; the
    // larger unit of the same kind; a comma for the decimal point.
    {paramHighPass, "250", "250"},        {paramHighPass, " 250 Hz ", "250"},   {paramHighPass, "250hz", "250"},
    {paramHighPass, "0.25 kHz", "250"},   {paramLowPass, "20 KHZ", "20000"},    {paramAmpAttack, "500 ms", "500"},
    {paramAmpAttack, "0.5 s", "500"},     {paramModSustainTime, "1.5s", "1500"}, {paramVolumeA, "-50 %", "-50"},
    {paramVolumeB, "+25%", "25"},         {paramChorusRate, "9,96", "9.96"},     {paramChorusRate, "7.5 Hz", "7.50"},
    // Whole settings take the nearest; continuous ones show what was typed.
    {paramAmpSustainLevel, "50.5", "51"}, {paramForm, "31.4", "31"},            {paramRange, "33", "33"},
    {paramVolumeC, "-33", "-33"},         {paramChorusDepth, "67", "67"},        {paramAlias, "99", "99"},
    // Out of range: the nearer end.
    {paramForm, "99", "63"},              {paramForm, "-5", "0"},               {paramVolumeD, "-150", "-100"},
    {paramAmpDecay, "3 s", "2000"},       {paramHighPass, "0", "10"},           {paramChorusRate, "0", "0.01"},
    // The mode by its name, its word or its number.
    {paramModMode, "1:Mono", "1:Mono"},   {paramModMode, "di", "2:Di"},         {paramModMode, " TRI ", "3:Tri"},
    {paramModMode, "2", "2:Di"},          {paramModMode, "7", "3:Tri"},         {paramModMode, "Quad", nullptr},
    // Not a value.
    {paramHighPass, "", nullptr},         {paramHighPass, "  ", nullptr},       {paramHighPass, "abc", nullptr},
    {paramHighPass, "12abc", nullptr},    {paramHighPass, "Hz", nullptr},       {paramHighPass, "1.2.3", nullptr},
    {paramHighPass, "--5", nullptr},      {paramHighPass, "- 5", nullptr},      {paramHighPass, "nan", nullptr},
    {paramHighPass, "inf", nullptr},      {paramRange, "50 Hz", nullptr},       {paramAmpAttack, "5 %", nullptr},
    {paramForm, "Mono", nullptr},         {paramLowPass, "1e9", nullptr},       {paramNames, "0.5", nullptr},
};

}  // namespace

TEST_F(ParameterTest, TypedTextsBecomeTheValuesTheyName) {
    CoreFixture f(folder.modulePath());
    for (const TypedCase& c : kTyped) {
        SCOPED_TRACE(std::string(parameterTable[c.index].fullName) + " '" + c.typed + "'");
        const std::optional<float> x = parameterTable[c.index].normalisedFromText(c.typed);
        // One line covers both kinds of case: a value must be missing exactly where shows is null.
        ASSERT_EQ(x.has_value(), c.shows != nullptr);
        if (!x) continue;
        // Written with both bounds inside EXPECT_TRUE, so a NaN fails as well.
        EXPECT_TRUE(*x >= 0.0f && *x <= 1.0f);
        f.core.applyParameter(c.index, *x);
        EXPECT_EQ(displayOf(f, c.index), c.shows);
    }
    EXPECT_FALSE(parameterTable[paramHighPass].normalisedFromText(nullptr));
}

// What a host shows can be typed back: value -> text -> value -> text gives
// the same text, for values across every parameter's travel.
TEST_F(ParameterTest, EveryDisplayedTextReadsBackAsItself) {
    CoreFixture f(folder.modulePath());
    for (int i = 0; i < paramNames; ++i) {
        SCOPED_TRACE(parameterTable[i].fullName);
        const ParameterRow& row = parameterTable[i];
        std::vector<float> values;
        for (int step = 0; step <= 1000; ++step) values.push_back(float(step) / 1000.0f);
        // Adds values close to both ends, where the floor and the cutting down take effect; the
        // last is the largest float below 1.
        for (float x : {1e-7f, 0.0005f, 0.9995f, std::nextafter(1.0f, 0.0f)}) values.push_back(x);
        for (float x : values) {
            f.core.applyParameter(i, x);
            const std::string shown = displayOf(f, i);
            const std::optional<float> typed = row.normalisedFromText(shown.c_str());
            ASSERT_TRUE(typed) << shown;
            f.core.applyParameter(i, *typed);
            // Texts are compared and not values, since one text stands for a whole span: a level
            // shows 7 from 0.07 until it reaches 0.08.
            ASSERT_EQ(displayOf(f, i), shown) << "x " << x;
        }
    }
}

// Every number the display can show, typed as the display writes it.
TEST_F(ParameterTest, EveryNumberInRangeTypesToItself) {
    CoreFixture f(folder.modulePath());
    for (int i = 0; i < paramNames; ++i) {
        const ParameterRow& row = parameterTable[i];
        const ConversionLaw& law = row.law();
        // Looks at the row just before and no further, so a conversion that comes back later in
        // the table is run again, which costs time but changes no result.
        if (i > 0 && row.conversion == parameterTable[i - 1].conversion) continue;   // same law, same texts
        SCOPED_TRACE(row.fullName);
        const int hundredths = law.decimals > 0 ? 100 : 1;
        // n counts in steps of the last digit shown, so the chorus rate runs from 1 for 0.01 to
        // 1991 for 19.91. Adding 0.5 before the cast keeps a product that lands just under 1991
        // from being cut to 1990.
        for (int n = int(law.minimum * hundredths + 0.5f); n <= int(law.maximum * hundredths + 0.5f); ++n) {
            char typed[16];
            if (law.decimals > 0) {
                std::snprintf(typed, sizeof typed, "%.2f", n / 100.0);
            } else if (law.names) {
                // The names start at the law's minimum, so n = 1 reads names[0], "1:Mono".
                std::snprintf(typed, sizeof typed, "%s", law.names[n - int(law.minimum)]);
            } else {
                std::snprintf(typed, sizeof typed, "%d", n);
            }
            const std::optional<float> x = row.normalisedFromText(typed);
            ASSERT_TRUE(x) << typed;
            f.core.applyParameter(i, *x);
            ASSERT_EQ(displayOf(f, i), typed);
        }
    }
}
