// The host's view of the sound: parameters, programs and chunks.
#include <cstring>
#include <vector>

#include "editor_link.h"
#include "host_text.h"
#include "kor_vst.h"
#include "parameter_table.h"

namespace {

constexpr const char* kUserProgramName = "[user]";

// Copies a 32-byte name field, which may lack its NUL, into a host buffer of
// kVstMaxProgNameLen bytes.
void copyProgramName(char* dest, const char* field) {
    static_assert(kVstMaxProgNameLen - 1 <= kNameCapacity, "the host's limit ends the copy within the field");
    copyHostText(dest, field, kVstMaxProgNameLen - 1);
}

// Parameter texts go into the host's 8-byte buffers: a value the knobs never
// reach (a volume of -1e30 from a chunk reads as -2147483648) is cut, never
// written past the end.
int parameterTextChars(const SynthCore& core) {
    const int limit = kVstMaxParamStrLen - 1;
    return core.paramTextLength < limit ? core.paramTextLength : limit;
}

// The user program carries the name of the sound kept in it, so a host's
// list tells it from the factory programs it may have come from; a sound
// without a name, or an empty slot, is "[user]".
void copyUserProgramName(char* dest, const SynthCore& core) {
    const char* name = core.engine ? core.userProgram.programName : nullptr;
    copyHostText(dest, name && name[0] ? name : kUserProgramName, kVstMaxProgNameLen - 1);
}

}  // namespace

void korVst::setParameter(int32_t index, float value) {
    core.learning.hostSent(index);
    const Caller caller = callerOfChange();
    if (caller == Caller::hostThread)
        core.changeParameter(index, value, ChangeBy::host);
    else
        requestFromAudioThread({RequestKind::parameter, index, value}, caller == Caller::audioOffline);
}

// The queries below run on host threads, often several at once: they hold
// the writers off (never the audio thread) while they read the settings, and
// the display cache they share is theirs only inside that bracket.
float korVst::getParameter(int32_t index) {
    if (index < 0 || index >= core.numParams || !core.engine) return 0.0f;
    WriterLock scope(&handshake);
    if (index == displayCacheIndex) {
        displayCacheIndex = -1;
        return displayCacheValue;
    }
    displayCacheIndex = index;
    displayCacheValue = core.readParameter(index, displayText);
    core.paramValues[index] = displayCacheValue;
    return displayCacheValue;
}

void korVst::getParameterDisplay(int32_t index, char* text) {
    if (index < 0 || index >= core.numParams || !core.engine) {
        text[0] = 0;
        return;
    }
    WriterLock scope(&handshake);
    if (index == displayCacheIndex) {
        displayCacheIndex = -1;
    } else {
        displayCacheIndex = index;
        displayCacheValue = core.readParameter(index, displayText);
    }
    // "Names" has no setting to show: the sound's name is what it stands for.
    const bool names = index < kParams && parameterTable[index].conversion == convNone;
    copyHostText(text, names ? core.sound.programName : displayText, parameterTextChars(core));
}

// "Names" changes no sound, so there is nothing for a host to automate.
bool korVst::canParameterBeAutomated(int32_t index) {
    return index >= 0 && index < core.numParams && index < kParams && parameterTable[index].conversion != convNone;
}

void korVst::getParameterName(int32_t index, char* text) {
    const bool valid = index >= 0 && index < core.numParams;
    copyHostText(text, valid ? nameEntry(core, 3 + 2 * index) : nullptr, parameterTextChars(core));
}

void korVst::getParameterLabel(int32_t index, char* text) {
    const bool valid = index >= 0 && index < core.numParams;
    copyHostText(text, valid ? nameEntry(core, 4 + 2 * index) : nullptr, parameterTextChars(core));
}

