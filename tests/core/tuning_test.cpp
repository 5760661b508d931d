/*
 * Feeds scale and keyboard-map texts, written as literals, through the two parsers, then joins
 * parsed results into per-note frequencies and compares them with values worked out here. Parsed
 * and ParsedMap run their parser in the constructor and keep result, message and success flag
 * together, so a test looks at ok before it relies on the scale or map. Refused texts are matched
 * by a fragment of their message. The tuning tests hand a scale and a map to tuneNotes and check
 * frequencies and silent flags by note number.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tuning.h"

namespace {

// The scale is on the heap and is built by its member initializer, so it exists before the
// constructor's body passes *scale to the parser. The text goes in as pointer and length, so an
// empty file is simply length 0.
struct Parsed {
    std::unique_ptr<Scale> scale{new Scale()};
    TuningMessage message;
    bool ok;
    explicit Parsed(const std::string& text) { ok = parseScale(text.data(), text.size(), *scale, message); }
};

struct ParsedMap {
    std::unique_ptr<KeyboardMap> map{new KeyboardMap()};
    TuningMessage message;
    bool ok;
    explicit ParsedMap(const std::string& text) { ok = parseKeyboardMap(text.data(), text.size(), *map, message); }
};

// The ratio must be above 0. For example 3/2 gives 1200 * log2(1.5), about 701.955, and 2/1 gives
// 1200.
double cents(double ratio) { return 1200.0 * std::log2(ratio); }

TEST(ScaleFile, GoodFilesReadByTheFormatsRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> cents;
        const char* description;
    };
    // A value with a point is cents, one without is a ratio: in the first row 100.0 is 100 cents,
    // while the bare 2 means 2/1 and gives 1200. A note may lie below the unison, as -50.5 does,
    // as long as the last one, the period, lies above it.
    const Case cases[] = {
        {"comments anywhere, cents and ratios", "! a comment\nJust\n! another\n 3\n 100.0\n3/2\n2\n", {100.0, cents(1.5), 1200.0}, "Just"},
        {"blank description, counts and values after spaces", "\n   2  notes\n\t-50.5 cents below\n  2/1 octave\n", {-50.5, 1200.0}, ""},
        {"text after the value, CRLF line ends", "x\r\n2\r\n 701.955 fifth\r\n 1200. period\r\n", {701.955, 1200.0}, "x"},
        {"a period without digits after it, and lines after the last note", "d\n1\n1200.\nignored\n", {1200.0}, "d"},
        {"largest terms", "big\n1\n2147483647/1073741824\n", {cents(2147483647.0 / 1073741824.0)}, "big"},
        {"a ratio with the text right after", "r\n1\n3/1(tritave)\n", {cents(3.0)}, "r"},
    };
    for (const Case& c : cases) {
        Parsed p(c.text);
        ASSERT_TRUE(p.ok) << c.what << ": " << p.message.text;
        // This has to stop the test on a mismatch, since the loop below indexes the parsed cents
        // by the expected count.
        ASSERT_EQ(p.scale->count, int32_t(c.cents.size())) << c.what;
        for (size_t i = 0; i < c.cents.size(); ++i) EXPECT_NEAR(p.scale->cents[i], c.cents[i], 1e-9) << c.what << " " << i;
        EXPECT_STREQ(p.scale->description, c.description) << c.what;
    }
    // The description's Latin-1 becomes UTF-8 for the editor.
    Parsed latin(std::string("Ptolem\xe9""e\n1\n2/1\n"));
    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one. The single byte E9 comes back as the two bytes C3 A9.
    ASSERT_TRUE(latin.ok);
    EXPECT_STREQ(latin.scale->description, "Ptolem\xc3\xa9""e");
}

TEST(ScaleFile, DegreesBeyondThePeriodRepeatIt) {
    // The last value is the period, so three notes repeat every 1000 cents rather than every
    // octave, and degree 0 is the unison that the file does not list.
    Parsed p("t\n3\n200.0\n300.0\n1000.0\n");
    ASSERT_TRUE(p.ok);
    EXPECT_DOUBLE_EQ(p.scale->centsOf(0), 0.0);
    EXPECT_DOUBLE_EQ(p.scale->centsOf(2), 300.0);
    // Degree 4 is one period of three degrees plus degree 1: 1000 + 200.
    EXPECT_DOUBLE_EQ(p.scale->centsOf(4), 1200.0);
    // Negative degrees round down to the period below: -1 is period -1 plus degree 2, so 300 -
    // 1000 = -700.
    EXPECT_DOUBLE_EQ(p.scale->centsOf(-1), 300.0 - 1000.0);
    EXPECT_DOUBLE_EQ(p.scale->centsOf(-3), -1000.0);
}

TEST(ScaleFile, BadFilesSayWhyAndLeaveTheScaleAsItWas) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "no description"},
        {"! only comments\n", "no description"},
        {"d\n", "ends before the number of notes"},
        {"d\nsome\n", "line 2: the number of notes is no whole number"},
        {"d\n0\n", "1 to 1024 notes"},
        {"d\n-3\n", "1 to 1024 notes"},
        {"d\n3\n100.0\n2/1\n", "ends after 2 of its 3 notes"},
        {"d\n1\n3/2/1\n", "at most one slash"},
        {"d\n1\n2147483648/2\n", "at most 2147483647"},
        {"d\n1\n3/2147483648\n", "at most 2147483647"},
        {"d\n1\n3/0\n", "above 0"},
        {"d\n1\n0/5\n", "above 0"},
        {"d\n1\n-3/2\n", "cannot have a sign"},
        {"d\n1\n3/\n", "no denominator"},
        {"d\n1\nfifth\n", "line 3: no pitch value"},
        {"d\n2\n\n2/1\n", "line 3: no pitch value"},
        {"d\n1\n-1200.0\n", "the period, must lie above the unison"},
    };
    std::unique_ptr<Scale> kept(new Scale());
    // A marker that no row declares as its number of notes, so a parser that stored its count
    // before finding the error would be caught by the check in the loop.
    kept->count = 7;
    for (const Case& c : cases) {
        TuningMessage message;
        EXPECT_FALSE(parseScale(c.text.data(), c.text.size(), *kept, message)) << c.text;
        EXPECT_NE(std::string(message.text).find(c.message), std::string::npos) << c.text << " -> " << message.text;
        EXPECT_EQ(kept->count, 7);
    }
}

TEST(KeyboardMapFile, FieldsAndMap) {
    ParsedMap m("! size\n12\n 0\n127\n60\n69\n432.5 Hz\n12\n0\nx\n1\n! comment among the keys\nx\n2\n3\n");
    ASSERT_TRUE(m.ok) << m.message.text;
    EXPECT_EQ(m.map->size, 12);
    EXPECT_EQ(m.map->first, 0);
    EXPECT_EQ(m.map->last, 127);
    EXPECT_EQ(m.map->middle, 60);
    EXPECT_EQ(m.map->reference, 69);
    EXPECT_DOUBLE_EQ(m.map->frequency, 432.5);
    EXPECT_EQ(m.map->octaveDegree, 12);
    // x becomes -1. The file gives six of the twelve entries (0, x, 1, x, 2, 3), and the other six
    // are filled with -1 as well.
    const int32_t expected[12] = {0, -1, 1, -1, 2, 3, -1, -1, -1, -1, -1, -1};   // left out at the end: silent
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.map->degree[i], expected[i]) << i;
}

TEST(KeyboardMapFile, BadFilesSayWhy) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "ends before the map size"},
        {"-1\n", "the map size must be"},
        {"12\n0\n", "ends before the last note"},
        {"12\n0\n128\n", "the last note must be"},
        {"12\n100\n20\n60\n69\n440\n12\n", "first note lies above the last"},
        {"12\n0\n127\n60\n69\nloud\n12\n", "reference frequency must be a number above 0"},
        {"12\n0\n127\n60\n69\n-440\n12\n", "reference frequency must be a number above 0"},
        {"12\n0\n127\n60\n69\n440\n", "ends before the octave degree"},
        {"12\n0\n127\n60\n69\n440\n12\n0\ny\n", "line 9: a map entry"},
    };
    for (const Case& c : cases) {
        ParsedMap m(c.text);
        EXPECT_FALSE(m.ok) << c.text;
        EXPECT_NE(std::string(m.message.text).find(c.message), std::string::npos) << c.text << " -> " << m.message.text;
    }
}

TEST(NoteTuning, AScaleThroughAMap) {
    // A whole-tone scale of six notes; the map plays it on the white keys
    // C D E . G A B, with F silent and the black keys silent.
    Parsed scale("w\n6\n200.0\n400.0\n600.0\n800.0\n1000.0\n1200.0\n");
    // Notes 48 to 84, middle 60, reference 69 at 440 Hz, and six degrees for each repetition of
    // twelve keys. Note 69 is nine keys above the middle, and entry 9 is degree 4.
    ParsedMap map("12\n48\n84\n60\n69\n440\n6\n0\nx\n1\nx\n2\nx\nx\n3\nx\n4\nx\n5\n");
    ASSERT_TRUE(scale.ok && map.ok) << map.message.text;
    NoteTuning notes;
    TuningMessage message;
    ASSERT_TRUE(tuneNotes(*scale.scale, *map.map, notes, message)) << message.text;
    // A4 (degree 4, 800 cents above C) sounds 440 Hz.
    const double c4 = 440.0 / std::exp2(800.0 / 1200.0);
    struct Key { int note; double hz; };
    // Note 71 is entry 11, degree 5, so 1000 cents. Note 72 starts the next repetition, which adds
    // six degrees, one whole period of 1200 cents. Notes 48 and 84 are the ends of the map's range
    // and still sound.
    for (Key k : {Key{60, c4}, Key{62, c4 * std::exp2(200.0 / 1200)}, Key{69, 440.0},
                  Key{71, c4 * std::exp2(1000.0 / 1200)}, Key{72, c4 * 2.0}, Key{48, c4 / 2.0}, Key{84, c4 * 4.0}}) {
        EXPECT_FALSE(notes.silent[k.note]) << k.note;
        EXPECT_NEAR(notes.frequency[k.note], k.hz, k.hz * 1e-12) << k.note;
    }
    // The first six are x entries of the map; 47 and 85 lie just outside its range of 48 to 84.
    for (int silent : {61, 63, 65, 66, 68, 70, 47, 85, 0, 127}) EXPECT_TRUE(notes.silent[silent]) << silent;
}

TEST(NoteTuning, MapsLongerThanTheScaleAndLinearMaps) {
    Parsed scale("tri\n3\n400.0\n700.0\n1200.0\n");
    ASSERT_TRUE(scale.ok);
    // Five keys of map for three notes: degrees 3 and 4 lie in the next period.
    ParsedMap longMap("5\n0\n127\n60\n60\n100\n5\n0\n1\n2\n3\n4\n");
    // With map size 0 there are no entries and each key is one degree from the next, so note n
    // plays degree n - 60.
    ParsedMap linear("0\n0\n127\n60\n60\n100\n0\n");
    ASSERT_TRUE(longMap.ok && linear.ok);
    NoteTuning a, b;
    TuningMessage message;
    ASSERT_TRUE(tuneNotes(*scale.scale, *longMap.map, a, message));
    ASSERT_TRUE(tuneNotes(*scale.scale, *linear.map, b, message));
    EXPECT_NEAR(a.frequency[63], 200.0, 1e-9);                               // degree 3: the period
    EXPECT_NEAR(a.frequency[64], 200.0 * std::exp2(400.0 / 1200), 1e-9);     // degree 4
    // The next repetition rises by degree 5 (two periods less a third).
    EXPECT_NEAR(a.frequency[65], 100.0 * std::exp2((1200.0 + 700.0) / 1200), 1e-9);
    EXPECT_TRUE(a.silent[127]);   // 2^21 times 100 Hz
    for (int n = 0; n < 128; ++n) {
        const double hz = 100.0 * std::exp2(scale.scale->centsOf(n - 60) / 1200);
        // Notes below 0.001 Hz or above 1 MHz are silent. Note 0 is degree -60, twenty periods
        // down, about 0.0001 Hz, so it is silent; note 60 is 100 Hz and sounds.
        EXPECT_EQ(b.silent[n], hz < 1e-3 || hz > 1e6) << n;
        if (!b.silent[n]) {
            EXPECT_NEAR(b.frequency[n], hz, 1e-9 * hz);
        }
    }
}

TEST(NoteTuning, ASilentReferenceIsRefused) {
    Parsed scale("e\n12\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n1000.\n1100.\n1200.\n");
    // Only entry 0 has a degree. The reference, note 61, falls on entry 1, the x, so there is no
    // pitch to tie the 440 Hz to and the tuning is refused.
    ParsedMap map("12\n0\n127\n60\n61\n440\n12\n0\nx\n");
    ASSERT_TRUE(scale.ok && map.ok);
    NoteTuning notes;
    TuningMessage message;
    EXPECT_FALSE(tuneNotes(*scale.scale, *map.map, notes, message));
    EXPECT_NE(std::string(message.text).find("reference note 61"), std::string::npos) << message.text;
    // The same scale through the standard map is equal temperament.
    KeyboardMap standard;
    KeyboardMap::standard(standard);
    NoteTuning equal;
    equalTemperament(equal);
    ASSERT_TRUE(tuneNotes(*scale.scale, standard, notes, message));
    // The tolerance is relative to each frequency, so low and high notes are held to the same
    // precision.
    for (int n = 0; n < 128; ++n) EXPECT_NEAR(notes.frequency[n], equal.frequency[n], equal.frequency[n] * 1e-12);
}

}  // namespace
