// Every change of the sound made by a host thread, the editor or a shell's
// audio thread goes through these operations, and they alone hand it over
// to the audio thread: the writers' lock keeps the other writers out for the
// whole change, the tables it needs are built while the audio thread renders
// on, and rendering is held off only while they are swapped in. The callers
// report to their hosts after these return, never with the lock held.
#include <cmath>
#include <cstring>

#include "numeric.h"
#include "parameter_table.h"
#include "synth_core.h"

namespace {

// With the writers' lock held: the change built, then installed inside the
// render hold.
void installParameter(SynthCore& core, int32_t index, float value) {
    core.prepareParameter(index, value);
    RenderHold hold(core.handshake);
    core.applyParameter(index, value);
}

}  // namespace

bool SynthCore::changeParameter(int32_t index, float value, ChangeBy by) {
    if (index < 0 || index >= numParams || index >= kParams || !engine || !paramValues) return false;
    WriterLock writers(handshake);
    installParameter(*this, index, value);
    // A NaN counts as equal to what is stored; other values are kept in the
    // range the editor and the host expect.
    const bool changed = !std::isnan(value) && clampUnit(value) != paramValues[index];
    if (changed) paramValues[index] = clampUnit(value);
    // The editor marks the controls it worked on whether or not the value
    // moved, so the control under the pointer always shows what it set.
    if (changed || by == ChangeBy::editor) markControlsDirty(index);
    return changed;
}

void SynthCore::reapplyParameter(int32_t index) {
    if (index < 0 || index >= numParams || index >= kParams || !engine || !paramValues) return;
    WriterLock writers(handshake);
    installParameter(*this, index, paramValues[index]);
    markControlsDirty(index);
}

void SynthCore::reloadForms(const char* formFile) {
    if (!engine) return;
    WriterLock writers(handshake);
    // Only writers read the presets (a Form change, a sample-rate change), so
    // the audio thread renders on while the file is read. A missing file
    // leaves them as a missing file at start-up does.
    if (formFile) engine->formBank.readFormFile(formFile);
    installParameter(*this, paramForm, 0.0f);
}

bool SynthCore::switchSampleRate(float rate) {
    if (!acceptsSampleRate(rate)) return false;
    // Every table is rebuilt for the new rate, so rendering stays held off
    // for the whole change; hosts seldom change the rate while processing.
    WriteScope scope(handshake);
    return changeSampleRate(rate);
}

SoundChange SynthCore::changeSound(const uint8_t* record, int32_t length, ChangeBy by) {
    WriterLock writers(handshake);
    SoundChange change{0, nullptr};
    if (record && length > 0) {
        preparePatch(record, length);
        RenderHold hold(handshake);
        change.used = loadPatch(record, length);
    }
    if (by == ChangeBy::editor) return change;
    // The editor paints under the same lock, so it sees the counter only
    // before or after this change.
    readBackValues();
    change.editorWindow = editorWindow;
    if (editorWindow) ++redrawCounter;
    return change;
}

SoundChange SynthCore::changeProgram(int32_t slot) {
    WriterLock writers(handshake);
    SoundChange change{0, nullptr};
    prepareProgram(slot);
    {
        RenderHold hold(handshake);
        change.used = loadProgram(slot);
    }
    // The number asked for is the current program also when its slot was
    // refused.
    currentProgram = slot;
    readBackValues();
    change.editorWindow = editorWindow;
    if (editorWindow) redrawCounter = 1;
    return change;
}

void SynthCore::captureRecord(PatchRecord& record) {
    if (!engine) return;
    WriterLock writers(handshake);
    capturePatch();
    record = engine->editBuffer;
}

bool SynthCore::tryCaptureRecord(PatchRecord& record) {
    if (!engine || (handshake && !handshake->writers.try_lock())) return false;
    capturePatch();
    std::memcpy(&record, &engine->editBuffer, sizeof record);
    if (handshake) handshake->writers.unlock();
    return true;
}

void SynthCore::keepCurrentSound() {
    if (!engine) return;
    // Slot 0 is also what a host's program request loads from.
    WriterLock writers(handshake);
    capturePatch();
    std::memcpy(&programBank.slots[0], &engine->editBuffer, sizeof(PatchRecord));
}

bool SynthCore::rewriteSoundText(char* text, int32_t capacity,
                                 void (*fill)(char* text, int32_t capacity, void* context), void* context) {
    WriterLock writers(handshake);
    char before[kNameCapacity + 1] = {};
    std::strncpy(before, text, sizeof before - 1);
    fill(text, capacity, context);
    return std::strncmp(before, text, sizeof before - 1) != 0;
}

bool SynthCore::changeBetweenRenders(void (*change)(SynthCore& core, void* context), void* context) {
    // The caller is the audio thread, so no render can overlap the change;
    // the writers' lock only keeps a concurrent reader (a state save) from
    // taking a half-changed sound. When one holds it, the audio thread does
    // not wait: the change is left for the next block.
    if (handshake && !handshake->writers.try_lock()) return false;
    change(*this, context);
    if (handshake) handshake->writers.unlock();
    return true;
}

void SynthCore::readBackValues() {
    if (!paramValues || !engine) return;
    for (int32_t i = 0; i < numParams; ++i) paramValues[i] = readParameter(i, scratchText);
}
