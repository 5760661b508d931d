#include <cmath>
#include <cstdint>
#include "engine_state.h"
#include "waveform.h"
#include "numeric.h"
#include "single_math.h"

int32_t validModMode(int32_t mode) { return mode < 1 ? 1 : (mode > 3 ? 3 : mode); }

// The modulation table spans 1/mode of a sine cycle. Only modes 1..3 exist;
// a patch record may carry any byte, so the mode is brought into that range
// (mode 0 would divide by zero).
void drawModTable(float* table, int32_t length, int32_t mode) {
    mode = validModMode(mode);
    const float step = angularStep(kTwoPi, static_cast<double>(length * mode));
    for (int32_t i = 0; i < length; ++i) table[i] = sinSingle(static_cast<float>(i) * step);
}

void EngineState::buildModTable(int32_t length, int32_t mode) {
    settleVoices();
    if (length <= 0 || modTable == nullptr) return;
    mode = validModMode(mode);
    const bool prepared = incomingMod != nullptr && preparedMod.ready != 0 && preparedMod.length == length &&
                          preparedMod.mode == mode;
    preparedMod.ready = 0;
    if (prepared) {
        retiredMod = modTable;
        modTable = incomingMod;
        incomingMod = nullptr;
        return;
    }
    drawModTable(modTable, length, mode);
}
