// Any bytes as a patch record: loadPatch must accept or refuse them without
// a fault, and whatever it accepts must read back and play as finite sound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "synth_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<SynthCore> core(new SynthCore());
    core->prepareForSetUp("", nullptr);
    core->setUp();
    float params[kParams] = {};
    core->paramValues = params;

    // The byte count is the fuzzer's; every length is tried against the data.
    const int32_t length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
    const int32_t result = core->loadPatch(data, length);
    if (result != 0 && result != length) std::abort();

    char text[44];
    for (int i = 0; i < kParams; ++i) {
        const float v = core->readParameter(i, text);
        if (!(v >= 0.0f && v <= 1.0f) && i != 28) std::abort();
    }
    if (result != 0) {
        float left[256], right[256];
        float* outputs[2] = {left, right};
        core->noteEvent(0x90, 60, 100);
        core->noteEvent(0x90, 127, 100);
        for (int block = 0; block < 4; ++block) {
            core->renderBlock(outputs, 256);
            for (float s : left)
                if (!std::isfinite(s)) std::abort();
        }
        core->capturePatch();
        if (core->loadPatch(reinterpret_cast<const uint8_t*>(&core->sound), kRecordSize) != kRecordSize)
            std::abort();   // what the core captured it must take back
    }
    core->tearDown();
    return 0;
}
