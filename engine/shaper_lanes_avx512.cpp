// The output shaper for AVX-512, sixteen lanes; built with AVX-512, without
// FMA.
#include <immintrin.h>
#include "shaper_lanes_kernel.h"

namespace {

template <>
ShapeLanes<16>::F gatherShape<16>(const float* table, ShapeLanes<16>::I index) {
    return reinterpret_cast<ShapeLanes<16>::F>(
        _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, reinterpret_cast<__m512i>(index), table, 4));
}

}  // namespace

int32_t shapeAvx512(const ShaperLanes& curve, float* buffer, int32_t n) {
    return shapeLanes<16>(curve, buffer, n);
}
