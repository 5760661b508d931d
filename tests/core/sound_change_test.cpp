// Changes handed over to the audio thread: it never waits for a writer,
// hears a change made before a block from that block's first frame, and
// loses no note release to a writer that holds the whole engine.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "parameter_table.h"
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

// 64 presets that all sound, each a little different.
void writeForms(const TempFolder& folder) {
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += "[PRESET],F" + std::to_string(i) + "\n[FORM],0," + std::to_string(1 + i % 4) + ",1,0.8,1,0." +
                std::to_string(i % 9) + ",0,0,0,0,0\n[FORM],1," + std::to_string(1 + (i + 2) % 4) +
                ",2,0.4,1,1,0,0,0,0,0\n";
    folder.writeText("preset/form.txt", text);
}

struct Block {
    std::vector<float> left, right;
    explicit Block(int32_t n) : left(size_t(n)), right(size_t(n)) {}
    void render(SynthCore& core, const std::vector<QueuedEvent>& events = {}) {
        float* outputs[2] = {left.data(), right.data()};
        core.renderEvents(outputs, int32_t(left.size()), events.data(), int32_t(events.size()), nullptr);
    }
};

TEST(SoundChanges, RenderingGoesOnWhileAWriterIsBusy) {
    TempFolder folder;
    writeForms(folder);
    CoreFixture f(folder.modulePath());
    f.core.resumeProcessing();
    Block block(256);
    block.render(f.core, {{0, 0x90, 60, 100}});
    BusyWriter writer(f.handshake);
    // A writer holding its lock for good would have stalled the audio thread.
    for (int i = 0; i < 4; ++i) block.render(f.core);
    EXPECT_NE(block.left[255], 0.0f);
}

// The same Form, volume, mode and chunk changes made between blocks, once
// handed over to a processing core and once applied at once to a bare one:
// the renders are the same, and readers see each change before the audio
// thread has taken it.
TEST(SoundChanges, AChangeBeforeABlockIsHeardFromItsFirstFrame) {
    TempFolder folder;
    writeForms(folder);
    CoreFixture handed(folder.modulePath());
    CoreFixture direct(folder.modulePath());
    handed.core.resumeProcessing();
    direct.core.engine->restartWhenSilent();
    PatchRecord chunk = validRecord("Chunk");
    chunk.components[1] = chunk.components[0];
    chunk.components[1].kind = 3;
    chunk.modMode = 2;
    Block a(300), b(300);
    const std::vector<QueuedEvent> chord = {{0, 0x90, 48, 100}, {7, 0x90, 55, 90}};
    a.render(handed.core, chord);
    b.render(direct.core, chord);
    for (int step = 0; step < 6; ++step) {
        const int32_t index = step % 3 == 0 ? paramForm : step % 3 == 1 ? paramVolumeB : paramModMode;
        const float value = 0.1f + 0.15f * float(step);
        if (step == 4) {
            handed.core.changeSound(bytesOf(chunk), kRecordSize, ChangeBy::host);
            direct.core.loadPatch(bytesOf(chunk), kRecordSize);
        } else {
            handed.core.changeParameter(index, value, ChangeBy::host);
            direct.core.applyParameter(index, value);
        }
        char text[44], other[44];
        EXPECT_EQ(handed.core.readParameter(index, text), direct.core.readParameter(index, other)) << step;
        a.render(handed.core);
        b.render(direct.core);
        ASSERT_EQ(a.left, b.left) << "block after change " << step;
        ASSERT_NE(a.left[299], 0.0f) << step;
    }
}

TEST(SoundChanges, ABlockSilencedByAWriterKeepsItsReleases) {
    TempFolder folder;
    writeForms(folder);
    CoreFixture f(folder.modulePath());
    f.core.resumeProcessing();
    Block block(512);
    block.render(f.core, {{0, 0x90, 60, 100}, {0, 0x90, 64, 100}});
    ASSERT_NE(f.engine().voices[0].state, voiceFree);
    f.core.claimEngine();
    block.render(f.core, {{10, 0x80, 60, 0}, {20, 0xB0, 123, 0}});
    f.core.releaseEngine();
    for (float v : block.left) ASSERT_EQ(v, 0.0f) << "the writer had the engine: silence";
    for (int i = 0; i < 400; ++i) block.render(f.core);
    for (const Voice& v : f.engine().voices) EXPECT_EQ(v.state, voiceFree) << "both notes ended";
}

}  // namespace
