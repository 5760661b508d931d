// The instance's extras (tuning, exact pitch, retuned notes, learned
// controllers) and the host's state that carries them after the record.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_access.h"
#include "synth_core.h"

namespace {

// Twelve equal steps, for a keyboard map loaded without a scale.
void equalScale(Scale& scale) {
    scale.count = 12;
    for (int32_t i = 0; i < 12; ++i) scale.cents[i] = 100.0 * (i + 1);
    scale.description[0] = 0;
}

// The notes the extras give, retuned notes included; false, with the
// message, when a file does not read or tunes a note to nothing playable.
bool buildTuning(const InstanceExtras& x, TuningTable& table, TuningMessage& message) {
    message.text[0] = 0;
    NoteTuning notes;
    if (x.hasFiles()) {
        const TuningFiles& files = *x.files;
        std::unique_ptr<Scale> scale(new Scale());
        std::unique_ptr<KeyboardMap> map(new KeyboardMap());
        if (files.scale.length > 0) {
            if (!parseScale(files.scale.bytes, size_t(files.scale.length), *scale, message)) return false;
        } else {
            equalScale(*scale);
        }
        if (files.keyboardMap.length > 0) {
            if (!parseKeyboardMap(files.keyboardMap.bytes, size_t(files.keyboardMap.length), *map, message))
                return false;
        } else {
            KeyboardMap::standard(*map);
        }
        if (!tuneNotes(*scale, *map, notes, message)) return false;
    } else {
        equalTemperament(notes);
    }
    for (int32_t n = 0; n < kNotes; ++n) {
        table.retuned[n] = x.retunes.retuned[n];
        table.frequency[n] = x.retunes.retuned[n] ? x.retunes.frequency[n] : static_cast<float>(notes.frequency[n]);
        table.silent[n] = x.retunes.retuned[n] ? 0 : notes.silent[n];
    }
    table.exact = x.playsExact() ? 1 : 0;
    return true;
}

// With the writers' lock held: the retuned notes as the engine plays them,
// once it plays the last tuning a writer handed over (until then the
// extras say what it will play).
void takeHeardRetunes(SynthCore& core) {
    if (!core.handOver) return;
    uint8_t retuned[kNotes];
    double hz[kNotes];
    if (core.handOver->heardRetunes.read(retuned, hz) != core.handOver->tuningsHanded) return;
    for (int32_t n = 0; n < kNotes; ++n) {
        core.extras.retunes.retuned[n] = retuned[n];
        core.extras.retunes.frequency[n] = static_cast<float>(hz[n]);
    }
}

// A copy of the core's extras to change, with files of its own.
struct ExtrasDraft {
    InstanceExtras extras;
    std::unique_ptr<TuningFiles> files{new TuningFiles()};
    explicit ExtrasDraft(const InstanceExtras& from) : extras(from) {
        if (from.files) *files = *from.files;
        else files->scale.length = files->keyboardMap.length = 0;
        extras.files = files.get();
    }
};

// With the writers' lock held: the draft becomes the extras and its notes
// go to the engine; false (nothing changed) when they cannot be built. A
// change that leaves the engine's notes as they are hands nothing over.
bool installExtras(SynthCore& core, const InstanceExtras& incoming, bool now, TuningMessage& message) {
    std::unique_ptr<TuningTable> table(new TuningTable());
    if (!buildTuning(incoming, *table, message)) return false;
    TuningFiles* files = core.extras.files;
    if (incoming.hasFiles()) {
        if (!files) files = new TuningFiles();
        *files = *incoming.files;
    } else {
        delete files;
        files = nullptr;
    }
    core.extras = incoming;
    core.extras.files = files;
    if (!core.engine) return true;
    SoundCommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof command);
    command.kind = CommandKind::tuning;
    if (core.handOver) table->generation = ++core.handOver->tuningsHanded;
    command.tuning = table.get();
    core.handOverCommand(command, now);
    return true;
}

void nameOf(const char* path, char* name, size_t capacity) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    std::strncpy(name, base, capacity - 1);
    name[capacity - 1] = 0;
}

bool samePitch(const InstanceExtras& a, const InstanceExtras& b) {
    return !a.playsExact() && !b.playsExact();
}

}  // namespace

