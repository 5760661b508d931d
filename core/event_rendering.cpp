// The audio path every plug-in shell shares: a block rendered in slices that
// end exactly at its events' frames, each event applied between two slices.
#include <cstring>

#include "synth_core.h"

namespace {

// 1/127 and 1/8192, which scale 7-bit data and the bend's distance from its centre.
constexpr float kInverse127 = 0.007874016f;
constexpr float kInverse8192 = 0.00012207031f;

}  // namespace

// Must not be called within another engine call: rendering is a flag, not a count, so the inner
// end would lower it early. The handshake must not be null here.
void SynthCore::engineNoteEvent(int32_t status, int32_t data1, int32_t data2) {
    handshake->beginEngineCall();
    noteEvent(status, data1, data2);
    handshake->endEngineCall();
}

void SynthCore::handleMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    if (status < 0x80) return;
    const int32_t kind = status & 0xF0;
    if (kind == 0xF0) return;
    ChannelState& cs = channels[status & 0x0F];
    // The note tables hold 128 entries; data bytes are 7-bit by definition.
    const int32_t d1 = data1 & 0x7F;
    const int32_t d2 = data2 & 0x7F;

    switch (kind) {
    case 0x80:
        cs.noteVelocity[d1] = 0;
        engineNoteEvent(0x80, d1, d2);
        break;
    // A note-on with velocity 0 stores 0, so controllers 120 and 123 skip that note.
    case 0x90:
        cs.noteVelocity[d1] = uint8_t(d2);
        engineNoteEvent(0x90, d1, d2);
        break;
    case 0xB0:
        switch (d1) {
        case 1: cs.modWheel = float(d2) * kInverse127; break;
        case 7: cs.volume = float(d2) * kInverse127; break;
        // 63 is the centre, 0.5 on both sides; 0 gives about 0.996 left and 0.004 right.
        case 10: {
            const float l = float(d2 - 63) * kInverse127;
            cs.panLeft = 0.5f - l;
            cs.panRight = 0.5f + l;
            break;
        }
        case 11: cs.expression = float(d2) * kInverse127; break;
        case 120:
        case 123:
            for (int32_t note = 0; note < 128; ++note) {
                if (cs.noteVelocity[note] == 0) continue;
                cs.noteVelocity[note] = 0;
                engineNoteEvent(0x80, note, 0);
            }
            break;
        default: break;
        }
        engineNoteEvent(0xB0, d1, d2);
        break;
    case 0xE0: {
        // 14 bits, centre 8192. The range acts as a ratio: with 2, v = 0 gives 0.5, 4096 gives
        // 0.75 and 16383 just under 2.
        const int32_t v = (d2 << 7) | d1;
        const float range = cs.bendRange;
        if (v > 8192) {
            cs.bendFactor = 1.0f + float(v - 8192) * kInverse8192 * (range - 1.0f);
        } else if (v == 8192) {
            cs.bendFactor = 1.0f;
        } else {
            // A zero range would divide by zero; lo = 1 makes downward bends do nothing instead.
            const float lo = range == 0.0f ? 1.0f : 1.0f / range;
            cs.bendFactor = lo + (1.0f - lo) * float(v) * kInverse8192;
        }
        engineNoteEvent(0xE0, v, d2);
        break;
    }
    default:   // 0xA0, 0xC0, 0xD0: the pool ignores them
        engineNoteEvent(kind, d1, d2);
        break;
    }
}

// Events are taken in array order: with 512 frames and events at 100 and 300, the slices are 100,
// 200 and 212 frames. An event earlier than pos applies at once, one past the block at its end.
void SynthCore::renderEvents(float* const* outputs, int32_t sampleFrames, const QueuedEvent* events,
                             int32_t count, const std::atomic<uint8_t>* suspended) {
    const auto isSuspended = [suspended] { return suspended && suspended->load() != 0; };
    const int32_t outputCount = numOutputs < kMaxBuses ? numOutputs : kMaxBuses;
    float* slice[kMaxBuses];
    int32_t pos = 0;
    int32_t next = 0;
    for (;;) {
        if (isSuspended()) {
            // Frames a suspension leaves unrendered are silence, not whatever
            // the host's buffers held.
            for (int32_t k = 0; k < outputCount; ++k)
                std::memset(outputs[k] + pos, 0, sizeof(float) * size_t(sampleFrames - pos));
            return;
        }
        int32_t boundary = sampleFrames;
        if (next < count && events[next].deltaFrames < boundary) boundary = events[next].deltaFrames;
        while (pos < boundary) {
            if (isSuspended()) break;
            const int32_t d = boundary - pos < blockSize ? boundary - pos : blockSize;
            for (int32_t k = 0; k < outputCount; ++k) slice[k] = outputs[k] + pos;
            handshake->beginEngineCall();
            renderBlock(slice, d);
            handshake->endEngineCall();
            pos += d;
        }
        // Back to the top, which silences the rest and drops the remaining events; if the
        // suspension has lifted by then, rendering goes on from the same pos and event.
        if (isSuspended()) continue;
        if (next >= count) return;
        handleMidiMessage(events[next].status, events[next].data1, events[next].data2);
        ++next;
    }
}

void SynthCore::resumeProcessing() {
    if (!engine) return;
    // Waits for a running engine call to end, so calling this from inside one would never return.
    WriteScope scope(handshake);
    engine->restartWhenSilent();
}
