// The texts and commands of MIDI learning in a control's menu.
#include "learn_menu.h"

#include <cstdio>

namespace {

// What a designed controller stops doing while it moves a learned control.
const char* designedTargetOf(int32_t controller) {
    // Controllers without an entry here yield null, and the menu then names the controller's
    // number alone.
    switch (controller) {
    case 1: return "the modulation wheel";
    case 76: return "the vibrato rate";
    case 77: return "the vibrato depth";
    default: return nullptr;
    }
}

}  // namespace

// Fills both entries, learn at 0 and forget at 1, or returns 0 and leaves the array untouched.
int32_t learnMenuEntries(const SynthCore& core, int32_t parameter, LearnMenuEntry (&entries)[kLearnMenuEntries]) {
    if (!core.learnedRequests || !ControllerLearning::learnableParameter(parameter)) return 0;
    const ControllerLearning& learning = core.learning;
    // Relaxed is enough, as this is a snapshot that picks a text and no other data depends on it.
    const bool waiting = learning.armed.load(std::memory_order_relaxed) == parameter;
    entries[0].action = LearnAction::learn;
    entries[0].enabled = true;
    std::snprintf(entries[0].text, sizeof entries[0].text, "%s",
                  waiting ? "Waiting for a MIDI controller (choose to stop)" : "Learn MIDI controller");
    const int32_t controller = learning.controllerOf(parameter);
    entries[1].action = LearnAction::forget;
    // A negative controller means none is bound: the entry still shows, but cannot be chosen.
    entries[1].enabled = controller >= 0;
    if (controller < 0)
        std::snprintf(entries[1].text, sizeof entries[1].text, "Forget MIDI controller");
    else if (const char* designed = designedTargetOf(controller))
        std::snprintf(entries[1].text, sizeof entries[1].text, "Forget controller %d (moves this in place of %s)",
                      int(controller), designed);
    else
        std::snprintf(entries[1].text, sizeof entries[1].text, "Forget controller %d", int(controller));
    return kLearnMenuEntries;
}

// Learn on a parameter that is already waiting falls through to forgetController, the same call
// that Forget makes.
bool chooseLearnEntry(EditorSession& session, int32_t parameter, LearnAction action) {
    SynthCore& core = *session.core;
    if (action == LearnAction::learn && core.learning.armed.load(std::memory_order_relaxed) != parameter)
        return core.learnController(parameter);
    // Has to be read before the next line, which removes the binding. The host is told only if
    // there was one, so merely ending the wait does not report a change.
    const bool learned = core.learning.controllerOf(parameter) >= 0;
    const bool changed = core.forgetController(parameter);
    if (learned) core.host.reportDisplayChange();
    return changed;
}

bool followLearnedBindings(EditorSession& session) {
    int32_t controller = 0, parameter = 0;
    // Without a core or a new binding nothing is touched, so this can be called on every idle. One
    // call handles one binding.
    if (!session.core || !session.core->learning.takeBinding(controller, parameter)) return false;
    session.core->markControlsDirty(parameter);
    session.core->host.reportDisplayChange();
    if (session.window) session.window->invalidate();
    return true;
}
