/*
 * Records undo steps in a fixed ring: each push claims a slot through pushSlot, then sets every
 * field of the step, since a reused slot still holds old values.
 */
#include "undo_history.h"

#include <cstring>

namespace {

void copyWhat(UndoStep& step, const char* what) {
    // At most 47 characters are kept; strncpy adds no terminator to a longer name, so the next
    // line does.
    std::strncpy(step.what, what ? what : "", sizeof step.what - 1);
    step.what[sizeof step.what - 1] = 0;
}

}  // namespace

int32_t UndoHistory::pushSlot() {
    count = done;
    if (count == kSteps) {
        // With oldest 0 and 128 steps held, oldest becomes 1, count 127, and the new step takes
        // slot (1 + 127) % 128 = 0.
        oldest = (oldest + 1) % kSteps;
        --count;
    }
    const int32_t slot = (oldest + count) % kSteps;
    ++count;
    done = count;
    return slot;
}

void UndoHistory::pushParameter(int32_t index, float before, float after, const char* what, float settingBefore,
                                float settingAfter) {
    UndoStep& step = steps[pushSlot()];
    step.settingBefore = settingBefore;
    step.settingAfter = settingAfter;
    step.kind = UndoStep::Kind::parameter;
    step.index = index;
    step.before = before;
    step.after = after;
    copyWhat(step, what);
}

void UndoHistory::pushSound(const SoundSnapshot& before, const SoundSnapshot& after, const char* what) {
    const int32_t slot = pushSlot();
    UndoStep& step = steps[slot];
    step.kind = UndoStep::Kind::sound;
    step.index = -1;
    step.before = step.after = 0.0f;
    step.settingBefore = step.settingAfter = 0.0f;
    copyWhat(step, what);
    soundBefore[slot] = before;
    soundAfter[slot] = after;
}