// The row's own texts and group; the names the host lists stay the short
// repeated ones of effGetParamName.
bool korVst::getParameterProperties(int32_t index, VstParameterProperties* properties) {
    if (index < 0 || index >= core.numParams || index >= kParams) return false;
    const ParameterRow& row = parameterTable[index];
    VstParameterProperties p;
    std::memset(&p, 0, sizeof p);
    copyHostText(p.label, row.fullName, kVstMaxLabelLen - 1);
    copyHostText(p.shortLabel, row.shortName, kVstMaxShortLabelLen - 1);
    int32_t first = 0, last = 0;
    if (row.choiceRange(first, last)) {
        p.flags |= kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
        p.minInteger = first;
        p.maxInteger = last;
        p.stepInteger = 1;
        p.largeStepInteger = 1;
    }
    if (row.group != groupNone) {
        p.flags |= kVstParameterSupportsDisplayCategory;
        p.category = static_cast<int16_t>(row.group);
        for (const ParameterRow& other : parameterTable) p.numParametersInCategory += other.group == row.group;
        copyHostText(p.categoryLabel, parameterGroupNames[row.group], kVstMaxCategLabelLen - 1);
    }
    *properties = p;
    return true;
}

// Every request loads the program asked for, the first one too: a host
// restoring a project sends its chunk after the program, so the restored
// sound is the chunk's. The user program, slot 0, is not touched: browsing
// the bank keeps what Keep stored.
void korVst::setProgram(int32_t program) {
    const Caller caller = callerOfChange();
    if (caller == Caller::hostThread)
        invalidateEditorWindow(core.changeProgram(program).editorWindow);
    else
        requestFromAudioThread({RequestKind::program, program, 0.0f}, caller == Caller::audioOffline);
}

// The core keeps the number, written with the writers held off.
int32_t korVst::getProgram() { return core.currentProgram; }

void korVst::getProgramName(char* name) {
    WriterLock scope(&handshake);
    const int32_t program = core.currentProgram;
    name[0] = 0;
    if (program == 0) copyUserProgramName(name, core);
    else if (core.engine && program > 0 && program < kProgramSlots)
        copyProgramName(name, core.programSlot(program).programName);
}

bool korVst::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
    (void)category;
    // The user program's name changes with Keep, Load and chunks.
    WriterLock scope(&handshake);
    if (index == 0) {
        copyUserProgramName(text, core);
        return true;
    }
    if (!core.engine || index < 1 || index >= kProgramSlots) return false;
    copyProgramName(text, core.programSlot(index).programName);
    return true;
}

// The host copies the chunk after this returns, while other threads may
// already be loading another sound or asking for a chunk of their own; so
// each thread gets a copy of its own (ChunkCopies says for how long).
// A program's chunk is the record alone, as a patch file is; the bank's is
// the instance's whole state, the extras after the record.
int32_t korVst::getChunk(void** data, bool isPreset) {
    if (!core.engine) {
        *data = nullptr;
        return 0;
    }
    if (isPreset) {
        PatchRecord record;
        core.captureRecord(record);
        uint8_t* copy = chunkCopies.forThisThread(kRecordSize);
        std::memcpy(copy, &record, sizeof record);
        *data = copy;
        return kRecordSize;
    }
    std::vector<uint8_t> state(static_cast<size_t>(kMaxHostStateBytes));
    const int32_t size = core.writeState(state.data());
    uint8_t* copy = chunkCopies.forThisThread(size);
    std::memcpy(copy, state.data(), size_t(size));
    *data = copy;
    return size;
}

// From the audio thread only the record is taken (the request carries 436
// bytes); hosts restore a project's state from their own threads.
int32_t korVst::setChunk(void* data, int32_t byteSize, bool isPreset) {
    const Caller caller = callerOfChange();
    if (caller == Caller::hostThread) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const SoundChange change = isPreset ? core.changeSound(bytes, byteSize, ChangeBy::host)
                                            : core.changeState(bytes, byteSize, ChangeBy::host);
        invalidateEditorWindow(change.editorWindow);
        // The current program is the user program now, under the chunk's
        // name, which the host reads again.
        if (change.used) updateHostDisplay();
        return change.used;
    }
    // The record is checked when the change is made; the host hears the
    // byte count of a chunk of a size a record may have.
    requestFromAudioThread({RequestKind::chunk, byteSize, 0.0f}, caller == Caller::audioOffline, data, byteSize);
    return byteSize >= kRecordSize ? byteSize : 0;
}
