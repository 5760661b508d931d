/*
 * Reads control values and the owner's construction state without changing the session or the
 * core.
 */
#include "editor_session.h"

bool EditorSession::pluginConstructed() const { return !ownerConstructed || *ownerConstructed != 0; }

bool isParameterIndex(const SynthCore& core, int32_t index) {
    // The smaller count wins, so numParams cannot admit an index of kParams or above.
    const int32_t count = core.numParams < kParams ? core.numParams : kParams;
    return index >= 0 && index < count;
}

float controlValue(const SynthCore& core, const ControlNode& node) {
    if (isParameterIndex(core, node.index) && core.paramValues) return core.paramValues[node.index];
    return node.value;
}
