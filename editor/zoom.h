#pragma once
#include <cstdint>

// The zoom steps the editor offers, in percent of the designed panel. Every
// layout coordinate, font height and line width is multiplied by the step's
// scale, so each step is drawn afresh at its size rather than stretched.
constexpr int32_t kZoomSteps[] = {100, 125, 150, 200, 300};
constexpr int32_t kZoomStepCount = sizeof kZoomSteps / sizeof kZoomSteps[0];

bool isZoomStep(int32_t percent);
// The offered step nearest to a scale (1.0 = 100 %); ties go to the smaller
// step, anything that is not a positive number to 100 %.
int32_t nearestZoomStep(double scale);
float zoomScale(int32_t percent);
int32_t zoomPercent(float scale);

// A length of the design at a scale, truncated as every layout coordinate is.
int32_t scaledLength(int32_t length, float scale);
// The width of a line that is one pixel wide in the design: one pixel up to
// 125 %, then the scale rounded.
int32_t lineWidth(float scale);
