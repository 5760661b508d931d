// The changes a shell's audio thread makes itself and the capture that polls
// for the writers' lock: neither may ever wait for a writer.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "patch_fixture.h"

namespace {

// Holds the writers' lock on a thread of its own, as a host thread changing
// the sound would, until released.
struct BusyWriter {
    explicit BusyWriter(Handshake& h) : handshake(h), thread([this] {
        std::unique_lock<std::mutex> lock(state);
        handshake.writers.lock();
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        handshake.writers.unlock();
    }) {
        std::unique_lock<std::mutex> lock(state);
        changed.wait(lock, [this] { return holding; });
    }
    ~BusyWriter() {
        {
            std::lock_guard<std::mutex> lock(state);
            released = true;
        }
        changed.notify_all();
        thread.join();
    }
    Handshake& handshake;
    std::mutex state;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    std::thread thread;
};

void raiseVolumeA(SynthCore& core, void*) {
    core.applyParameter(1, 1.0f);
    core.paramValues[1] = 1.0f;
}

TEST(SoundChanges, TheAudioThreadsChangesAndThePollingCaptureNeverWait) {
    TempFolder folder;
    CoreFixture f(folder.modulePath());
    PatchRecord record{};
    record.programName[0] = 'Q';
    {
        BusyWriter writer(f.handshake);
        EXPECT_FALSE(f.core.changeBetweenRenders(raiseVolumeA, nullptr));
        EXPECT_NE(f.params[1], 1.0f) << "a refused change runs nothing";
        EXPECT_FALSE(f.core.tryCaptureRecord(record));
        EXPECT_EQ(record.programName[0], 'Q') << "a refused capture leaves the record as it was";
    }
    EXPECT_TRUE(f.core.changeBetweenRenders(raiseVolumeA, nullptr));
    EXPECT_EQ(f.params[1], 1.0f);
    ASSERT_TRUE(f.core.tryCaptureRecord(record));
    EXPECT_EQ(record.recordSize, kRecordSize) << "a complete record, header and all";
    EXPECT_EQ(record.components[0].volume, 1.0f) << "the change just made is in it";
}

}  // namespace
