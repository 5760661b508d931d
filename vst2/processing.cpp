// The audio path: events captured for the next block, and the block rendered
// in slices that end exactly at the events' sample offsets.
#include <cstring>
#include <new>

#include "kor_vst.h"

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
        if (!event) continue;
        if (event->type == kVstSysExType) {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
            QueuedEvent queued;
            if (core.sysex.keep(sysex->deltaFrames, reinterpret_cast<const uint8_t*>(sysex->sysexDump),
                                sysex->dumpBytes, queued))
                eventQueue.push(queued);
            continue;
        }
        if (event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // A system-exclusive start in a short event is what is left of a
        // message some hosts cut to three bytes; it means nothing alone.
        if (uint8_t(midi->midiData[0]) == 0xF0) continue;
        QueuedEvent queued;
        queued.deltaFrames = midi->deltaFrames;
        queued.status = uint8_t(midi->midiData[0]);
        queued.data1 = uint8_t(midi->midiData[1]);
        queued.data2 = uint8_t(midi->midiData[2]);
        eventQueue.push(queued);
    }
    return 1;
}

void korVst::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    (void)inputs;
    if (sampleFrames <= 0) return;   // queued events wait for the next block
    const int32_t outputCount = core.numOutputs;
    // Without all its output buffers a block renders nothing; its events go.
    if (!outputs) {
        eventQueue.clear();
        core.sysex.clear();
        return;
    }
    for (int32_t k = 0; k < outputCount; ++k)
        if (!outputs[k]) {
            eventQueue.clear();
            core.sysex.clear();
            return;
        }

    // Events still queued when a suspension stops the block are dropped, so
    // the queue cannot grow from block to block.
    const uint32_t learnedMoves = core.learning.moves;
    core.renderEvents(outputs, sampleFrames, eventQueue.events, eventQueue.count, &suspended);
    eventQueue.clear();
    // Offline a learned controller's change is made before the next block,
    // so an export repeats exactly; in real time the worker makes it.
    if (core.learning.moves != learnedMoves && callerOfChange() == Caller::audioOffline) {
        requests.serve(performOffline, this);
        // The worker looks once more and tells the host, off this thread.
        requests.waiting.store(1, std::memory_order_release);
    }
    core.sysex.clear();
}
