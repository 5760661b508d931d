#pragma once
// One host block, rendered in pieces: a shell queues the block's events at
// their frames and renders up to a frame wherever it must act there (a
// setting's change, a full queue, the block's end). Audio thread only.
#include <atomic>
#include <cstdint>

#include "queued_event.h"
#include "synth_core.h"

struct BlockRender {
    SynthCore& core;
    QueuedEvent* events;   // the shell's queue, `capacity` events long
    int32_t capacity;
    const std::atomic<uint8_t>* suspended;
    float* outputs[2];
    int32_t frames;
    int32_t done = 0;    // frames rendered so far
    int32_t count = 0;   // events queued, their frames relative to `done`

    // Renders up to `frame` with the queued events, each at its frame; those
    // at `frame` itself are applied after its last slice.
    void renderUpTo(int32_t frame) {
        if (frame < done) frame = done;
        float* shifted[2] = {outputs[0] + done, outputs[1] + done};
        core.renderEvents(shifted, frame - done, events, count, suspended);
        done = frame;
        count = 0;
    }
    // A full queue is rendered up to its last event first, which is then
    // applied after that frame: where it would have been applied anyway.
    void queue(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        if (count == capacity) renderUpTo(events[count - 1].deltaFrames + done);
        events[count++] = {frame - done, status, data1, data2};
    }
};
