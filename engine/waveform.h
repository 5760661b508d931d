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
