#include <cmath>
#include <cstdint>
#include "engine_state.h"
#include "numeric.h"
#include "single_math.h"

namespace {

// The modulation table spans 1/mode of a sine cycle. Only modes 1..3 exist;
// a patch record may carry any byte, so the mode is brought into that range
// (mode 0 would divide by zero).
int32_t validMode(int32_t mode) { return mode < 1 ? 1 : (mode > 3 ? 3 : mode); }

void fillModTable(float* table, int32_t length, int32_t mode) {
    const float step = angularStep(kTwoPi, static_cast<double>(length * mode));
    for (int32_t i = 0; i < length; ++i) table[i] = sinSingle(static_cast<float>(i) * step);
}

}  // namespace

// Drawn into the spare table, which the audio thread never reads.
void EngineState::prepareModTable(int32_t mode) {
    const int32_t length = tableLength;
    preparedMod.ready = 0;
    if (length <= 0 || modBuild == nullptr) return;
    mode = validMode(mode);
    fillModTable(modBuild, length, mode);
    preparedMod.mode = static_cast<int8_t>(mode);
    preparedMod.length = length;
    preparedMod.ready = 1;
}

void EngineState::buildModTable(int32_t length, int32_t mode) {
    settleVoices();
    if (length <= 0 || modTable == nullptr) return;
    mode = validMode(mode);
    const bool prepared = preparedMod.ready != 0 && preparedMod.length == length && preparedMod.mode == mode &&
                          modBuild != nullptr;
    preparedMod.ready = 0;
    if (prepared) {
        float* playing = modTable;
        modTable = modBuild;
        modBuild = playing;
        return;
    }
    fillModTable(modTable, length, mode);
}
