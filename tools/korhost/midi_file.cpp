/*
 * Turns the bytes of a Standard MIDI File into one time-ordered list of channel messages, each
 * with its tick and its time in seconds. load reads the file into memory and hands it to parse,
 * which checks the header, walks the chunks and lets readTrack append each track's messages and
 * tempo changes to lists shared by the tracks. parse then sorts the tempo changes and works out
 * when each one starts; secondsAt depends on that map, so messages get their times only
 * afterwards.
 */
#include "midi_file.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kDefaultTempo = 500000;         // 120 quarters per minute
constexpr size_t kMaxFileBytes = 16u << 20;        // far beyond any real song
// Counted over all tracks together. Under running status a message can take two bytes, a delta and
// one data byte, so a file at the size limit could hold about 8 million.
constexpr size_t kMaxEvents = 4u << 20;            // keeps a hostile file's memory bounded

// Bounded cursor over one chunk: every read says whether the bytes exist.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    // Never exceeds size, so remaining cannot wrap around.
    size_t pos = 0;

    bool atEnd() const { return pos >= size; }
    size_t remaining() const { return size - pos; }
    bool byte(uint8_t& out) {
        if (pos >= size) return false;
        out = data[pos++];
        return true;
    }
    bool skip(size_t n) {
        // Compared with what is left, because pos + n could overflow where size_t has 32 bits.
        if (n > remaining()) return false;
        pos += n;
        return true;
    }
    // Variable-length quantity: at most four bytes, 28 bits.
    bool quantity(uint32_t& out) {
        // Seven bits per byte, highest first, with the top bit set on all but the last: 0x81 0x48
        // gives 1 * 128 + 72 = 200. A fourth byte that still has the top bit set fails.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
};

