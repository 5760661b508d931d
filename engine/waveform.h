#pragma once
#include <cstdint>
#include "patch_record.h"

// Buffer operations of the waveform builder. Any of them with n <= 0 does nothing.
void clearWave(int32_t n, float* buffer);
// Adds one component, drawn first into scratch (n floats, the caller's; null
// for one of its own), so a component that would not be finite adds nothing.
void addComponent(const FormComponent& component, int32_t n, float* buffer, float* scratch = nullptr);
void normaliseWave(int32_t n, float* buffer);

// Linear-interpolating read of a table of length L at position x, wrapped
// into 0 <= x < L. A position that is not finite reads as 0.
float tableRead(const float* table, int32_t length, float x);

struct WaveDrawWatch;
// A whole wave for `components` and `alias`, drawn into build (length
// floats) with scratch as the components' drawing space, tapered and
// normalised: exactly what the engine's own rebuild installs.
void drawWave(float* build, float* scratch, int32_t length, const FormComponent* components, int8_t alias,
              const WaveDrawWatch* watch);
// The modulation table of mode 1..3 (others clamped), length floats.
void drawModTable(float* table, int32_t length, int32_t mode);
int32_t validModMode(int32_t mode);
