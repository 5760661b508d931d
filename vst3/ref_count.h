#pragma once
// The reference counting every object of ours that a host holds shares: it
// lives until its last reference is released, and queryInterface hands out
// the interface asked for with a reference of its own.
#include <atomic>
#include <cstdint>

#include "vst3_abi.h"

namespace vst3 {

struct RefCount {
    std::atomic<uint32_t> count{1};

    uint32_t add() { return count.fetch_add(1) + 1; }
    // The references left; the last release deletes the object.
    template <typename Object>
    uint32_t release(Object* object) {
        const uint32_t left = count.fetch_sub(1) - 1;
        if (left == 0) delete object;
        return left;
    }
};

// queryInterface's answer for `found`, the interface asked for or null.
template <typename Object>
tresult handOutInterface(Object& object, void* found, void** result) {
    *result = found;
    if (!found) return kNoInterface;
    object.addRef();
    return kResultOk;
}

}  // namespace vst3
