#pragma once
// What the instance keeps beside its sound: the tuning, exact pitch, the
// notes retuned by MIDI tuning messages and the learned controllers. None of
// it belongs to a patch; the host's state carries it after the 436-byte
// record, in a trailer of its own (state_trailer.cpp), and only when
// something is set.
#include <cstddef>
#include <cstdint>

#include "counts.h"
#include "learned_controllers.h"
#include "patch_record.h"

constexpr int32_t kTuningTextCapacity = 16384;

// A tuning file's bytes as they were loaded, so a restored state reads the
// same file again; length 0 for none.
struct TuningText {
    int32_t length;
    char bytes[kTuningTextCapacity];
    char name[64];   // the file's name, for the editor
};

// Notes the MIDI tuning messages set, on top of the scale.
struct TuningRetunes {
    uint8_t retuned[kNotes];
    float frequency[kNotes];
    bool any() const {
        for (uint8_t r : retuned)
            if (r) return true;
        return false;
    }
};

// The tuning files, kept apart from the rest: most instances never load
// one and carry none.
struct TuningFiles {
    TuningText scale;
    TuningText keyboardMap;
    bool any() const { return scale.length > 0 || keyboardMap.length > 0; }
};

struct InstanceExtras {
    uint8_t exactPitch;
    TuningRetunes retunes;
    LearnedControllers learned;
    // Null for none. The core's own extras own theirs (made when a file
    // is loaded, freed with the core); any other record only points.
    TuningFiles* files;

    // Nothing set: the instance plays as one without extras (files as they are).
    void clear() {
        exactPitch = 0;
        for (uint8_t& r : retunes.retuned) r = 0;
        learned.forgetAll();
    }
    bool hasFiles() const { return files && files->any(); }
    bool anySet() const { return hasFiles() || exactPitch != 0 || retunes.any() || learned.any(); }
    // Whether the notes play their frequencies exactly.
    bool playsExact() const { return exactPitch != 0 || hasFiles() || retunes.any(); }
};

// The longest trailer: its head, every section at its largest and the check.
constexpr int32_t kMaxTrailerBytes = 16 + 2 * (8 + 4 + 64 + kTuningTextCapacity) + (8 + 1) +
                                     (8 + kNotes * 5) + (8 + 128) + 4;
constexpr int32_t kMaxHostStateBytes = kRecordSize + kMaxTrailerBytes;

// The trailer of `extras` into out (kMaxTrailerBytes at least); its byte
// count, 0 when nothing is set.
int32_t writeStateTrailer(const InstanceExtras& extras, uint8_t* out);
// A trailer read and checked whole (magic, version, length, sections,
// check) into `extras` and the files it points at (both cleared first);
// false for one that does not check.
bool readStateTrailer(const uint8_t* bytes, int32_t length, InstanceExtras& extras);
