#pragma once
#include <cstdint>

struct OutputShaper {
    int32_t shaperSize;
    float* shaperTable;
    float shaperGain;

    void runShaper(float* buffer, int32_t n) const;

    // Allocates and fills the 512-entry arctangent curve; false (and the
    // previous table kept) when the allocation fails.
    bool createTable();
    void releaseTable();
};
