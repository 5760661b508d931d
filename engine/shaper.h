#pragma once
#include <cstdint>

struct OutputShaper {
    int32_t shaperSize;
    float* shaperTable;
    float shaperGain;

    void runShaper(float* buffer, int32_t n) const;
};
