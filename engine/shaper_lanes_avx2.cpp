// The output shaper for AVX2, eight lanes; built with AVX2, without FMA.
#include <immintrin.h>
#include "shaper_lanes_kernel.h"

namespace {

template <>
ShapeLanes<8>::F gatherShape<8>(const float* table, ShapeLanes<8>::I index) {
    return reinterpret_cast<ShapeLanes<8>::F>(_mm256_i32gather_ps(table, reinterpret_cast<__m256i>(index), 4));
}

}  // namespace

int32_t shapeAvx2(const ShaperLanes& curve, float* buffer, int32_t n) {
    return shapeLanes<8>(curve, buffer, n);
}
