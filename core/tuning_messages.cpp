// The MIDI tuning messages, universal system exclusive, sub-ID 08. Every
// tuning program and bank is taken as the one the instrument plays, and
// the device number is not looked at. The frequency of a note is three data
// bytes: the equal-tempered semitone below it and a 14-bit fraction of a
// semitone above; 7F 7F 7F leaves the note as it is.
#include <cmath>
#include <cstdint>

#include "synth_core.h"

namespace {

double frequencyOf(int32_t semitone, int32_t fraction) {
    return 440.0 * std::exp2((static_cast<double>(semitone) + fraction / 16384.0 - 69.0) / 12.0);
}

struct Retuner {
    SynthCore& core;
    void note(int32_t key, double frequency) {
        const float hz = static_cast<float>(frequency);
        if (!core.engine || !(hz > 0.0f) || !(hz < 1e7f)) return;
        core.engine->retuneNote(key & 0x7F, hz);
        if (core.handOver) core.handOver->heardRetunes.publish(key & 0x7F, hz);
    }
    // A note's three bytes; false for "no change".
    void noteBytes(int32_t key, const uint8_t* p) {
        if (p[0] == 0x7F && p[1] == 0x7F && p[2] == 0x7F) return;
        note(key, frequencyOf(p[0] & 0x7F, ((p[1] & 0x7F) << 7) | (p[2] & 0x7F)));
    }
    // Twelve offsets from equal temperament, one per pitch class, in cents.
    void octave(const double* cents) {
        for (int32_t key = 0; key < kNotes; ++key)
            note(key, 440.0 * std::exp2((key - 69 + cents[key % 12] / 100.0) / 12.0));
    }
};

}  // namespace

void SynthCore::handleSystemExclusive(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 2) return;
    // With or without the framing bytes.
    if (bytes[0] == 0xF0) {
        ++bytes;
        --length;
    }
    if (length > 0 && bytes[length - 1] == 0xF7) --length;
    if (length < 4 || (bytes[0] != 0x7E && bytes[0] != 0x7F) || bytes[2] != 0x08) return;
    for (int32_t i = 0; i < length; ++i)
        if (bytes[i] & 0x80) return;   // a status byte inside: not one message
    const bool realTime = bytes[0] == 0x7F;
    const uint8_t form = bytes[3];
    const uint8_t* p = bytes + 4;
    int32_t left = length - 4;
    Retuner retune{*this};
    switch (form) {
    case 0x01:   // bulk dump: program, 16 name bytes, 128 notes, check sum
    case 0x04: { // the same with a bank before the program
        if (realTime) return;
        const int32_t head = form == 0x04 ? 2 + 16 : 1 + 16;
        if (left < head + 128 * 3) return;
        for (int32_t key = 0; key < kNotes; ++key) retune.noteBytes(key, p + head + key * 3);
        return;
    }
    case 0x02:   // single note change: program, count, then key and three bytes each
    case 0x07: { // the same with a bank before the program
        if (form == 0x02 && !realTime) return;
        const int32_t head = form == 0x07 ? 2 : 1;
        if (left < head + 1) return;
        const int32_t count = p[head];
        p += head + 1;
        left -= head + 1;
        for (int32_t i = 0; i < count && left >= 4; ++i, p += 4, left -= 4) retune.noteBytes(p[0], p + 1);
        return;
    }
    case 0x08:   // scale/octave, one byte per pitch class: 0x40 is no offset, steps of a cent
    case 0x09: { // two bytes per pitch class: 0x2000 is no offset, +-100 cents
        const int32_t each = form == 0x08 ? 1 : 2;
        if (left < 3 + 12 * each) return;
        p += 3;   // the channel mask: the instrument answers on every channel
        double cents[12];
        for (int32_t k = 0; k < 12; ++k) {
            cents[k] = each == 1 ? static_cast<double>(p[k]) - 64.0
                                 : ((static_cast<double>((p[2 * k] << 7) | p[2 * k + 1]) - 8192.0) * 100.0 / 8192.0);
        }
        retune.octave(cents);
        return;
    }
    default: return;
    }
}
