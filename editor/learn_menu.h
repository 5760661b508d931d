#pragma once
// MIDI learning as a control's menu offers it: the entries for the control
// of a parameter, in order, and what choosing one does. The menu draws the
// texts and calls chooseLearnEntry; the editor's idle calls
// followLearnedBindings so the host hears that the instance changed once a
// controller is bound.
#include <cstdint>

#include "editor_session.h"

enum class LearnAction : uint8_t { learn, forget };

struct LearnMenuEntry {
    LearnAction action;
    bool enabled;
    char text[96];
};
constexpr int32_t kLearnMenuEntries = 2;

// The entries for parameter `parameter`'s control: "Learn MIDI controller"
// (or that it waits for one) and "Forget controller N", which names what
// the wheel's or the vibrato's controller no longer does. 0 entries for a
// control no controller can move.
int32_t learnMenuEntries(const SynthCore& core, int32_t parameter, LearnMenuEntry (&entries)[kLearnMenuEntries]);
// Learn arms learning (choosing it again while it waits stops it); forget
// unbinds the parameter's controller. True when something changed.
bool chooseLearnEntry(EditorSession& session, int32_t parameter, LearnAction action);
// The binding the audio thread made since the last call: the host reads the
// instance again (its state now holds the controller). True when one came.
bool followLearnedBindings(EditorSession& session);
