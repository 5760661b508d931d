#pragma once
// Scale files (.scl) and keyboard maps (.kbm) as text, and the frequencies
// of the 128 MIDI notes they give. Writers only: the audio thread receives
// the finished NoteTuning.
#include <cstddef>
#include <cstdint>

#include "counts.h"

constexpr int32_t kMaxScaleNotes = 1024;
constexpr int32_t kMaxMapSize = 1024;

// A problem with a file, for the editor to show; empty when there is none.
struct TuningMessage {
    char text[160];
};

// The degrees of a scale in cents above the unison (which the file leaves
// out); the last one is the period the pattern repeats at.
struct Scale {
    int32_t count;
    double cents[kMaxScaleNotes];
    char description[128];   // UTF-8, from the file's Latin-1

    // Cents of any degree, the period applied as often as it takes.
    double centsOf(int64_t degree) const;
};

// Which scale degree each key plays and where the scale stands.
struct KeyboardMap {
    int32_t size;          // keys in one repetition of the map; 0 maps keys to degrees one by one
    int32_t first, last;   // the keys that play; the others are silent
    int32_t middle;        // the key of degree 0
    int32_t reference;     // the key that sounds `frequency`
    double frequency;
    int32_t octaveDegree;  // the degree one repetition of the map rises by; 0: the scale's period
    int32_t degree[kMaxMapSize];   // per map position, -1 for a silent key

    // Every key plays the degree of its distance from note 60, and note 69
    // sounds 440 Hz: the mapping a scale gets without a map of its own.
    static void standard(KeyboardMap& map);
};

struct NoteTuning {
    double frequency[kNotes];   // Hz; meaningless for a silent note
    uint8_t silent[kNotes];     // 1: the key plays nothing
};

// Each reads a whole file; false, with `out` as it was and the message
// filled, for a file that breaks the format's rules.
bool parseScale(const char* text, size_t length, Scale& out, TuningMessage& message);
bool parseKeyboardMap(const char* text, size_t length, KeyboardMap& out, TuningMessage& message);
// The notes of a scale through a map (a note beyond 1 mHz..1 MHz is
// silent); false when the map's reference key is silent.
bool tuneNotes(const Scale& scale, const KeyboardMap& map, NoteTuning& out, TuningMessage& message);
// Twelve equal steps to the octave, note 69 at 440 Hz.
void equalTemperament(NoteTuning& out);
