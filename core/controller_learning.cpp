// The learned controllers' map and the audio thread's side of learning.
#include "controller_learning.h"

#include "parameter_table.h"

// The range is tested first, so any number can be asked about: restore passes whatever byte a
// saved map holds, and none, which lies beyond kParams, gives false.
bool ControllerLearning::learnableParameter(int32_t parameter) {
    return parameter >= 0 && parameter < kParams && parameterTable[parameter].conversion != convNone;
}

// Zero would mean parameter 0, so a core whose memory was just zeroed needs this before its map is
// read. reportValue may keep old numbers, as they are read only for bits set in unreported.
void ControllerLearning::forgetAll() {
    for (std::atomic<uint8_t>& p : parameterOf) p.store(none, std::memory_order_relaxed);
    armed.store(none, std::memory_order_relaxed);
    bound.store(0, std::memory_order_relaxed);
    unreported.store(0, std::memory_order_relaxed);
}

void ControllerLearning::capture(LearnedControllers& map) const {
    for (int32_t c = 0; c < 128; ++c) map.parameterOf[c] = parameterOf[c].load(std::memory_order_relaxed);
}

void ControllerLearning::restore(const LearnedControllers& map) {
    uint32_t taken = 0;
    for (int32_t c = 0; c < 128; ++c) {
        const uint8_t p = map.parameterOf[c];
        // The lowest controller wins: if 20 and 21 both name parameter 5, 20 keeps it and 21 gets
        // none. learnableParameter must come before the shift, which is undefined for a p of 32 or
        // more.
        const bool keep = learnable(c) && learnableParameter(p) && !(taken & (uint32_t(1) << p));
        if (keep) taken |= uint32_t(1) << p;
        parameterOf[c].store(keep ? p : none, std::memory_order_release);
    }
}

int32_t ControllerLearning::controllerOf(int32_t parameter) const {
    for (int32_t c = 0; c < 128; ++c)
        if (parameterOf[c].load(std::memory_order_relaxed) == parameter) return c;
    return -1;
}

bool ControllerLearning::arm(int32_t parameter) {
    if (!learnableParameter(parameter)) return false;
    armed.store(uint8_t(parameter), std::memory_order_release);
    return true;
}

void ControllerLearning::forget(int32_t parameter) {
    uint8_t wanted = uint8_t(parameter);
    armed.compare_exchange_strong(wanted, none, std::memory_order_acq_rel);
    for (std::atomic<uint8_t>& p : parameterOf)
        if (p.load(std::memory_order_relaxed) == parameter) p.store(none, std::memory_order_release);
}

bool ControllerLearning::takeBinding(int32_t& controller, int32_t& parameter) {
    if (bound.load(std::memory_order_relaxed) == 0) return false;
    const uint16_t b = bound.exchange(0, std::memory_order_acquire);
    if (b == 0) return false;
    // Bit 15 keeps controller 0 with parameter 0 apart from the empty 0, and the mask strips it:
    // 0x9405 gives controller 20, parameter 5.
    controller = (b >> 8) & 0x7F;
    parameter = b & 0xFF;
    return true;
}

uint8_t ControllerLearning::receive(int32_t controller, int32_t value, float& normalised) {
    if (!learnable(controller)) return none;
    uint8_t wanted = armed.load(std::memory_order_relaxed);
    // The exchange settles a race with a writer that disarms or rearms after the load: if it
    // fails, nothing is bound by this message. If it succeeds, the same message also moves the
    // parameter just bound.
    if (wanted != none && armed.compare_exchange_strong(wanted, none, std::memory_order_acq_rel)) {
        // One controller per parameter: the one learned last.
        for (std::atomic<uint8_t>& p : parameterOf)
            if (p.load(std::memory_order_relaxed) == wanted) p.store(none, std::memory_order_relaxed);
        parameterOf[controller].store(wanted, std::memory_order_release);
        bound.store(uint16_t(0x8000 | controller << 8 | wanted), std::memory_order_release);
    }
    const uint8_t p = parameterOf[controller].load(std::memory_order_acquire);
    if (p >= kParams) return none;
    // 127 must reach the very end of the travel.
    normalised = float(value) / 127.0f;
    return p;
}
