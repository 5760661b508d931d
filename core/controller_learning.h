#pragma once
// MIDI controllers the user taught to move a parameter. The map lives here
// as one atomic byte per controller, so the audio thread reads it without a
// lock and binds a controller itself while learning is armed; writers (the
// editor's commands, a host's state) change it under the writers' lock,
// which keeps them apart from each other only. A learned controller's
// message moves its parameter as a host's automation does, and the edit it
// makes waits here, one bit per parameter, until the shell's idle or
// process side reports it to the host.
#include <atomic>
#include <cstdint>

#include "counts.h"
#include "learned_controllers.h"

struct ControllerLearning {
    static constexpr uint8_t none = LearnedControllers::none;

    std::atomic<uint8_t> parameterOf[128];
    // The parameter the next controller message binds to, or none.
    std::atomic<uint8_t> armed;
    // The last binding the audio thread made, for the editor: bit 15 set,
    // the controller in bits 8..14, the parameter below; 0 when taken.
    std::atomic<uint16_t> bound;
    // Edits of learned controllers the host has not heard of, and the value
    // each last gave its parameter. A host's own value of the parameter
    // clears its bit: the host sent it itself and hears nothing back.
    std::atomic<uint32_t> unreported;
    std::atomic<float> reportValue[kParams];
    // Learned controllers' changes so far: the audio thread's own count,
    // for a shell that makes them at once offline.
    uint32_t moves;

    // Controllers that keep their meaning whatever is learned: all sound
    // off and all notes off must always end every note.
    static bool learnable(int32_t controller) {
        return controller >= 0 && controller < 128 && controller != 120 && controller != 123;
    }
    // Parameters a controller may move: those the host sees and automates.
    static bool learnableParameter(int32_t parameter);

    void forgetAll();
    void capture(LearnedControllers& map) const;
    // Entries that are not learnable (120 and 123, a parameter out of
    // range, a second controller of one parameter) are left out.
    void restore(const LearnedControllers& map);
    // The controller that moves `parameter`, or -1.
    int32_t controllerOf(int32_t parameter) const;

    // Writers.
    bool arm(int32_t parameter);
    void forget(int32_t parameter);
    // The editor, at idle: the binding made since the last call, if any.
    bool takeBinding(int32_t& controller, int32_t& parameter);

    // Audio thread. A controller message: when learning is armed it binds
    // the controller; then the parameter it moves (none when it moves
    // nothing) with the value it gives, 0..127 over the whole travel.
    uint8_t receive(int32_t controller, int32_t value, float& normalised);
    // An edit for the host to hear of.
    void owe(int32_t parameter, float value) {
        ++moves;
        reportValue[parameter].store(value, std::memory_order_relaxed);
        unreported.fetch_or(uint32_t(1) << parameter, std::memory_order_release);
    }
    // A host's own value of the parameter: whatever a controller did before
    // it goes unreported (no thread).
    void hostSent(int32_t parameter) {
        if (parameter >= 0 && parameter < kParams)
            unreported.fetch_and(~(uint32_t(1) << parameter), std::memory_order_relaxed);
    }
    // Whoever reports: report(context, parameter, value) for each edit owed.
    template <typename Report>
    void reportOwed(Report&& report) {
        if (unreported.load(std::memory_order_relaxed) == 0) return;
        const uint32_t owed = unreported.exchange(0, std::memory_order_acquire);
        for (int32_t i = 0; i < kParams; ++i)
            if (owed & (uint32_t(1) << i)) report(i, reportValue[i].load(std::memory_order_relaxed));
    }
};
static_assert(kParams <= 32, "a bit of `unreported` per parameter");
static_assert(kParams < ControllerLearning::none, "a parameter index fits a byte other than none");
