#pragma once
#include <cmath>
#include <cstdint>

struct OutputShaper {
    int32_t shaperSize;
    float* shaperTable;
    float shaperGain;

    void runShaper(float* buffer, int32_t n) const;
    // False without a usable table: runShaper then leaves the signal alone.
    bool shapes() const { return shaperTable != nullptr && shaperSize >= 2; }

    // Allocates and fills the 512-entry arctangent curve; false (and the
    // previous table kept) when the allocation fails.
    bool createTable();
    void releaseTable();
};

// One sample of OutputShaper::runShaper's curve, for a shaper that shapes();
// the constants are those of the shaper's table.
struct ShaperCurve {
    const float* table = nullptr;
    float gainScale = 0.0f;   // shaperGain
    float size = 0.0f;        // shaperSize as a float
    float tableEnd = 0.0f;    // shaperSize - 2
    float lastIndex = 0.0f;   // shaperSize - 1
    float last = 0.0f;        // the last entry
    float lastSlope = 0.0f;   // the last entry minus the one before

    ShaperCurve() = default;
    explicit ShaperCurve(const OutputShaper& s)
        : table(s.shaperTable), gainScale(s.shaperGain), size(static_cast<float>(s.shaperSize)),
          tableEnd(static_cast<float>(s.shaperSize - 2)), lastIndex(static_cast<float>(s.shaperSize - 1)),
          last(s.shaperTable[s.shaperSize - 1]),
          lastSlope(s.shaperTable[s.shaperSize - 1] - s.shaperTable[s.shaperSize - 2]) {}

    float shape(float x) const {
        // Keeps the straight-line continuation past the table finite for any
        // finite input; a signal that is no number, or infinite, is silenced.
        constexpr float kMaxPosition = 1e30f;
        if (!std::isfinite(x)) return 0.0f;
        float a = std::fabs(x * gainScale) * 0.15f * size;
        float y = 0.0f;   // a position that is no number stays silent
        if (a < tableEnd) {
            const int32_t i = static_cast<int32_t>(a);
            y = table[i] + (table[i + 1] - table[i]) * (a - static_cast<float>(i));
        } else if (a >= tableEnd) {
            if (a > kMaxPosition) a = kMaxPosition;
            y = last + lastSlope * (a - lastIndex);
        }
        return x < 0.0f ? -y : y;
    }
};