uint32_t bigEndian32(const uint8_t* p) {
    // Widened before shifting, as a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t bigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

int dataBytesOf(uint8_t status) {
    uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

struct TrackEvent {
    SongEvent event;
    int track;
};

// Reads one MTrk body into events and tempos; endTick receives the track's
// last position (its end-of-track event if it has one).
bool readTrack(ByteReader in, int track, std::vector<TrackEvent>& events,
               std::vector<TempoChange>& tempos, uint64_t& endTick, std::string& error) {
    uint64_t tick = 0;
    // Zero can stand for "none" because a real status has its top bit set.
    uint8_t running = 0;   // running status; system messages cancel it
    auto fail = [&](const char* what) {
        error = "track " + std::to_string(track) + ": " + what + " at byte " + std::to_string(in.pos);
        return false;
    };
    while (!in.atEnd()) {
        uint32_t delta;
        if (!in.quantity(delta)) return fail("bad or truncated delta time");
        tick += delta;
        uint8_t first;
        if (!in.byte(first)) return fail("truncated event");
        if (first == 0xFF) {
            running = 0;
            uint8_t type;
            uint32_t length;
            if (!in.byte(type) || !in.quantity(length)) return fail("truncated meta event");
            if (length > in.remaining()) return fail("meta event longer than its track");
            // Taken before the skip moves pos; the length check above guarantees that the body
            // lies inside the track.
            const uint8_t* body = in.data + in.pos;
            in.skip(length);
            // The delta before this event is already in tick, so silence after the last note
            // counts towards the song's length.
            if (type == 0x2F) break;   // end of track: anything after it is ignored
            if (type == 0x51) {
                if (length != 3) return fail("tempo event of the wrong length");
                // Microseconds per quarter, high byte first: 07 A1 20 gives 458752 + 41216 + 32 =
                // 500000.
                uint32_t tempo = (uint32_t(body[0]) << 16) | (uint32_t(body[1]) << 8) | body[2];
                if (tempo == 0) return fail("tempo of zero");
                if (tempos.size() >= kMaxEvents) return fail("too many tempo changes");
                tempos.push_back({tick, tempo, 0.0});
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            running = 0;
            uint32_t length;
            if (!in.quantity(length) || !in.skip(length)) return fail("truncated system-exclusive event");
            continue;
        }
        // The remaining system messages carry no length here, so the reader could not step over
        // them.
        if (first > 0xF0) return fail("system message not allowed in a file");

        uint8_t status = running;
        uint8_t data[2] = {0, 0};
        int have = 0;
        if (first & 0x80) {
            status = first;
        } else {
            if (status == 0) return fail("data byte without a status");
            // Running status: the byte just read is already the first data byte. After 90 3C 64, a
            // delta followed by 3E 64 is another 0x90 message.
            data[have++] = first;
        }
        running = status;
        int need = dataBytesOf(status);
        while (have < need) {
            uint8_t b;
            if (!in.byte(b)) return fail("truncated channel message");
            if (b & 0x80) return fail("status byte where a data byte belongs");
            data[have++] = b;
        }
        if (events.size() >= kMaxEvents) return fail("too many events");
        // The seconds stay 0 until parse has the complete tempo map.
        events.push_back({{tick, 0.0, status, data[0], data[1]}, track});
    }
    endTick = tick;
    return true;
}

}  // namespace

// Relies on what parse has established: a valid, nonzero division and tempos sorted with their
// seconds filled in.
double MidiSong::secondsAt(uint64_t tick) const {
    if (division & 0x8000) {
        // Time-code division: frames per second in the high byte (negated),
        // ticks per frame in the low byte; tempo events do not apply.
        int fps = -int8_t(uint8_t(division >> 8));
        int ticksPerFrame = division & 0xFF;
        // 29 stands for the 29.97 rate, hence 30000/1001. A division of 0xE728 means 25 frames of
        // 40 ticks, so tick 500 lies at 0.5 s.
        double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : double(fps);
        return double(tick) / (framesPerSecond * ticksPerFrame);
    }
    // The last change before the tick sets the rate from its own start time
    // on, so a change affects only what follows it.
    double ticksPerQuarter = double(division);
    auto after = std::lower_bound(tempos.begin(), tempos.end(), tick,
                                  [](const TempoChange& c, uint64_t t) { return c.tick < t; });
    if (after == tempos.begin()) return double(tick) * kDefaultTempo / (1e6 * ticksPerQuarter);
    // The last change strictly before the tick. With division 480 and a change to 250000 at tick
    // 960, which starts at 1.0 s, tick 1440 gives 1.0 + 480 * 250000 / (1e6 * 480) = 1.25 s.
    const TempoChange& change = *(after - 1);
    return change.seconds + double(tick - change.tick) * change.microsecondsPerQuarter /
                                (1e6 * ticksPerQuarter);
}

bool MidiSong::parse(const uint8_t* data, size_t size, std::string& error) {
    *this = MidiSong();
    if (size < 14 || bigEndian32(data) != 0x4D546864) {   // "MThd"
        error = "not a MIDI file";
        return false;
    }
    uint32_t headerLength = bigEndian32(data + 4);
    // size is at least 14 here, so size - 8 cannot wrap. A header longer than 6 bytes is accepted
    // and its extra bytes are skipped.
    if (headerLength < 6 || headerLength > size - 8) {
        error = "bad header length";
        return false;
    }
    format = bigEndian16(data + 8);
    trackCount = bigEndian16(data + 10);
    division = bigEndian16(data + 12);
    if (format > 1) {
        error = "MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)";
        return false;
    }
    if (trackCount == 0) {
        error = "MIDI file without tracks";
        return false;
    }
    if (division & 0x8000) {
        int fps = -int8_t(uint8_t(division >> 8));
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (division & 0xFF) == 0) {
            error = "bad time-code division";
            return false;
        }
    } else if (division == 0) {
        error = "division of zero ticks per quarter";
        return false;
    }

    std::vector<TrackEvent> merged;
    uint64_t lastTick = 0;
    size_t pos = 8 + headerLength;
    int tracksRead = 0;
    // Only track chunks count towards trackCount. pos never passes size, which keeps the
    // subtractions below from wrapping.
    while (tracksRead < trackCount) {
        if (size - pos < 8) {
            error = "file ends after " + std::to_string(tracksRead) + " of " +
                    std::to_string(trackCount) + " tracks";
            return false;
        }
        uint32_t id = bigEndian32(data + pos);
        uint32_t length = bigEndian32(data + pos + 4);
        pos += 8;
        if (length > size - pos) {
            error = "chunk " + std::to_string(tracksRead) + " is truncated";
            return false;
        }
        if (id == 0x4D54726B) {   // "MTrk"; other chunk types are skipped
            uint64_t endTick = 0;
            if (!readTrack(ByteReader{data + pos, length}, tracksRead, merged, tempos, endTick, error))
                return false;
            lastTick = std::max(lastTick, endTick);
            ++tracksRead;
        }
        pos += length;
    }

    // Tempo events of all tracks form one map; at equal ticks the later
    // track's value wins, as it is read last.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    if (!(division & 0x8000)) {
        double seconds = 0;
        uint64_t tick = 0;
        uint32_t tempo = kDefaultTempo;
        for (TempoChange& change : tempos) {
            // The stretch up to a change is timed at the tempo before it; changes at the same tick
            // add nothing and share one start time.
            seconds += double(change.tick - tick) * tempo / (1e6 * double(division));
            change.seconds = seconds;
            tick = change.tick;
            tempo = change.microsecondsPerQuarter;
        }
    }
    // Equal ticks keep track order, and within a track the file's order.
    std::stable_sort(merged.begin(), merged.end(), [](const TrackEvent& a, const TrackEvent& b) {
        return a.event.tick < b.event.tick;
    });
    events.reserve(merged.size());
    for (TrackEvent& e : merged) {
        e.event.seconds = secondsAt(e.event.tick);
        events.push_back(e.event);
    }
    lengthSeconds = secondsAt(lastTick);
    return true;
}

bool MidiSong::load(const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Checked after each piece, so memory use passes the limit by no more than one buffer of
        // data.
        if (bytes.size() > kMaxFileBytes) {
            std::fclose(file);
            error = path + " is too large for a MIDI file";
            return false;
        }
    }
    std::fclose(file);
    // An empty file is refused by the size check in parse before any byte is read.
    return parse(bytes.data(), bytes.size(), error);
}
