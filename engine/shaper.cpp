#include "shaper.h"
#include <cmath>
#include <cstdint>
#include <new>
#include "single_math.h"

namespace {

constexpr int32_t kShaperEntries = 512;
// Keeps the straight-line continuation past the table finite for any finite
// input.
constexpr float kMaxPosition = 1e30f;

}  // namespace

bool OutputShaper::createTable() {
    float* table = new (std::nothrow) float[kShaperEntries];
    if (table == nullptr) return false;
    for (int32_t i = 0; i < kShaperEntries; ++i)
        table[i] = atanSingle(static_cast<float>(i) * 0.0048828125f) * 0.8401314f;
    delete[] shaperTable;
    shaperTable = table;
    shaperSize = kShaperEntries;
    return true;
}

void OutputShaper::releaseTable() {
    delete[] shaperTable;
    shaperTable = nullptr;
    shaperSize = 0;
}

// An odd arctangent curve from the table, continued past its end along the
// line through the last two entries, so loud signals bend but never clip.
void OutputShaper::runShaper(float* buffer, int32_t n) const {
    if (buffer == nullptr || shaperTable == nullptr || shaperSize < 2) return;
    const float* T = shaperTable;
    const int32_t N = shaperSize;
    const float last = T[N - 1];
    const float lastSlope = T[N - 1] - T[N - 2];
    const float tableEnd = static_cast<float>(N - 2);
    const float lastIndex = static_cast<float>(N - 1);
    for (int32_t k = 0; k < n; ++k) {
        const float x = buffer[k];
        if (!std::isfinite(x)) {
            buffer[k] = 0.0f;
            continue;
        }
        float a = std::fabs(x * shaperGain) * 0.15f * static_cast<float>(N);
        float y = 0.0f;   // a position that is no number stays silent
        if (a < tableEnd) {
            const int32_t i = static_cast<int32_t>(a);
            y = T[i] + (T[i + 1] - T[i]) * (a - static_cast<float>(i));
        } else if (a >= tableEnd) {
            if (a > kMaxPosition) a = kMaxPosition;
            y = last + lastSlope * (a - lastIndex);
        }
        buffer[k] = x < 0.0f ? -y : y;
    }
}
