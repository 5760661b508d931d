#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app_instance.h"

namespace {

struct Received {
    std::vector<QueuedEvent> events;
    std::vector<int32_t> programs;
};

// What reaches the engine's queue: the messages at their frames, and the
// programs of the changes among them.
Received play(int32_t channel, const std::vector<MidiMessage>& messages) {
    static AppInstance app;   // large; only its MIDI side is used
    app.waitingFirst = app.waitingCount = 0;
    app.bankMsb = app.bankLsb = 0;
    app.core.numPrograms = 300;
    app.midiChannel.store(channel);
    int32_t frame = 0;
    for (const MidiMessage& m : messages) app.queueMidi(frame++, m.status, m.data1, m.data2);
    Received r;
    for (uint32_t i = 0; i < app.waitingCount; ++i) {
        const TimedEvent& e = app.waiting[i];
        if ((e.status & 0xF0) == 0xC0) r.programs.push_back(e.program);
        else r.events.push_back({int32_t(e.frame - app.lookAhead), e.status, e.data1, e.data2});
    }
    return r;
}

TEST(AppMidi, ProgramChangesAndBankSelectsBecomeProgramRequests) {
    const Received r = play(0, {{0xC1, 5, 0}, {0xB0, 32, 2}, {0xC0, 3, 0}, {0xB0, 0, 1}, {0xB0, 32, 0}, {0xC0, 127, 0}});
    EXPECT_EQ(r.programs, (std::vector<int32_t>{5, 259}));   // bank 2 program 3 is 259; bank 128 has none
    // The bank selects still reach the core as controllers.
    ASSERT_EQ(r.events.size(), 3u);
    for (const QueuedEvent& e : r.events) EXPECT_EQ(e.status, 0xB0);
}

TEST(AppMidi, OneChannelIsHeardAsTheFirstAndTheOthersAreDropped) {
    const Received omni = play(0, {{0x93, 60, 100}, {0xE5, 0, 64}});
    ASSERT_EQ(omni.events.size(), 2u);
    EXPECT_EQ(omni.events[0].status, 0x93);
    EXPECT_EQ(omni.events[1].status, 0xE5);

    const Received four = play(4, {{0x90, 60, 100}, {0x93, 62, 100}, {0xE3, 0, 70}, {0xC0, 1, 0}, {0xC3, 2, 0}});
    ASSERT_EQ(four.events.size(), 2u);
    EXPECT_EQ(four.events[0].status, 0x90);
    EXPECT_EQ(four.events[0].data1, 62);
    EXPECT_EQ(four.events[0].deltaFrames, 1);
    EXPECT_EQ(four.events[1].status, 0xE0);
    EXPECT_EQ(four.programs, (std::vector<int32_t>{2}));
}

TEST(AppMidi, SystemMessagesAndStrayDataBytesAreIgnored) {
    EXPECT_TRUE(play(0, {{0xF8, 0, 0}, {0x40, 1, 2}, {0xFE, 0, 0}}).events.empty());
}

// The first frame that is not silence in the output of `blocks` blocks of
// 256 frames after a note at frame 0, or -1; the blocks come at the pace
// of a sound card, so the worker makes a program change in time.
int64_t firstSound(AppInstance& app, int32_t blocks) {
    float left[256], right[256];
    for (int32_t b = 0; b < blocks; ++b) {
        app.render(left, right, 256);
        std::this_thread::sleep_for(std::chrono::microseconds(5333));
        for (int32_t i = 0; i < 256; ++i)
            if (left[i] != 0.0f || right[i] != 0.0f) return int64_t(b) * 256 + i;
    }
    return -1;
}

// With the look-ahead the output runs about 11 ms behind the MIDI; with
// --low-latency a note sounds in its own block and a program change does
// not hold the notes back.
TEST(AppMidi, LowLatencyPlaysTheNoteInItsOwnBlock) {
    for (const bool exact : {true, false}) {
        static AppInstance app;
        app.exactPrograms = exact;
        ASSERT_TRUE(app.start(KOR_APP_DATA_PATH, 48000.0f));
        app.resume();
        app.queueMidi(0, 0xC0, 3, 0);
        app.queueMidi(0, 0x90, 69, 100);
        const int64_t first = firstSound(app, 8);
        app.suspend();
        app.stop();
        ASSERT_GE(first, 0) << (exact ? "exact" : "low latency");
        if (exact) EXPECT_GE(first, 512) << "behind by the look-ahead";
        else EXPECT_LT(first, 256) << "in the first block";
    }
}

}  // namespace
