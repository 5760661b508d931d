// A host's automation in real time, made by the audio thread at the event's
// frame. Its writers' half (the sound the host, the editor and a saved state
// read) comes a block or so later from a writer, through the request path,
// and the command that writer builds must then leave the engine as the
// audio thread left it: the host's next value of the same parameter may
// have been applied meanwhile, and an older command must not undo it.
#include <cstring>

#include "audio_requests.h"
#include "numeric.h"
#include "synth_core.h"

namespace {

// A mark is the change's number shifted up one, its lowest bit set when
// the engine took the change.
constexpr uint32_t kEngineTookIt = 1;
constexpr uint32_t kLastNumber = (1u << 31) - 1;

uint32_t numberAutomation(HandOver& h, int32_t index) {
    h.automations = h.automations >= kLastNumber ? 1 : h.automations + 1;
    h.latestAutomation[index].store(h.automations, std::memory_order_relaxed);
    return h.automations;
}

}  // namespace

uint32_t SynthCore::automateParameter(int32_t index, float value) {
    if (!engine || !handOver || !modulatable(index)) return 0;
    const uint32_t number = numberAutomation(*handOver, index);
    if (!beginRender()) return number << 1;
    applyAutomation(index, value);
    endRender();
    return number << 1 | kEngineTookIt;
}

uint32_t SynthCore::automateClaimed(int32_t index, float value) {
    if (!engine || !handOver || !modulatable(index)) return 0;
    const uint32_t number = numberAutomation(*handOver, index);
    applyAutomation(index, value);
    return number << 1 | kEngineTookIt;
}

void SynthCore::applyAutomation(int32_t index, float value) {
    SoundCommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof command);
    command.kind = CommandKind::parameter;
    command.index = index;
    command.value = value;
    // What writers handed over before the event comes first, as it does
    // when the change is made at once offline.
    applyWaitingCommands(true);
    applyCommand(command, true);
}

void SynthCore::moveLearnedParameter(int32_t index, float value) {
    const uint32_t follows = automateClaimed(index, value);
    learnedRequests->push({RequestKind::parameter, index, value, follows});
    learning.owe(index, value);
}

bool SynthCore::engineHasAutomation(const SoundCommand& command) const {
    if (command.follows == 0 || command.kind != CommandKind::parameter || !handOver) return false;
    const int32_t i = command.index;
    if (i < 0 || i >= kParams) return false;
    // A later automation of the parameter stands; its own command follows.
    if (command.follows >> 1 != handOver->latestAutomation[i].load(std::memory_order_relaxed)) return true;
    // Another writer's change of it may have come in between; then the
    // engine takes this one again. Taking it again otherwise would change
    // nothing either (a filter or the chorus designed again for the same
    // setting stays as it is), but needs no design at all.
    const uint32_t bit = 1u << i;
    return (command.follows & kEngineTookIt) && (modulation.known & bit) &&
           modulation.commandValue[i] == clampUnit(command.value);
}
