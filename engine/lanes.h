#pragma once
// Vector lanes for the kernels built once per instruction set (the voice
// lanes, the shaper, the chorus weights): the vector types of each width,
// unaligned loads and stores, splats, and the table gather and the lane mask
// of the instruction set the including file is compiled for. Included only
// by those files; everything here has internal linkage, so each object keeps
// its own copy, compiled for its own instructions.
#include <cstdint>
#include <immintrin.h>

namespace {

template <int W>
struct Lanes {
    typedef float F __attribute__((vector_size(W * 4)));
    typedef int32_t I __attribute__((vector_size(W * 4)));
    typedef double D __attribute__((vector_size(W * 8)));
};

// Unaligned on purpose: the stack of a Windows thread is only 16-byte aligned.
template <typename V, typename T>
inline V load(const T* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <typename V, typename T>
inline void store(T* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

template <int W>
inline typename Lanes<W>::I splatInt(int32_t x) {
    const typename Lanes<W>::I zero = {};
    return zero + x;
}
// -0 + x is x for every x, +0 and -0 included.
template <int W>
inline typename Lanes<W>::F splat(float x) {
    const typename Lanes<W>::I signs = splatInt<W>(INT32_MIN);
    return reinterpret_cast<typename Lanes<W>::F>(signs) + x;
}

// table[index[k]] in each lane k.
template <int W>
typename Lanes<W>::F gatherLanes(const float* table, typename Lanes<W>::I index);
// One bit per lane, set where the lane's sign bit is.
template <int W>
inline unsigned laneBits(typename Lanes<W>::I mask);

#if defined(__AVX2__)
template <>
inline Lanes<8>::F gatherLanes<8>(const float* table, Lanes<8>::I index) {
    return reinterpret_cast<Lanes<8>::F>(_mm256_i32gather_ps(table, reinterpret_cast<__m256i>(index), 4));
}
template <>
inline Lanes<4>::F gatherLanes<4>(const float* table, Lanes<4>::I index) {
    return reinterpret_cast<Lanes<4>::F>(_mm_i32gather_ps(table, reinterpret_cast<__m128i>(index), 4));
}
template <>
inline unsigned laneBits<8>(Lanes<8>::I mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(mask)));
}
#else
// Without a gather instruction, one element at a time.
template <>
inline Lanes<4>::F gatherLanes<4>(const float* table, Lanes<4>::I index) {
    const Lanes<4>::F v = {table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
    return v;
}
#endif

template <>
inline unsigned laneBits<4>(Lanes<4>::I mask) {
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
}

#if defined(__AVX512F__) && defined(__AVX512DQ__)
template <>
inline Lanes<16>::F gatherLanes<16>(const float* table, Lanes<16>::I index) {
    return reinterpret_cast<Lanes<16>::F>(
        _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xFFFF, reinterpret_cast<__m512i>(index), table, 4));
}
template <>
inline unsigned laneBits<16>(Lanes<16>::I mask) {
    return static_cast<unsigned>(_mm512_movepi32_mask(reinterpret_cast<__m512i>(mask)));
}
#endif

}  // namespace
