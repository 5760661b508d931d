#pragma once
// Reader for Standard MIDI Files (formats 0 and 1). Every length and count in
// the file is checked against the bytes actually present, so a truncated or
// hostile file is refused with a message instead of being read past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One channel message at its place in the song.
struct SongEvent {
    uint64_t tick;      // absolute position in the file's ticks
    double seconds;     // the same position in seconds, tempo changes applied
    uint8_t status;     // 0x80..0xEF
    uint8_t data1;
    uint8_t data2;      // 0 for the one-data-byte messages (0xC0, 0xD0)
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
    double seconds;     // when the change takes effect
};

struct MidiSong {
    int format = 0;
    int trackCount = 0;
    int division = 0;                  // raw header word
    std::vector<SongEvent> events;     // all tracks merged, in time order
    std::vector<TempoChange> tempos;   // in tick order
    double lengthSeconds = 0;          // the latest event or end of track

    // Time of a tick under this song's tempo map.
    double secondsAt(uint64_t tick) const;

    // Parses an in-memory file; false with error set when it is refused.
    bool parse(const uint8_t* data, size_t size, std::string& error);
    bool load(const std::string& path, std::string& error);
};
