#pragma once
#include <cstdint>
#include "filter.h"
#include "shaper.h"

// The output chain after the chorus: high-pass, low-pass, shaper, and the
// copy to the second output (second may be null or equal to out). While both
// filters run their plain recursion it makes one pass, so the two
// recursions overlap; otherwise each stage runs on the block in turn. On the
// AVX2 and AVX-512 paths (a VoicePath; 0, the widest this processor has) the
// shaper follows over each slice in vector lanes. A block of a few samples
// skips that set-up and goes one sample at a time (silence through sections
// at rest, the usual case with no voice sounding, without stepping them).
// The output is the same every way.
void runOutputChain(FilterSection& hpf, FilterSection& lpf, const OutputShaper& shaper, float* out,
                    float* second, int32_t n, uint8_t path = 0);
