#pragma once
#include <cstdint>

// Which parameter each MIDI controller moves, as learned in the editor. It
// belongs to the instance (it is kept in the host's state), never to a patch.
// One byte per controller keeps the stored form and the live form the same.
struct LearnedControllers {
    static constexpr uint8_t none = 0xFF;
    uint8_t parameterOf[128];   // parameter index per controller number, or none

    void forgetAll() {
        for (uint8_t& p : parameterOf) p = none;
    }
    bool any() const {
        for (uint8_t p : parameterOf)
            if (p != none) return true;
        return false;
    }
};
