#pragma once
#include <cstdint>

// The last steps of every waveform build: taper both ends by the alias
// percentage and normalise. The engine builds in its playing table itself,
// which nothing reads meanwhile; a build made ahead takes its place instead
// (EngineState::rebuildWaveform).
void shapeWave(float* build, int32_t length, int8_t alias);
