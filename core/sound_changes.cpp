// Every change of the sound made by a host thread, the editor or a shell's
// worker goes through these operations, and they alone hand it over to the
// audio thread: the writers' lock keeps the other writers out for the whole
// change, the writers' copy of the sound changes at once, and the tables the
// change needs are built here, on the writer's thread, for the engine to
// swap in (hand_over.h). The callers report to their hosts after these
// return, never with the lock held.
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "numeric.h"
#include "parameter_table.h"
#include "synth_core.h"
#include "waveform.h"

namespace {

SoundCommand commandOf(CommandKind kind) {
    SoundCommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof command);
    command.kind = kind;
    return command;
}

// Each attach builds one table into a spare of the pool; false when none
// could be had, and the engine then builds in place with the writer holding it.
bool attachWave(SynthCore& core, SoundCommand& command, const FormComponent* components, int8_t alias) {
    const EngineState& e = *core.engine;
    TablePool& pool = core.handOver->pool;
    const int32_t length = e.tableLength;
    if (length <= 0) return true;
    float* table = pool.take(length);
    // The components are drawn into memory of the build's own, so no
    // instance keeps it between changes.
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[size_t(length)]);
    if (!table || !scratch) {
        pool.give(table, length);
        return false;
    }
    drawWave(table, scratch.get(), length, components, alias, e.drawWatch);
    command.wave = table;
    std::memcpy(command.waveMade.components, components, sizeof command.waveMade.components);
    command.waveMade.alias = alias;
    command.waveMade.length = length;
    command.waveMade.ready = 1;
    core.shownWave = table;
    core.shownWaveLength = length;
    return true;
}

bool attachModTable(SynthCore& core, SoundCommand& command, int32_t mode) {
    TablePool& pool = core.handOver->pool;
    const int32_t length = core.engine->tableLength;
    if (length <= 0) return true;
    float* table = pool.take(length);
    if (!table) return false;
    drawModTable(table, length, mode);
    command.mod = table;
    command.modMade.mode = static_cast<int8_t>(validModMode(mode));
    command.modMade.length = length;
    command.modMade.ready = 1;
    return true;
}

// With the writers' lock held: the writers' copy changed, then the engine's
// change handed over with the tables it needs.
void handOverParameter(SynthCore& core, int32_t index, float value, bool now, uint32_t follows = 0) {
    core.storeParameter(index, value);
    SoundCommand command = commandOf(CommandKind::parameter);
    command.index = index;
    command.value = value;
    command.follows = follows;
    std::memcpy(command.waveMade.components, core.sound.components, sizeof command.waveMade.components);
    bool built = true;
    if (core.handOver) {
        switch (parameterTable[index].conversion) {
        case convForm:
        case convVolume:
        case convAlias: built = attachWave(core, command, core.sound.components, core.sound.alias); break;
        case convModMode: built = attachModTable(core, command, core.sound.modMode); break;
        default: break;
        }
    }
    core.handOverCommand(command, now || !built);
}

void handOverRecord(SynthCore& core, const PatchRecord& accepted, bool now) {
    core.storeRecord(accepted);
    SoundCommand command = commandOf(CommandKind::record);
    command.record = &accepted;
    bool built = true;
    if (core.handOver)
        built = attachWave(core, command, accepted.components, accepted.alias) &&
                attachModTable(core, command, accepted.modMode);
    core.handOverCommand(command, now || !built);
}

}  // namespace

bool SynthCore::changeParameter(int32_t index, float value, ChangeBy by, uint32_t follows) {
    if (index < 0 || index >= numParams || index >= kParams || !engine || !paramValues) return false;
    WriterLock writers(handshake);
    handOverParameter(*this, index, value, by == ChangeBy::hostOnAudioThread, follows);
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
    handOverParameter(*this, index, paramValues[index], false);
    markControlsDirty(index);
}

void SynthCore::reloadForms(const char* formFile) {
    if (!engine) return;
    WriterLock writers(handshake);
    // The presets are the writers' alone (a Form change carries what it
    // takes from them), so the audio thread renders on while the file is
    // read. A missing file leaves them as a missing file at start-up does.
    if (formFile) engine->formBank.readFormFile(formFile);
    handOverParameter(*this, paramForm, 0.0f, false);
}

bool SynthCore::switchSampleRate(float rate) {
    if (!acceptsSampleRate(rate)) return false;
    // Every table is rebuilt and reallocated for the new rate, so the writer
    // owns the whole engine for it; hosts seldom change the rate while
    // processing.
    WriterLock writers(handshake);
    collectRetiredTables();
    claimEngine();
    applyWaitingCommands(false);
    const bool changed = changeSampleRate(rate);
    if (changed && engine) {
        // The rate's preparation takes the form preset's components again.
        std::memcpy(sound.components, engine->editBuffer.components, sizeof sound.components);
        shownWave = engine->waveTable;
        shownWaveLength = engine->tableLength;
    }
    releaseEngine();
    return changed;
}

SoundChange SynthCore::changeSound(const uint8_t* record, int32_t length, ChangeBy by) {
    WriterLock writers(handshake);
    SoundChange change{0, nullptr};
    PatchRecord accepted;
    if (engine && record && length > 0 && acceptRecord(record, length, accepted)) {
        // The sound is the user program now, under its own name: a host
        // showing the factory program selected before would name another sound.
        userProgram = accepted;
        currentProgram = 0;
        handOverRecord(*this, accepted, by == ChangeBy::hostOnAudioThread);
        change.used = length;
    }
    if (by == ChangeBy::editor) return change;
    // The editor paints under the same lock, so it sees the counter only
    // before or after this change.
    readBackValues();
    change.editorWindow = editorWindow;
    if (editorWindow) ++redrawCounter;
    return change;
}

SoundChange SynthCore::changeProgram(int32_t slot, ChangeBy by) {
    WriterLock writers(handshake);
    SoundChange change{0, nullptr};
    PatchRecord accepted;
    if (engine && acceptProgram(slot, accepted)) {
        handOverRecord(*this, accepted, by == ChangeBy::hostOnAudioThread);
        change.used = kRecordSize;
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
    record = sound;
}

void SynthCore::keepCurrentSound() {
    if (!engine) return;
    // Slot 0 is also what a host's program request loads from.
    WriterLock writers(handshake);
    capturePatch();
    userProgram = sound;
}

void SynthCore::resumeProcessing() {
    if (!engine) return;
    WriterLock writers(handshake);
    SoundCommand command = commandOf(CommandKind::restart);
    // A host that resumes while it processes gets the restart before its
    // next slice, like any change; otherwise it is made at once.
    handOverCommand(command, false);
    if (!handOver) return;
    // The host's first render call is due from now on.
    handOver->renderSeenAt = std::chrono::steady_clock::now();
    handOver->processing.store(1, std::memory_order_release);
}

bool SynthCore::rewriteSoundText(char* text, int32_t capacity,
                                 void (*fill)(char* text, int32_t capacity, void* context), void* context) {
    WriterLock writers(handshake);
    char before[kNameCapacity + 1] = {};
    std::strncpy(before, text, sizeof before - 1);
    fill(text, capacity, context);
    return std::strncmp(before, text, sizeof before - 1) != 0;
}

void SynthCore::readBackValues() {
    if (!paramValues || !engine) return;
    for (int32_t i = 0; i < numParams; ++i) paramValues[i] = readParameter(i, scratchText);
}
