#pragma once
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "instance_extras.h"

// The copies getChunk hands out. A host reads the bytes after the call has
// returned, and its threads may ask at the same moment (a project save on
// one, an undo snapshot on another), so each asking thread gets a copy of
// its own. The copy a thread was given stays as it is until that thread asks
// again, or until kThreads other threads have asked since, whichever comes
// first: a host that has read its chunk before it asks again on the same
// thread, as every host does, never sees the bytes change under it.
struct ChunkCopies {
    static constexpr int kThreads = 8;

    // The calling thread's copy, `size` bytes long, or when it has none the
    // one asked for longest ago, claimed for it. A state of the record alone
    // keeps the copy as small as the record.
    uint8_t* forThisThread(int32_t size);

private:
    std::vector<uint8_t> copies[kThreads];
    std::thread::id owners[kThreads];
    uint64_t lastAsked[kThreads] = {};
    uint64_t asked = 0;
    std::mutex choosing;   // host threads only, held to pick a copy
};
