#pragma once
// The records MIDI learning sends between the plug-in and its UI, and the
// plug-in's memory of the values it reported. In LV2 the host owns a
// parameter's control port: a learned controller changes the sound in the
// plug-in, the UI hears the value and writes it to the port as its own
// edit, so the host's port (and its automation and session) follows. That
// write reaches the plug-in as a port change some runs later, when the
// controller may have moved on; PortEchoes recognises it so it does not set
// the sound back.
#include <cstdint>

#include "counts.h"

// The map as ControllerLearning holds it, and the parameter it waits to
// learn (LearnedControllers::none when it waits for none).
struct LearnedMapMessage {
    uint8_t parameterOf[128];
    uint8_t armed;
    uint8_t reserved[7];
};
static_assert(sizeof(LearnedMapMessage) == 136, "a chunk of whole atoms");

// A learned controller gave `parameter` this value, in the port's units.
struct LearnedMoveMessage {
    int32_t parameter;
    float portValue;
};
static_assert(sizeof(LearnedMoveMessage) == 8, "a chunk of whole atoms");

// The audio thread's own: per parameter the port values reported and not
// yet seen back, oldest first.
struct PortEchoes {
    static constexpr int32_t kDepth = 16;
    float values[kParams][kDepth];
    uint8_t count[kParams];

    // When the UI lags by more than kDepth reports the oldest is forgotten,
    // and its write then counts as the host's own.
    void note(int32_t parameter, float value) {
        float* v = values[parameter];
        if (count[parameter] == kDepth) {
            for (int32_t j = 1; j < kDepth; ++j) v[j - 1] = v[j];
            --count[parameter];
        }
        v[count[parameter]++] = value;
    }
    // Whether a port's new value is one reported: then it and every older
    // one are taken (a host may pass on only the latest of several writes).
    bool take(int32_t parameter, float value) {
        float* v = values[parameter];
        const int32_t n = count[parameter];
        for (int32_t j = n - 1; j >= 0; --j) {
            if (v[j] != value) continue;
            for (int32_t r = j + 1; r < n; ++r) v[r - j - 1] = v[r];
            count[parameter] = uint8_t(n - j - 1);
            return true;
        }
        return false;
    }
    void clear(int32_t parameter) { count[parameter] = 0; }
};
