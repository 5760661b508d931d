/*
 * Converts between percentages and scales through the kZoomSteps table, while the length helpers
 * apply whatever scale they are given.
 */
#include "zoom.h"

#include <cmath>

bool isZoomStep(int32_t percent) {
    for (int32_t step : kZoomSteps)
        if (step == percent) return true;
    return false;
}

int32_t nearestZoomStep(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) return 100;
    int32_t best = kZoomSteps[0];
    double bestDistance = std::fabs(scale * 100.0 - best);
    for (int32_t step : kZoomSteps) {
        const double distance = std::fabs(scale * 100.0 - step);
        // Strict, so with ascending steps a scale of 1.75, 25 away from both 150 and 200, stays at
        // 150.
        if (distance < bestDistance) {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}

float zoomScale(int32_t percent) {
    // An unlisted percent is not snapped: 130 gives 1.0, not 1.25.
    return isZoomStep(percent) ? static_cast<float>(percent) / 100.0f : 1.0f;
}

int32_t zoomPercent(float scale) { return nearestZoomStep(static_cast<double>(scale)); }

int32_t scaledLength(int32_t length, float scale) {
    return static_cast<int32_t>(static_cast<float>(length) * scale);
}

int32_t lineWidth(float scale) {
    // Halves round away from zero, so 1.5 gives 2.
    const int32_t width = static_cast<int32_t>(std::lround(static_cast<double>(scale)));
    return width < 1 ? 1 : width;
}
