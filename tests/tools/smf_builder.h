/*
 * Assembles a file from the inside out: events are appended to a track body by chained calls, and
 * smfFile writes the header and wraps each body in a chunk whose length is taken from the finished
 * bytes. An end-of-track event is written only when the caller asks for it.
 */
#pragma once
// Builds Standard MIDI File bytes for tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Splits the value into 7-bit groups, lowest first, then writes them in reverse with the high bit
// on all but the last. 200 gives 0x48 and 1, written as 0x81 0x48; 0 still gives one byte. Five
// groups cover 32 bits.
inline void appendQuantity(Bytes& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// Bits above the requested width are dropped silently.
inline void appendBig(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// A track body under construction: delta times and raw event bytes.
struct TrackBytes {
    Bytes body;
    TrackBytes& event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        appendQuantity(body, delta);
        body.insert(body.end(), bytes);
        return *this;
    }
    TrackBytes& tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
        appendQuantity(body, delta);
        body.insert(body.end(), {0xFF, 0x51, 0x03});
        appendBig(body, microsecondsPerQuarter, 3);
        return *this;
    }
    TrackBytes& end(uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
};

inline Bytes smfHeader(uint16_t format, uint16_t tracks, uint16_t division) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBig(out, format, 2);
    appendBig(out, tracks, 2);
    appendBig(out, division, 2);
    return out;
}

inline void appendTrack(Bytes& file, const TrackBytes& track) {
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    appendBig(file, uint32_t(track.body.size()), 4);
    file.insert(file.end(), track.body.begin(), track.body.end());
}

inline Bytes smfFile(uint16_t format, uint16_t division, std::initializer_list<TrackBytes> tracks) {
    Bytes file = smfHeader(format, uint16_t(tracks.size()), division);
    for (const TrackBytes& t : tracks) appendTrack(file, t);
    return file;
}
