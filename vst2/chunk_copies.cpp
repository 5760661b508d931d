/*
 * Matches thread ids against the slots under a lock, noting the stalest slot on the way.
 */
#include "chunk_copies.h"

uint8_t* ChunkCopies::forThisThread(int32_t size) {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(choosing);
    int chosen = 0;
    for (int i = 0; i < kThreads; ++i) {
        if (owners[i] == self) {
            chosen = i;
            break;
        }
        // Unused slots hold 0, below any stamp given, so they go first.
        if (lastAsked[i] < lastAsked[chosen]) chosen = i;
    }
    owners[chosen] = self;
    lastAsked[chosen] = ++asked;
    copies[chosen].resize(size_t(size));
    return copies[chosen].data();
}
