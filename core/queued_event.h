#pragma once
#include <cstdint>

// One MIDI message waiting for its place in the block being rendered.
struct QueuedEvent {
    int32_t deltaFrames;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};
