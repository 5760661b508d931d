#pragma once
// A VstEvents list the host fills for each block. The record declares room for
// two pointers only; this keeps one block of storage large enough for any
// count, with the same head.
#include <cstdint>
#include <vector>
#include "vst2_abi.h"

struct EventList {
    std::vector<VstMidiEvent> events;
    std::vector<VstIntPtr> storage;   // head (count, reserved) then the pointers

    void clear() { events.clear(); }
    void addMidi(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = int32_t(sizeof(VstMidiEvent));
        e.deltaFrames = deltaFrames;
        e.midiData[0] = char(status);
        e.midiData[1] = char(data1);
        e.midiData[2] = char(data2);
        events.push_back(e);
    }
    // The list as the module sees it; valid until the next change.
    VstEvents* list() {
        static_assert(offsetof(VstEvents, events) == 2 * sizeof(VstIntPtr), "head of two words");
        storage.assign(2 + (events.size() < 2 ? 2 : events.size()), 0);
        VstEvents* head = reinterpret_cast<VstEvents*>(storage.data());
        head->numEvents = int32_t(events.size());
        VstEvent** slots = reinterpret_cast<VstEvent**>(storage.data() + 2);
        for (size_t i = 0; i < events.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
        return head;
    }
};
