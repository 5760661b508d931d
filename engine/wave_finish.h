#pragma once
#include <cstdint>

// The last steps of every waveform build: taper both ends by the alias
// percentage and normalise (shapeWave), then install the build buffer in the
// playing table, in one copy (finishWave), or by exchanging the two buffers
// (a build made ahead, EngineState::rebuildWaveform).
void shapeWave(float* build, int32_t length, int8_t alias);
void finishWave(float* build, float* table, int32_t length, int8_t alias);
