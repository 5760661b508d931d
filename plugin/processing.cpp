// The audio path: events captured for the next block, and the block rendered
// in slices that end exactly at the events' sample offsets.
#include <cstring>
#include <new>

#include "plugin/kor_vst.h"

namespace {

constexpr float kInverse127 = 0.007874016f;
constexpr float kInverse8192 = 0.00012207031f;

}  // namespace

bool EventQueue::create(int32_t fullCapacity) {
    events = new (std::nothrow) QueuedEvent[size_t(fullCapacity)];
    capacity = events ? fullCapacity : 0;
    clear();
    return events != nullptr;
}

void EventQueue::release() {
    delete[] events;
    events = nullptr;
    capacity = 0;
    clear();
}

namespace {

// Events that end notes: dropping one would leave a note sounding for good.
bool isRelease(const QueuedEvent& event) {
    const int32_t kind = event.status & 0xF0;
    if (kind == 0x80) return true;
    if (kind == 0x90) return (event.data2 & 0x7F) == 0;
    if (kind == 0xB0) {
        const int32_t controller = event.data1 & 0x7F;
        return controller == 120 || controller == 123;
    }
    return false;
}

}  // namespace

void EventQueue::push(const QueuedEvent& event) {
    const bool releasing = isRelease(event);
    if (count == capacity) {
        if (!releasing) return;
        dropNewestOthers();
        if (count == capacity) return;   // nothing but releases queued
    }
    events[count++] = event;
    if (!releasing) ++otherCount;
}

// Frees room for releases in batches, so a stream of them into a full queue
// costs one pass over the queue per batch and not one per event.
void EventQueue::dropNewestOthers() {
    if (otherCount == 0) return;
    const int32_t batch = capacity / 16 > 0 ? capacity / 16 : 1;
    int32_t from = count;
    int32_t found = 0;
    while (from > 0 && found < batch)
        if (!isRelease(events[--from])) ++found;
    int32_t kept = from;
    for (int32_t i = from; i < count; ++i)
        if (isRelease(events[i])) events[kept++] = events[i];
    count = kept;
    otherCount -= found;
}

int32_t korVst::processEvents(VstEvents* list) {
    if (suspended.load() != 0) return 0;
    const int32_t n = list->numEvents;
    if (n <= 0) return 1;
    // The record declares two entries but holds numEvents of them: they are
    // read through a pointer to the first, never through the declared array.
    VstEvent* const* entries = &list->events[0];
    for (int32_t i = 0; i < n; ++i) {
        const VstEvent* event = entries[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        QueuedEvent queued;
        queued.deltaFrames = midi->deltaFrames;
        queued.status = uint8_t(midi->midiData[0]);
        queued.data1 = uint8_t(midi->midiData[1]);
        queued.data2 = uint8_t(midi->midiData[2]);
        eventQueue.push(queued);
    }
    return 1;
}

void korVst::engineNoteEvent(int32_t status, int32_t data1, int32_t data2) {
    handshake.beginEngineCall();
    core.noteEvent(status, data1, data2);
    handshake.endEngineCall();
}

void korVst::handleEvent(const QueuedEvent& event) {
    const uint8_t status = event.status;
    if (status < 0x80) return;
    const int32_t kind = status & 0xF0;
    if (kind == 0xF0) return;
    ChannelState& cs = core.channels[status & 0x0F];
    // The note tables hold 128 entries; data bytes are 7-bit by definition.
    const int32_t d1 = event.data1 & 0x7F;
    const int32_t d2 = event.data2 & 0x7F;

    switch (kind) {
    case 0x80:
        cs.noteVelocity[d1] = 0;
        engineNoteEvent(0x80, d1, d2);
        break;
    case 0x90:
        cs.noteVelocity[d1] = uint8_t(d2);
        engineNoteEvent(0x90, d1, d2);
        break;
    case 0xB0:
        switch (d1) {
        case 1: cs.modWheel = float(d2) * kInverse127; break;
        case 7: cs.volume = float(d2) * kInverse127; break;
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
        const int32_t v = (d2 << 7) | d1;
        const float range = cs.bendRange;
        if (v > 8192) {
            cs.bendFactor = 1.0f + float(v - 8192) * kInverse8192 * (range - 1.0f);
        } else if (v == 8192) {
            cs.bendFactor = 1.0f;
        } else {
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

void korVst::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs;
    if (sampleFrames <= 0) return;   // queued events wait for the next block
    const int32_t outputCount = core.numOutputs;
    // Without an engine (its allocation failed) the core still renders
    // silence, so the host's buffers never keep what they held.
    if (!outputs) {
        eventQueue.clear();
        return;
    }
    for (int32_t k = 0; k < outputCount; ++k)
        if (!outputs[k]) {
            eventQueue.clear();
            return;
        }

    float* slice[kMaxBuses];
    int32_t pos = 0;
    int32_t next = 0;
    for (;;) {
        if (suspended.load() != 0) {
            // Frames a suspension leaves unrendered are silence, not whatever
            // the host's buffers held; events still queued are dropped so the
            // queue cannot grow from block to block.
            for (int32_t k = 0; k < outputCount; ++k)
                std::memset(outputs[k] + pos, 0, sizeof(float) * size_t(sampleFrames - pos));
            break;
        }
        int32_t boundary = sampleFrames;
        if (next < eventQueue.count) {
            const int32_t offset = eventQueue.events[next].deltaFrames;
            if (offset < boundary) boundary = offset;
        }
        while (pos < boundary) {
            if (suspended.load() != 0) break;
            const int32_t d = boundary - pos < core.blockSize ? boundary - pos : core.blockSize;
            for (int32_t k = 0; k < outputCount; ++k) slice[k] = outputs[k] + pos;
            handshake.beginEngineCall();
            core.renderBlock(slice, d);
            handshake.endEngineCall();
            pos += d;
        }
        if (suspended.load() != 0) continue;
        if (next < eventQueue.count) {
            handleEvent(eventQueue.events[next]);
            ++next;
            continue;
        }
        break;
    }
    eventQueue.clear();
}
