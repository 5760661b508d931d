#pragma once
// System-exclusive messages of one block, kept by the shell that received
// them until the block is rendered: the event queue carries a QueuedEvent
// of status 0xF0 whose data bytes number the stored message (data1 the low
// seven bits, data2 the next), so the message is applied at its frame
// among the other events. The audio thread's alone; fixed storage.
#include <cstdint>
#include <cstring>

#include "queued_event.h"

struct SysexStore {
    static constexpr int32_t kBytes = 1024;   // two bulk dumps and more
    static constexpr int32_t kMessages = 16;
    uint8_t bytes[kBytes];
    int32_t offset[kMessages];
    int32_t length[kMessages];
    int32_t used;
    int32_t count;

    void clear() {
        used = 0;
        count = 0;
    }
    // Keeps a message and gives its event; false (nothing kept) when the
    // block's storage is full or the message is empty.
    bool keep(int32_t deltaFrames, const uint8_t* data, int32_t n, QueuedEvent& event) {
        if (!data || n <= 0 || n > kBytes - used || count >= kMessages) return false;
        std::memcpy(bytes + used, data, size_t(n));
        offset[count] = used;
        length[count] = n;
        used += n;
        event.deltaFrames = deltaFrames;
        event.status = 0xF0;
        event.data1 = uint8_t(count & 0x7F);
        event.data2 = uint8_t(count >> 7);
        ++count;
        return true;
    }
};
