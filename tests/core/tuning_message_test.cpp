/*
 * Feeds MIDI tuning messages to the core and checks the pitch that results. Two builders make the
 * long messages, and a table of cases passes each message to handleSystemExclusive on a fresh core
 * and compares note frequencies. renderWith then plays one note with a retune at a given frame, in
 * several ways that must give identical samples. The last test follows retunes into the saved
 * state and sees a loaded scale file drop them.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "patch_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes fractional note numbers: 69 gives 440, 81 gives 880, and 69.5 lies half a semitone above
// 440.
double equalHz(double semitones) { return 440.0 * std::exp2((semitones - 69.0) / 12.0); }

// Builds a dump that moves all 128 notes up by the same part of a semitone. The fraction byte is
// the upper half of a 14-bit number: 0x40 means 64 * 128 / 16384 = 0.5 semitone, and 0x10 means
// 0.125. The message is 408 bytes long, or 409 with the bank byte.
Bytes bulkDump(bool withBank, uint8_t fraction) {
    Bytes m = {0xF0, 0x7E, 0x00, 0x08, uint8_t(withBank ? 0x04 : 0x01)};
    if (withBank) m.push_back(0x02);
    m.push_back(0x05);   // program
    for (int i = 0; i < 16; ++i) m.push_back(' ');
    for (int k = 0; k < 128; ++k) {
        m.push_back(uint8_t(k));
        m.push_back(fraction);
        m.push_back(0);
    }
    m.push_back(0x00);   // check sum, not looked at
    m.push_back(0xF7);
    return m;
}

// Takes twelve offsets in cents, one for each note of the octave from C, which the core repeats
// over all octaves. The one-byte form holds -64 to 63 around a centre of 64, and the two-byte form
// -100 to 99 around 8192.
Bytes octave(bool realTime, bool twoBytes, const int* cents) {
    Bytes m = {0xF0, uint8_t(realTime ? 0x7F : 0x7E), 0x7F, 0x08, uint8_t(twoBytes ? 0x09 : 0x08), 0x03, 0x7F, 0x7F};
    for (int k = 0; k < 12; ++k) {
        if (twoBytes) {
            // 99 cents give 8192 + 8110 = 16302, sent as 127 and 46. An offset of 100 would give
            // 16384, whose upper part, 128, no longer fits a 7-bit data byte.
            const int v = 8192 + cents[k] * 8192 / 100;
            m.push_back(uint8_t(v >> 7));
            m.push_back(uint8_t(v & 0x7F));
        } else {
            m.push_back(uint8_t(64 + cents[k]));
        }
    }
    m.push_back(0xF7);
    return m;
}

TEST(TuningMessages, EachFormRetunesItsNotes) {
    const int offsets[12] = {0, -10, 5, 20, -30, 0, 1, 2, 3, 4, 63, -64};
    const int fine[12] = {0, -25, 50, 75, -50, 0, 25, 0, 0, 0, 99, -100};   // 99: 8110/8192 of 100
    struct Case {
        const char* what;
        Bytes message;
        std::vector<std::pair<int, double>> notes;   // note, frequency it plays after
    };
    // A single-note entry is the note, its new semitone and a 14-bit fraction: 61, 61, 0x20, 0x00
    // puts note 61 at 61 + 4096 / 16384 = 61.25. Note 62 is listed to show that a note the message
    // does not name stays put. In the octave cases the index is the note modulo 12, so 64 takes
    // the -30 at index 4 and plays 63.7.
    const Case cases[] = {
        {"single note, real time", {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 60, 62, 0x00, 0x00, 61, 61, 0x20, 0x00, 0xF7},
         {{60, equalHz(62)}, {61, equalHz(61.25)}, {62, equalHz(62)}}},
        {"single note with a bank, real time", {0xF0, 0x7F, 0x00, 0x08, 0x07, 0x01, 0x00, 0x01, 69, 69, 0x7F, 0x7F, 0xF7},
         {{69, equalHz(69 + 16383.0 / 16384)}}},
        {"single note with a bank, non-real time", {0xF0, 0x7E, 0x00, 0x08, 0x07, 0x01, 0x00, 0x01, 10, 0, 0x00, 0x01, 0xF7},
         {{10, equalHz(1.0 / 16384)}}},
        {"no change for 7F 7F 7F", {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 64, 0x7F, 0x7F, 0x7F, 0xF7}, {{64, equalHz(64)}}},
        {"bulk dump", bulkDump(false, 0x40), {{0, equalHz(0.5)}, {69, equalHz(69.5)}, {127, equalHz(127.5)}}},
        {"bulk dump with a bank", bulkDump(true, 0x10), {{40, equalHz(40.125)}}},
        {"octave, one byte, real time", octave(true, false, offsets),
         {{60, equalHz(60)}, {61, equalHz(60.9)}, {64, equalHz(63.7)}, {70, equalHz(70.63)}, {11, equalHz(10.36)}}},
        {"octave, one byte, non-real time", octave(false, false, offsets), {{63, equalHz(63.2)}}},
        {"octave, two bytes", octave(true, true, fine),
         {{70, equalHz(70 + 8110.0 / 8192)}, {71, equalHz(70)}, {62, equalHz(62.5)}, {61, equalHz(60.75)}}},
        // Not one of them: left alone.
        {"a bulk dump cut short", [] { Bytes b = bulkDump(false, 0x20); b.resize(200); return b; }(), {{69, equalHz(69)}}},
        {"another universal message", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {{69, equalHz(69)}}},
        {"a maker's message", {0xF0, 0x41, 0x10, 0x08, 0x02, 0x00, 0x01, 69, 70, 0, 0, 0xF7}, {{69, equalHz(69)}}},
        {"a bulk dump in the real-time form", [] { Bytes b = bulkDump(false, 0x20); b[1] = 0x7F; return b; }(), {{69, equalHz(69)}}},
    };
    for (const Case& c : cases) {
        // The temporary folder lasts until the fixture is constructed and is then removed, so the
        // core is set up with no presets and afterwards uses just its copy of the path.
        CoreFixture f(TempFolder().modulePath());
        f.core.handleSystemExclusive(c.message.data(), int32_t(c.message.size()));
        for (const auto& [note, hz] : c.notes) {
            // The tolerance is relative and finer than the smallest step a message can ask for:
            // 1/16384 semitone changes a frequency by about 3.5 parts in a million.
            EXPECT_NEAR(f.engine().tunedFrequency[note], hz, hz * 1e-6) << c.what << ", note " << note;
            if (f.engine().exactPitch) {
                EXPECT_EQ(f.engine().noteIncrement[note], f.engine().exactIncrement(note, f.engine().tableLength))
                    << c.what;
            }
        }
    }
}

// Renders kFrames frames of note 69 through the shells' path, with a retune
// queued at its frame, or made between two render calls split there.
constexpr int32_t kFrames = 8192;

// A hostBlock below kFrames is looked at first, so split counts just for full-length renders, and
// split needs a non-null retune. The left channel alone is returned.
std::vector<float> renderWith(const Bytes* retune, int32_t at, bool split, int32_t hostBlock = kFrames,
                              bool exact = false) {
    CoreFixture f(TempFolder().modulePath());
    const PatchRecord sound = validRecord();
    f.core.loadPatch(bytesOf(sound), kRecordSize);
    if (exact) f.core.setExactPitch(true);
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    QueuedEvent events[2];
    events[0] = {0, 0x90, 69, 100};
    int32_t count = 1;
    f.core.sysex.clear();
    if (retune && !split) {
        // keep stores the message bytes in the core and fills in the queued event that stands for
        // them at frame `at`. The list stays in frame order, with the note-on at 0 in front.
        EXPECT_TRUE(f.core.sysex.keep(at, retune->data(), int32_t(retune->size()), events[1]));
        count = 2;
    }
    if (hostBlock < kFrames) {
        // Short host blocks, each event in the block of its frame.
        for (int32_t pos = 0; pos < kFrames; pos += hostBlock) {
            QueuedEvent here[2];
            int32_t n = 0;
            for (int32_t k = 0; k < count; ++k)
                if (events[k].deltaFrames >= pos && events[k].deltaFrames < pos + hostBlock) {
                    // An event's frame is made relative to its block: with blocks of 5, frame 5001
                    // falls in the block starting at 5000 and becomes frame 1.
                    here[n] = events[k];
                    here[n++].deltaFrames -= pos;
                }
            float* block[2] = {left.data() + pos, right.data() + pos};
            // 8192 is not a multiple of 5, so the last block holds the remaining 2 frames.
            f.core.renderEvents(block, std::min(hostBlock, kFrames - pos), here, n, nullptr);
        }
    } else if (split) {
        f.core.renderEvents(outputs, at, events, 1, nullptr);
        // The reference case: the retune is applied directly between the two calls, with no queue
        // involved, so the second call starts with the new pitch already set.
        f.core.handleSystemExclusive(retune->data(), int32_t(retune->size()));
        float* rest[2] = {left.data() + at, right.data() + at};
        f.core.renderEvents(rest, kFrames - at, nullptr, 0, nullptr);
    } else {
        f.core.renderEvents(outputs, kFrames, events, count, nullptr);
    }
    return left;
}

TEST(TuningMessages, ARetuneTakesEffectAtItsFrame) {
    const Bytes single = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 70, 0x00, 0x00, 0xF7};
    // A fraction byte of 0x3F raises each note by 8064 / 16384, a little under half a semitone.
    const Bytes bulk = bulkDump(false, 0x40 - 1);
    for (const Bytes* message : {&single, &bulk}) {
        const std::vector<float> plain = renderWith(nullptr, 0, false);
        const std::vector<float> queued = renderWith(message, 5001, false);
        const std::vector<float> split = renderWith(message, 5001, true);
        EXPECT_EQ(queued, split);
        // In short host blocks the voices render ahead of the output; the
        // retune still lands at its frame.
        EXPECT_EQ(renderWith(message, 5001, false, 5), queued);
        // The same comparison with exact pitch on from the start, so the result must not depend on
        // the block length in that mode either.
        EXPECT_EQ(renderWith(message, 5001, false, 5, true), renderWith(message, 5001, false, kFrames, true));
        // The retune itself plays exact pitch from its frame on; before it
        // the note is as it was.
        for (int i = 0; i < 5001; ++i) ASSERT_EQ(queued[size_t(i)], plain[size_t(i)]) << i;
        // Without this check a retune ignored on all the paths would still satisfy the equalities
        // above.
        bool differs = false;
        for (int i = 5001; i < kFrames; ++i) differs = differs || queued[size_t(i)] != plain[size_t(i)];
        EXPECT_TRUE(differs);
    }
}

TEST(TuningMessages, RetunesAreKeptAndALoadedScaleDropsThem) {
    TempFolder folder;
    CoreFixture f(folder.modulePath());
    const Bytes single = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 50, 52, 0x00, 0x00, 0xF7};
    f.core.handleSystemExclusive(single.data(), int32_t(single.size()));
    EXPECT_TRUE(f.engine().exactPitch);
    // The buffer is made as large as a state can be, then cut to the length writeState returns.
    // More than 436 bytes means something is stored besides the patch record.
    std::vector<uint8_t> state(static_cast<size_t>(kMaxHostStateBytes));
    state.resize(size_t(f.core.writeState(state.data())));
    EXPECT_GT(state.size(), size_t(kRecordSize));
    EXPECT_TRUE(f.core.extras.retunes.retuned[50]);
    folder.writeText("five.scl", "five\n5\n240.\n480.\n720.\n960.\n1200.\n");
    TuningMessage message;
    ASSERT_TRUE(f.core.loadTuningFile(false, (folder.root / "five.scl").string().c_str(), message));
    EXPECT_FALSE(f.core.extras.retunes.any());
    // The scale has five equal steps of 240 cents, counted from note 60, while note 69 stays at
    // 440. Note 50 is 10 steps below 60 and 60 is 9 below 69, so it lies 19 * 240 / 1200 = 3.8
    // octaves under 440, about 31.6 Hz. The earlier retune to 52 would have left it near 165 Hz.
    EXPECT_NEAR(f.engine().tunedFrequency[50], 440.0 * std::exp2((50 - 60) * 240.0 / 1200 - 9 * 240.0 / 1200), 1e-3);
}

}  // namespace
