/*
 * Detection runs on first use and its result is kept in an atomic; each later request is capped at
 * that value.
 */
#include "voice_path.h"
#include <atomic>

namespace {

// The widest path this processor has, found once. A constant initialiser
// only: nothing here may run an instruction the processor might lack.
std::atomic<int> detectedPath{0};

VoicePath detect() {
#if defined(__x86_64__) || defined(_M_X64)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    // AVX-512 needs all four subsets plus AVX2; a processor with only some of them gets the AVX2
    // path.
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return voicePathAvx512;
    if (avx2) return voicePathAvx2;
    return voicePathSse2;
#else
    return voicePathScalar;
#endif
}

}  // namespace

VoicePath bestVoicePath() {
    int p = detectedPath.load(std::memory_order_relaxed);
    // Zero means not yet detected, since detect() returns 1 or more. Racing threads store the same
    // value, so relaxed order suffices.
    if (p == 0) {
        p = detect();
        detectedPath.store(p, std::memory_order_relaxed);
    }
    return static_cast<VoicePath>(p);
}

VoicePath resolveVoicePath(uint8_t requested) {
    const VoicePath best = bestVoicePath();
    // Relies on the enum running from narrow to wide: with best 3, a request of 4 or 200 gives 3,
    // while 1 stays 1.
    if (requested == voicePathBest || requested > best) return best;
    return static_cast<VoicePath>(requested);
}

const char* voicePathName(VoicePath path) {
    switch (path) {
        case voicePathScalar: return "scalar";
        case voicePathSse2: return "SSE2";
        case voicePathAvx2: return "AVX2";
        case voicePathAvx512: return "AVX-512";
        default: return "best";
    }
}