int32_t SynthCore::writeState(uint8_t* out) {
    if (!engine) return 0;
    WriterLock writers(handshake);
    capturePatch();
    std::memcpy(out, &sound, kRecordSize);
    takeHeardRetunes(*this);
    // The controllers learned so far, as the audio thread follows them.
    learning.capture(extras.learned);
    const int32_t total = kRecordSize + writeStateTrailer(extras, out + kRecordSize);
    // The record's size field counts the trailer in, so a module that knows
    // no extras still takes the record (its first 436 bytes) from the state.
    if (total > kRecordSize) {
        PatchRecord head;
        std::memcpy(&head, out, sizeof head);
        head.recordSize = total;
        head.recordSizeCheck = ~total;
        std::memcpy(out, &head, sizeof head);
    }
    return total;
}

SoundChange SynthCore::changeState(const uint8_t* bytes, int32_t length, ChangeBy by) {
    // The record counts the trailer in (writeState), or may count itself
    // alone; either way, and also beside a trailer cut short or grown, it is
    // taken as the 436 bytes it is when its size and complement agree.
    PatchRecord head;
    const uint8_t* record = bytes;
    int32_t recordLength = length;
    if (bytes && length > kRecordSize) {
        std::memcpy(&head, bytes, sizeof head);
        if (head.recordSize >= kRecordSize && head.recordSize == ~head.recordSizeCheck) {
            head.recordSize = kRecordSize;
            head.recordSizeCheck = ~kRecordSize;
            record = reinterpret_cast<const uint8_t*>(&head);
            recordLength = kRecordSize;
        }
    }
    SoundChange change = changeSound(record, recordLength, by);
    if (change.used == 0) return change;
    change.used = length;
    // The record alone is a sound and nothing more, as a preset is (an LV2
    // host restores its presets as states).
    if (length <= kRecordSize) return change;
    WriterLock writers(handshake);
    takeHeardRetunes(*this);
    ExtrasDraft draft(extras);
    draft.extras.clear();
    draft.files->scale.length = draft.files->keyboardMap.length = 0;
    if (!readStateTrailer(bytes + kRecordSize, length - kRecordSize, draft.extras)) return change;
    // Between two states that play the design's pitch the engine has nothing to change.
    if (samePitch(draft.extras, extras)) {
        extras.learned = draft.extras.learned;
    } else {
        TuningMessage message;
        installExtras(*this, draft.extras, by == ChangeBy::hostOnAudioThread, message);
    }
    // The audio thread follows the controllers the state names from now on.
    learning.restore(extras.learned);
    return change;
}

bool SynthCore::loadTuningFile(bool keyboardMap, const char* path, TuningMessage& message) {
    message.text[0] = 0;
    std::vector<uint8_t> bytes;
    if (!path || !readRegularFile(path, size_t(kTuningTextCapacity) + 1, bytes)) {
        std::snprintf(message.text, sizeof message.text, "The file cannot be read.");
        return false;
    }
    if (bytes.empty()) {
        std::snprintf(message.text, sizeof message.text, "The file is empty.");
        return false;
    }
    if (bytes.size() > size_t(kTuningTextCapacity)) {
        std::snprintf(message.text, sizeof message.text, "The file is larger than %d bytes.", kTuningTextCapacity);
        return false;
    }
    WriterLock writers(handshake);
    takeHeardRetunes(*this);
    ExtrasDraft draft(extras);
    TuningText& text = keyboardMap ? draft.files->keyboardMap : draft.files->scale;
    text.length = int32_t(bytes.size());
    std::memcpy(text.bytes, bytes.data(), bytes.size());
    nameOf(path, text.name, sizeof text.name);
    for (uint8_t& r : draft.extras.retunes.retuned) r = 0;
    return installExtras(*this, draft.extras, false, message);
}

void SynthCore::dropTuning() {
    WriterLock writers(handshake);
    ExtrasDraft draft(extras);
    draft.files->scale.length = draft.files->keyboardMap.length = 0;
    for (uint8_t& r : draft.extras.retunes.retuned) r = 0;
    TuningMessage message;
    installExtras(*this, draft.extras, false, message);
}

void SynthCore::setExactPitch(bool on) {
    WriterLock writers(handshake);
    takeHeardRetunes(*this);
    ExtrasDraft draft(extras);
    draft.extras.exactPitch = on ? 1 : 0;
    TuningMessage message;
    installExtras(*this, draft.extras, false, message);
}

bool SynthCore::exactPitchOn() {
    WriterLock writers(handshake);
    return extras.exactPitch != 0;
}
