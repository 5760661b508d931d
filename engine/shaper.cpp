#include "shaper.h"
#include <cmath>
#include <cstdint>
#include <new>
#include "single_math.h"

namespace {

constexpr int32_t kShaperEntries = 512;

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
    if (buffer == nullptr || !shapes()) return;
    const ShaperCurve curve(*this);
    for (int32_t k = 0; k < n; ++k) buffer[k] = curve.shape(buffer[k]);
}
