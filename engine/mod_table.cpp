#include <cmath>
#include <cstdint>
#include "engine_state.h"
#include "numeric.h"
#include "single_math.h"

// The modulation table spans 1/mode of a sine cycle. Only modes 1..3 exist;
// a patch record may carry any byte, so the mode is brought into that range
// (mode 0 would divide by zero).
void EngineState::buildModTable(int32_t length, int32_t mode) {
    if (length <= 0 || modTable == nullptr) return;
    if (mode < 1) mode = 1;
    if (mode > 3) mode = 3;
    const float step = angularStep(kTwoPi, static_cast<double>(length * mode));
    for (int32_t i = 0; i < length; ++i) modTable[i] = sinSingle(static_cast<float>(i) * step);
}
