/*
 * Builds MIDI files as bytes in memory, hands them to MidiSong::parse and checks the merged event
 * list with its ticks and seconds, or the refusal. Well-formed files are put together with
 * TrackBytes and smfFile and go through parseOk, which expects success. Malformed ones mostly come
 * from withTrack, which takes raw track bytes, and must return false with an error text. The last
 * test cuts and damages a valid file to check that what is still accepted holds only channel
 * messages. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <random>

#include "smf_builder.h"
#include "midi_file.h"

namespace {

// A failed parse is recorded, but the song is returned all the same, so tests assert the number of
// events before they index into them.
MidiSong parseOk(const Bytes& file) {
    MidiSong song;
    std::string error;
    EXPECT_TRUE(song.parse(file.data(), file.size(), error)) << error;
    return song;
}

TEST(MidiFile, FormatZeroWithRunningStatusAndTempoChange) {
    // 480 ticks per quarter at 120 bpm (0.5 s a quarter), then 60 bpm from
    // tick 960 on.
    TrackBytes good;
    // The first number is the delta in ticks, the rest are the bytes as they stand in the file; a
    // list that starts below 0x80 relies on the status before it.
    good.event(0, {0x90, 60, 100})
        .event(480, {62, 90})           // running status: another note-on
        .event(0, {0xC3, 5})            // one data byte
        .tempo(480, 1000000)
        .event(0, {0x80, 60, 0})
        .event(480, {62, 0})            // running status from the note-off
        .event(240, {0xE0, 0x00, 0x40})
        .end(240);
    MidiSong song = parseOk(smfFile(0, 480, {good}));
    ASSERT_EQ(song.events.size(), 6u);
    struct Expected { uint64_t tick; double seconds; uint8_t status, d1, d2; };
    // Up to tick 960 a quarter lasts 0.5 s, from there 1 s: tick 1440 is 1.0 + 480 / 480 = 2.0 s
    // and tick 1680 is 2.5 s. The program change has a single data byte, so its data2 is 0.
    const Expected expected[] = {
        {0, 0.0, 0x90, 60, 100}, {480, 0.5, 0x90, 62, 90}, {480, 0.5, 0xC3, 5, 0},
        {960, 1.0, 0x80, 60, 0}, {1440, 2.0, 0x80, 62, 0}, {1680, 2.5, 0xE0, 0, 0x40},
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(song.events[i].tick, expected[i].tick);
        EXPECT_DOUBLE_EQ(song.events[i].seconds, expected[i].seconds);
        EXPECT_EQ(song.events[i].status, expected[i].status);
        EXPECT_EQ(song.events[i].data1, expected[i].d1);
        EXPECT_EQ(song.events[i].data2, expected[i].d2);
    }
    EXPECT_DOUBLE_EQ(song.lengthSeconds, 3.0);   // end of track 240 ticks later
}

TEST(MidiFile, FormatOneMergesTracksUnderOneTempoMap) {
    // The tempo lives in track 0; notes in track 1 follow it. Equal ticks keep
    // track order.
    TrackBytes conductor;
    // The first quarter of 96 ticks lasts 0.25 s; the tempo change at tick 96 makes the next one
    // last 1 s.
    conductor.tempo(0, 250000).event(96, {0xB0, 7, 100}).tempo(0, 1000000).end(0);
    TrackBytes notes;
    // The note-on shares tick 96 with the controller of track 0; the note-off at tick 192 falls at
    // 0.25 + 1.0 = 1.25 s.
    notes.event(96, {0x91, 64, 80}).event(96, {0x81, 64, 0}).end(0);
    MidiSong song = parseOk(smfFile(1, 96, {conductor, notes}));
    EXPECT_EQ(song.format, 1);
    ASSERT_EQ(song.events.size(), 3u);
    EXPECT_EQ(song.events[0].status, 0xB0);   // track 0 first at tick 96
    EXPECT_EQ(song.events[1].status, 0x91);
    EXPECT_DOUBLE_EQ(song.events[1].seconds, 0.25);
    EXPECT_EQ(song.events[2].status, 0x81);
    EXPECT_DOUBLE_EQ(song.events[2].seconds, 1.25);   // the second quarter at 60 bpm
}

TEST(MidiFile, TimeCodeDivisionIgnoresTempo) {
    // 25 frames a second, 40 ticks a frame: 1000 ticks a second.
    TrackBytes t;
    t.tempo(0, 1000000).event(2500, {0x90, 60, 1}).end(0);
    // The high byte is the frame rate as a negative number: -25 is 0xE7, and with 40 ticks the
    // division is 0xE728. At 1000 ticks a second, tick 2500 is 2.5 s whatever the tempo says.
    MidiSong song = parseOk(smfFile(0, uint16_t((uint8_t(-25) << 8) | 40), {t}));
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_DOUBLE_EQ(song.events[0].seconds, 2.5);
}

TEST(MidiFile, SkipsSystemExclusiveAndUnknownChunks) {
    TrackBytes t;
    // The 3 is the length of the sysex data, closing 0xF7 included; skipping by it leads to the
    // next delta.
    t.event(0, {0xF0, 3, 0x7E, 0x7F, 0xF7}).event(10, {0x90, 60, 1}).end(0);
    Bytes file = smfHeader(0, 1, 96);
    // An unknown chunk with a length of 2, placed before the track. The header declares one track,
    // so this chunk must not be counted as it.
    Bytes alien{'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 0xAA, 0xBB};
    file.insert(file.end(), alien.begin(), alien.end());
    appendTrack(file, t);
    MidiSong song = parseOk(file);
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].tick, 10u);
}

// Puts the bytes into one track exactly as given, so a test can write what is not valid. tracks
// changes only the number the header declares: with 2, the file is one track short.
Bytes withTrack(std::initializer_list<uint8_t> body, uint16_t format = 0, uint16_t tracks = 1,
                uint16_t division = 96) {
    Bytes file = smfHeader(format, tracks, division);
    TrackBytes t;
    t.body = body;
    appendTrack(file, t);
    return file;
}

TEST(MidiFile, RefusesMalformedFiles) {
    Bytes valid = withTrack({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    Bytes longTrackLength = valid;
    // The header takes 14 bytes and the track's name 4, so the track length fills bytes 18 to 21
    // and this is its lowest byte.
    longTrackLength[21] = 0x40;   // track claims more bytes than the file has
    Bytes longHeader = valid;
    // The lowest byte of the header length, normally 6, becomes 240.
    longHeader[7] = 0xF0;
    // Each case breaks one rule of the format. Deltas may have at most four bytes, and a meta or
    // sysex event ends running status, so the data bytes after it have no status to belong to.
    const struct { const char* name; Bytes file; } cases[] = {
        {"empty", {}},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"header cut short", Bytes(valid.begin(), valid.begin() + 12)},
        {"header length beyond the file", longHeader},
        {"format 2", withTrack({0x00, 0xFF, 0x2F, 0x00}, 2)},
        {"no tracks", smfHeader(0, 0, 96)},
        {"zero division", withTrack({0x00, 0xFF, 0x2F, 0x00}, 0, 1, 0)},
        {"bad time-code rate", withTrack({0x00, 0xFF, 0x2F, 0x00}, 0, 1, uint16_t((uint8_t(-23) << 8) | 4))},
        {"fewer tracks than declared", withTrack({0x00, 0xFF, 0x2F, 0x00}, 1, 2)},
        {"track longer than the file", longTrackLength},
        {"delta of five bytes", withTrack({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1})},
        {"delta cut short", withTrack({0x00, 0x90, 60, 1, 0x81})},
        {"data byte without status", withTrack({0x00, 60, 100})},
        {"status where data belongs", withTrack({0x00, 0x90, 60, 0x90})},
        {"channel message cut short", withTrack({0x00, 0x90, 60})},
        {"meta longer than the track", withTrack({0x00, 0xFF, 0x01, 0x20, 'a'})},
        {"tempo of the wrong length", withTrack({0x00, 0xFF, 0x51, 0x02, 1, 2})},
        {"tempo of zero", withTrack({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})},
        {"sysex longer than the track", withTrack({0x00, 0xF0, 0x10, 1})},
        {"real-time byte in a file", withTrack({0x00, 0xF8})},
        {"running status after a meta event", withTrack({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 0x00, 0x00, 60, 0})},
        {"running status after sysex", withTrack({0x00, 0x90, 60, 1, 0x00, 0xF0, 0x01, 0xF7, 0x00, 60, 0})},
    };
    for (const auto& c : cases) {
        MidiSong song;
        std::string error;
        EXPECT_FALSE(song.parse(c.file.data(), c.file.size(), error)) << c.name;
        // The caller must always get a reason along with the refusal.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(MidiFile, SurvivesEveryTruncationAndRandomDamage) {
    TrackBytes t;
    t.tempo(0, 400000).event(0, {0x90, 60, 100}).event(48, {62, 90}).event(0, {0xF0, 2, 1, 0xF7})
        .event(48, {0xE0, 0, 0x40}).event(48, {0x80, 60, 0}).end(1);
    TrackBytes u;
    u.event(5, {0xC0, 3}).event(5, {0xB0, 1, 64}).end(0);
    // Two tracks with a tempo, running status, sysex and one- and two-byte messages, so cuts and
    // damage reach many branches of the parser.
    const Bytes valid = smfFile(1, 96, {t, u});
    // Any prefix is either a complete file or refused; none is read past its end
    // (the address sanitizer build checks the latter).
    for (size_t n = 0; n < valid.size(); ++n) {
        // The prefix gets storage of its own size, so a read past the cut leaves the allocation
        // instead of landing in the rest of the valid file.
        Bytes cut(valid.begin(), valid.begin() + n);
        MidiSong song;
        std::string error;
        // n stops short of the full size, so each prefix lacks at least the last byte of the
        // second track and has to be refused.
        EXPECT_FALSE(song.parse(cut.data(), cut.size(), error)) << n;
    }
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(20240601);
    for (int round = 0; round < 4000; ++round) {
        Bytes damaged = valid;
        // One to four bytes are overwritten; a hit may repeat a place or write the value already
        // there, so the file can remain valid.
        int hits = 1 + int(random() % 4);
        for (int h = 0; h < hits; ++h) damaged[random() % damaged.size()] = uint8_t(random());
        MidiSong song;
        std::string error;
        // Being accepted or refused are both fine here. What counts is that an accepted song holds
        // channel statuses from 0x80 to 0xEF and data bytes of seven bits.
        if (song.parse(damaged.data(), damaged.size(), error)) {
            for (const SongEvent& e : song.events) {
                EXPECT_GE(e.status, 0x80);
                EXPECT_LT(e.status, 0xF0);
                EXPECT_LT(e.data1, 0x80);
                EXPECT_LT(e.data2, 0x80);
            }
        }
    }
}

}  // namespace
