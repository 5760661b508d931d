#pragma once
#include <cstdint>

// The last steps of every waveform build: taper both ends by the alias
// percentage, normalise, and install the build buffer in the playing table.
// The playing table changes only here, in one copy.
void finishWave(float* build, float* table, int32_t length, int8_t alias);
