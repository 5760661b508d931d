#pragma once
#include <cstdint>
#include "patch_record.h"

// Draws one segment of a component's shape into scratch[0..len), without its
// volume. Returns false when the component's kind or settings draw nothing.
bool drawSegment(const FormComponent& component, int32_t len, float* scratch);
