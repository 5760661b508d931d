/*
 * Checks the signal stages after the voices, the filter sections and the output shaper, and the
 * modulation table, mostly on bare structs without an engine. A filter test fills in the settings,
 * lets designFilter turn them into coefficients for a rate, then streams samples through
 * runFilter, whose state lasts from call to call. Two designs are compared by exact coefficients,
 * which shows what cut-off was really used even where the setting reads differently. The shaper
 * needs createTable before it shapes anything, and the table tests take a prepared TestEngine
 * because they read its sine and wave tables.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>
#include "engine_state.h"
#include "engine_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Coefficients and state start at zero, so a section gives only silence until designFilter has
// run.
FilterSection section(int8_t type, float cutoff, float q = 0.9f) {
    FilterSection f{};
    f.filterType = type;
    f.cutoff = cutoff;
    f.q = q;
    return f;
}

// The coefficients are divided by a0 and the poles solve z*z + a1*z + a2 = 0, so the gain at 0 Hz
// is (b0 + b1 + b2) / (1 + a1 + a2). For the low-pass at 1000 Hz that is 0.018783 / 0.018783 = 1;
// for the high-pass the numerator sums to about 0.
TEST(Filter, CookbookCoefficients) {
    struct Case { int8_t type; float cutoff; float b0, b1, b2, a1, a2; };
    for (Case c : {Case{filterLowPass, 20000, 0.843838f, 1.687676f, 0.843838f, 1.651165f, 0.724187f},
                   Case{filterLowPass, 1000, 0.0046958f, 0.0093917f, 0.0046958f, -1.834981f, 0.853764f},
                   Case{filterHighPass, 10, 0.999209f, -1.998417f, 0.999209f, -1.998416f, 0.998418f}}) {
        FilterSection f = section(c.type, c.cutoff);
        f.designFilter(44100.0f);
        const float tolerance = 2e-6f;
        EXPECT_NEAR(f.b0, c.b0, tolerance) << c.cutoff;
        EXPECT_NEAR(f.b1, c.b1, tolerance) << c.cutoff;
        EXPECT_NEAR(f.b2, c.b2, tolerance) << c.cutoff;
        EXPECT_NEAR(f.a1, c.a1, tolerance) << c.cutoff;
        EXPECT_NEAR(f.a2, c.a2, tolerance) << c.cutoff;
    }
}

// Exact equality is meant: two sections match only if the same corrected cut-off went through the
// same arithmetic.
bool sameCoefficients(const FilterSection& a, const FilterSection& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// The setting keeps the musician's value; what the rate demands limits only
// the design. The fixed ranges (10 Hz and 100 Hz at least) are corrected in
// the setting itself, as a patch record of 0 has always been.
TEST(Filter, RateLimitsShapeTheDesignNotTheSetting) {
    FilterSection lpf = section(filterLowPass, 20000);
    lpf.designFilter(32000.0f);
    EXPECT_EQ(lpf.cutoff, 20000.0f);
    // 15680 is 0.49 * 32000, the highest cut-off designed at that rate.
    FilterSection limited = section(filterLowPass, 15680);
    limited.designFilter(32000.0f);
    EXPECT_TRUE(sameCoefficients(lpf, limited));
    // Going up in rate must bring back the full 20000 Hz, which would be lost had the lower limit
    // been written into the setting.
    lpf.designFilter(44100.0f);
    EXPECT_EQ(lpf.cutoff, 20000.0f);
    FilterSection plain = section(filterLowPass, 20000);
    plain.designFilter(44100.0f);
    EXPECT_TRUE(sameCoefficients(lpf, plain));

    // stored is what the setting holds afterwards, designedAs the cut-off that gives the same
    // coefficients. The upper limit, 0.49 * 44100 = 21609, leaves the setting alone, while values
    // under the minimum and NaN are replaced in it.
    struct Case { int8_t type; float cutoff, stored, designedAs; };
    for (Case c : {Case{filterHighPass, 0, 10, 10}, Case{filterLowPass, 0, 100, 100},
                   Case{filterHighPass, kNaN, 10, 10}, Case{filterLowPass, kNaN, 100, 100},
                   Case{filterLowPass, kInf, kInf, 21609}, Case{filterHighPass, -5, 10, 10},
                   // A high-pass past half the rate would be unstable.
                   Case{filterHighPass, 1e9f, 1e9f, 21609}, Case{filterHighPass, kInf, kInf, 21609}}) {
        FilterSection f = section(c.type, c.cutoff);
        f.designFilter(44100.0f);
        EXPECT_EQ(f.cutoff, c.stored) << int(c.type) << " " << c.cutoff;
        FilterSection g = section(c.type, c.designedAs);
        g.designFilter(44100.0f);
        EXPECT_TRUE(sameCoefficients(f, g)) << int(c.type) << " " << c.cutoff;
    }
}

// Above 192 kHz the lowest cut-offs are designed as at 192 kHz relative to
// the rate: 10 Hz there would need more resolution than single-precision
// coefficients have. Up to 192 kHz nothing changes.
TEST(Filter, PolesStayInsideTheCircleAtEveryRate) {
    // The distance of the farther pole from the origin; under 1 the filter is stable. For a
    // complex pair a2 is the product of the two poles, so its root is their common radius. Doubles
    // are used because a1 * a1 and 4 * a2 nearly cancel at low cut-offs.
    auto radius = [](const FilterSection& f) {
        const double a1 = f.a1, a2 = f.a2, d = a1 * a1 - 4.0 * a2;
        if (d < 0.0) return std::sqrt(a2);
        return std::max(std::fabs((-a1 + std::sqrt(d)) * 0.5), std::fabs((-a1 - std::sqrt(d)) * 0.5));
    };
    // Steps of 1 % also reach rates where the limits collide: at 10 Hz half the rate is 5 Hz,
    // below the 10 Hz minimum, and the design must still be stable.
    for (double rate = 10.0; rate <= 1536000.0; rate *= 1.01)
        for (int8_t type : {filterHighPass, filterLowPass})
            for (float cutoff : {0.0f, 10.0f, 100.0f, 1000.0f, 20000.0f, 3e38f}) {
                FilterSection f = section(type, cutoff);
                f.designFilter(static_cast<float>(rate));
                // The bound is the radius for 10 Hz at 192 kHz: about 1 - sin(w) / (2 * 0.9) with
                // w = 2 * pi * 10 / 192000, which gives 0.999818.
                ASSERT_LT(radius(f), 0.99982) << rate << " " << int(type) << " " << cutoff;
            }
    for (float rate : {257000.0f, 300000.0f, 705600.0f, 768000.0f, 1000000.0f, 1411200.0f, 1536000.0f}) {
        FilterSection hpf = section(filterHighPass, 10);
        hpf.designFilter(rate);
        EXPECT_EQ(hpf.cutoff, 10.0f);
        // The same fraction of the rate as 10 Hz at 192 kHz: for 768000 Hz the reference is
        // designed at 40 Hz.
        FilterSection relative = section(filterHighPass, 10.0f * rate / 192000.0f);
        relative.designFilter(rate);
        EXPECT_TRUE(sameCoefficients(hpf, relative)) << rate;
    }
}

TEST(Filter, BadRateAndQ) {
    FilterSection f = section(filterLowPass, 1000);
    f.designFilter(44100.0f);
    const FilterSection before = f;
    for (float rate : {0.0f, kNaN, -44100.0f, kInf}) {
        // An unusable rate leaves the previous coefficients in force, so the section keeps
        // filtering as before.
        f.designFilter(rate);
        EXPECT_EQ(f.b0, before.b0) << rate;
        EXPECT_EQ(f.a2, before.a2) << rate;
    }
    for (float q : {0.0f, kNaN, -1.0f}) {
        // Unlike a bad rate, a bad q is replaced in the setting itself and the design goes ahead.
        FilterSection g = section(filterLowPass, 1000, q);
        g.designFilter(44100.0f);
        EXPECT_EQ(g.q, 0.707f) << q;
    }
}

// Stability over everything a patch or a rate can bring: white-ish noise
// through every corrected design stays finite.
TEST(Filter, EveryCorrectedDesignIsStable) {
    for (float rate : {10.0f, 150.0f, 6000.0f, 44100.0f, 192000.0f, 300000.0f, 768000.0f, 1411200.0f})
        for (int8_t type : {filterHighPass, filterLowPass})
            for (float cutoff : {0.0f, 10.0f, 99.0f, 1000.0f, 20000.0f, 1e6f, 3e38f}) {
                FilterSection f = section(type, cutoff);
                f.designFilter(rate);
                std::vector<float> b(20000);
                uint32_t seed = 1;
                for (float& v : b) {
                    seed = seed * 1664525u + 1013904223u;
                    // The upper 24 bits divided by 2^23, less 1, give values from -1 up to just
                    // below 1. The seed restarts for each case, so a failure repeats.
                    v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                }
                f.runFilter(b.data(), static_cast<int32_t>(b.size()));
                for (float v : b) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f)
                    << rate << " " << int(type) << " " << cutoff;
            }
}

TEST(Filter, TinyValuesFlushAndStateCarriesOver) {
    FilterSection f = section(filterLowPass, 1000);
    f.designFilter(44100.0f);
    float tiny[3] = {1e-30f, -1e-26f, 1e-30f};
    f.runFilter(tiny, 3);
    for (float v : tiny) EXPECT_EQ(v, 0.0f);

    // A loud block, then zeros: the tail ends in exact zeros.
    std::vector<float> b(44100 * 3, 0.0f);
    // A square wave of 50 samples per period charges the state. Without flushing, the feedback
    // would shrink through subnormal numbers, which many processors handle slowly.
    for (int i = 0; i < 1000; ++i) b[i] = (i % 50 < 25) ? 1.0f : -1.0f;
    FilterSection a = f, c = f;
    a.runFilter(b.data(), static_cast<int32_t>(b.size()));
    EXPECT_EQ(b.back(), 0.0f);
    EXPECT_EQ(a.y1, 0.0f);
    EXPECT_EQ(a.y2, 0.0f);

    // Re-designing with the same settings mid-stream changes nothing.
    std::vector<float> one(512), two(512);
    for (int i = 0; i < 512; ++i) one[i] = two[i] = std::sin(i * 0.05f);
    FilterSection d = c;
    c.runFilter(one.data(), 256);
    d.runFilter(two.data(), 256);
    // Only d is designed again half way. Exact equality at the end means that neither its state
    // was cleared nor a fade begun.
    d.designFilter(44100.0f);
    c.runFilter(one.data() + 256, 256);
    d.runFilter(two.data() + 256, 256);
    EXPECT_EQ(one, two);
}

// A design arriving while the section holds a signal starts from the state it
// would have reached on the remembered input and fades in over 5 ms: the
// output stays within what the two designs give and soon equals a section
// that had the new design all along. A section at rest takes it at once.
TEST(Filter, NewDesignUnderASignalStartsSettled) {
    constexpr float rate = 44100.0f;
    const int32_t second = 44100;
    std::vector<float> input(size_t(second) * 3 / 2);
    for (size_t i = 0; i < input.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        input[i] = std::sin(6.2831853f * 65.0f * t) + std::sin(6.2831853f * 131.0f * t) +
                   0.5f * std::sin(6.2831853f * 440.0f * t);
    }
    for (auto [type, from, to] : {std::tuple{filterHighPass, 1000.0f, 10.0f}, std::tuple{filterHighPass, 10.0f, 1000.0f},
                                  std::tuple{filterLowPass, 20000.0f, 100.0f}, std::tuple{filterLowPass, 100.0f, 20000.0f}}) {
        // changed switches design after one second; steady has the new design from the start and
        // serves as the reference.
        FilterSection changed = section(type, from), steady = section(type, to);
        for (FilterSection* f : {&changed, &steady}) {
            ASSERT_TRUE(f->prepareHistory(rate));
            f->designFilter(rate);
        }
        std::vector<float> a = input, b = input;
        changed.runFilter(a.data(), second);
        steady.runFilter(b.data(), second);
        float before = 0.0f;
        // The peak of the last 100 ms under the old design, by when the start-up transient has
        // died away.
        for (int32_t i = second - 4410; i < second; ++i) before = std::max(before, std::fabs(a[size_t(i)]));
        changed.cutoff = to;
        changed.designFilter(rate);
        const int32_t rest = static_cast<int32_t>(a.size()) - second;
        changed.runFilter(a.data() + second, rest);
        steady.runFilter(b.data() + second, rest);
        float after = 0.0f, reached = 0.0f;
        for (int32_t i = second; i < second + rest; ++i) {
            after = std::max(after, std::fabs(b[size_t(i)]));
            // 220 samples are the 5 ms of the fade at 44100 Hz; from there on only the remaining
            // difference in state counts.
            if (i >= second + 220) reached = std::max(reached, std::fabs(a[size_t(i)] - b[size_t(i)]));
        }
        // The louder of the two designs sets the ceiling, with 1 % to spare. New coefficients on
        // the old state could overshoot it, above all when a low cut-off is involved.
        for (int32_t i = second; i < second + rest; ++i)
            ASSERT_LE(std::fabs(a[size_t(i)]), 1.01f * std::max(before, after)) << int(type) << " " << to << " " << i;
        EXPECT_LT(reached, 0.03f * after) << int(type) << " " << to;
        changed.releaseHistory();
        steady.releaseHistory();
    }

    FilterSection resting = section(filterHighPass, 1000.0f);
    ASSERT_TRUE(resting.prepareHistory(rate));
    resting.designFilter(rate);
    resting.cutoff = 10.0f;
    // No sample has been run yet, so there is nothing to fade from and the coefficients must be
    // the new ones right after this call.
    resting.designFilter(rate);
    FilterSection direct = section(filterHighPass, 10.0f);
    direct.designFilter(rate);
    EXPECT_TRUE(sameCoefficients(resting, direct));
    resting.releaseHistory();
}

TEST(Shaper, CurveFigures) {
    OutputShaper s{};
    s.shaperGain = 1.0f;
    ASSERT_TRUE(s.createTable());
    EXPECT_EQ(s.shaperSize, 512);
    // The figures fit entry i = atan(2.5 * i / 512) / atan(2.5). Entry 205 is close to atan(1) /
    // atan(2.5) = 0.66, and the last one stays just under 1 because 1 would belong to entry 512.
    EXPECT_EQ(s.shaperTable[0], 0.0f);
    EXPECT_NEAR(s.shaperTable[205], 0.66f, 0.005f);
    EXPECT_NEAR(s.shaperTable[511], 0.99943f, 1e-5f);

    // Past the table the line through its last two entries multiplies their
    // rounding by the distance from the end, hence the wider tolerances.
    struct Case { float x, y, tolerance; };
    // Inside the table the result is atan(0.375 * x) / atan(2.5): for 2 that is 0.6435 / 1.1903 =
    // 0.5406. Beyond about 6.65 the last slope goes on without a limit, so 7 and 10 come out above
    // 1.
    for (Case c : {Case{0, 0, 0}, Case{1, 0.301414f, 2e-6f}, Case{0.01f, 0.0031505f, 2e-7f},
                   Case{2, 0.540624f, 2e-6f}, Case{6, 0.968312f, 2e-6f},
                   Case{6.640625f, 0.998864f, 2e-6f}, Case{7, 1.014562f, 1e-5f},
                   Case{10, 1.145601f, 5e-5f}}) {
        float b[2] = {c.x, -c.x};
        s.runShaper(b, 2);
        EXPECT_NEAR(b[0], c.y, c.tolerance) << c.x;
        // The curve is odd to the last bit: negative input uses the same entries with the sign put
        // back.
        EXPECT_EQ(b[1], -b[0]) << c.x;
    }
    s.releaseTable();
    EXPECT_EQ(s.shaperTable, nullptr);
}

TEST(Shaper, NonFiniteAndHugeInputs) {
    OutputShaper s{};
    s.shaperGain = 1.0f;
    ASSERT_TRUE(s.createTable());
    // NaN and the infinities become silence, while large finite values are still shaped. 3e38 lies
    // just under the float maximum of about 3.4e38, so even a modest scaling up on the way to a
    // table position would overflow.
    float b[6] = {kNaN, kInf, -kInf, 3e38f, -3e38f, 1e-30f};
    s.runShaper(b, 6);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_TRUE(std::isfinite(b[3]) && b[3] > 1.0f);
    EXPECT_EQ(b[4], -b[3]);
    EXPECT_TRUE(std::fabs(b[5]) < 1e-29f);
    s.releaseTable();

    float pass[1] = {0.5f};   // without a table nothing is indexed
    s.runShaper(pass, 1);
    EXPECT_EQ(pass[0], 0.5f);
}

TEST(ModTable, ModesSpanFractionsOfACycle) {
    TestEngine e;
    // Taken once and read after each rebuild, so buildModTable has to refill the same storage.
    const float* t = e->modTable;
    e->buildModTable(4410, 1);
    // A full cycle over 4410 entries peaks at 1102.5, between two entries, so neither of them
    // quite reaches 1.
    EXPECT_LT(t[1102], 1.0f);
    EXPECT_NEAR(t[1102], 1.0f, 1e-6f);
    EXPECT_NEAR(t[1103], 1.0f, 1e-6f);
    EXPECT_NEAR(t[2205], 0.0f, 1e-6f);
    for (int i = 0; i < 4410; ++i) ASSERT_NEAR(t[i], e->sineTable[i], 1e-6f);

    // Mode 2 spreads half a cycle over the table: it never goes negative and peaks in the middle.
    e->buildModTable(4410, 2);
    int peak = 0;
    for (int i = 0; i < 4410; ++i) {
        ASSERT_GE(t[i], 0.0f);
        if (t[i] > t[peak]) peak = i;
    }
    EXPECT_EQ(peak, 2205);

    // Mode 3 covers a third of a cycle. Its quarter-cycle peak falls at 3307.5, where rounding
    // decides which neighbour is larger, and it ends near sin(120 degrees) = 0.866.
    e->buildModTable(4410, 3);
    peak = 0;
    for (int i = 0; i < 4410; ++i)
        if (t[i] > t[peak]) peak = i;
    EXPECT_TRUE(peak == 3307 || peak == 3308) << peak;
    EXPECT_NEAR(t[4409], 0.866f, 0.001f);

    // Modes outside 1..3 come from patch bytes only; they are brought into range.
    std::vector<float> three(t, t + 4410);
    e->buildModTable(4410, 100);
    EXPECT_EQ(std::vector<float>(t, t + 4410), three);
    e->buildModTable(4410, 0);
    // Entry 1102 tells the modes apart: near 1 in mode 1, but about 0.707 in mode 2 and 0.5 in
    // mode 3.
    EXPECT_NEAR(t[1102], 1.0f, 1e-6f);
    e->buildModTable(4410, -7);
    EXPECT_NEAR(t[2205], 0.0f, 1e-6f);
}

TEST(ModTable, SwitchingModeLeavesTheWaveTable) {
    TestEngine e;
    // A copy taken before the switch, since the comparison needs the earlier contents and not a
    // second look at the same memory.
    std::vector<float> wave(e->waveTable, e->waveTable + 4410);
    e->buildModTable(4410, 2);
    EXPECT_EQ(std::vector<float>(e->waveTable, e->waveTable + 4410), wave);
}

}  // namespace
