/*
 * Leads the host's plain function calls to the virtual methods of the plug-in object. The
 * constructor fills the record with the entry functions and stores the object's address in it,
 * which each working entry uses to find its instance. Opcodes reach the most derived dispatcher:
 * AudioEffectX answers the 2.x ones and passes the rest to AudioEffect. The dispatchers test the
 * host's pointers first, so the methods that write through them can rely on non-null.
 */
#include "audio_effect.h"

#include <cstring>

namespace {

VstIntPtr dispatchEntry(AEffect* e, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    if (!effect) return 0;
    // Handled ahead of the virtual dispatcher, so no dispatcher override sees effClose. close()
    // runs while the object is still whole and its overrides can act.
    if (opcode == effClose) {
        // The host never touches the record again: the instance goes with it.
        effect->close();
        // The record is a member of the object, so e dangles from here on.
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

// The deprecated accumulating entry. Hosts that tell replacing from
// accumulating processing by comparing the two pointers need a function of
// its own here; a 2.4 synth does no accumulating processing.
void processEntry(AEffect*, float**, float**, int32_t) {}

void processDoubleEntry(AEffect*, double**, double**, int32_t) {}

// Without an instance the output buffers stay as the host left them.
void processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) {
    if (AudioEffect* effect = AudioEffect::fromAeffect(e)) effect->processReplacing(inputs, outputs, sampleFrames);
}

void setParameterEntry(AEffect* e, int32_t index, float value) {
    if (AudioEffect* effect = AudioEffect::fromAeffect(e)) effect->setParameter(index, value);
}

float getParameterEntry(AEffect* e, int32_t index) {
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

}  // namespace

AudioEffect::AudioEffect(AudioMasterCallback master, int32_t programCount, int32_t paramCount)
    : audioMaster(master), numPrograms(programCount), numParams(paramCount) {
    // Must come before the assignments below. It also starts flags at 0, so a capability is off
    // until setFlag turns it on.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = programCount;
    cEffect.numParams = paramCount;
    // Defaults that a derived class replaces through setNumInputs, setNumOutputs and setUniqueID.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Stored as an AudioEffect pointer, the very type fromAeffect casts back to; a derived pointer
    // stored here could differ in address.
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleEntry;
}

// The derived part is already gone when this runs, so an editor's destructor must not rely on the
// plug-in's own members or overrides.
AudioEffect::~AudioEffect() {
    delete editor;
    editor = nullptr;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

VstIntPtr AudioEffect::dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effOpen: open(); return 0;
    // The range test uses the full-width value before it is narrowed: where VstIntPtr has 64 bits,
    // 4294967296 would otherwise turn into program 0.
    case effSetProgram:
        // Hosts send numbers beyond the program count; only real ones count.
        if (value >= 0 && value < cEffect.numPrograms) setProgram(int32_t(value));
        return 0;
    case effGetProgram: return getProgram();
    // Renaming is ignored; the host's text is not read.
    case effSetProgramName: return 0;
    // The text requests carry no buffer size, so each override must itself keep to the interface's
    // length limits, terminator included.
    case effGetProgramName:
        if (ptr) getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr) getParameterName(index, static_cast<char*>(ptr));
        return 0;
    // The rate arrives in opt, whereas the block size comes in value.
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(int32_t(value)); return 0;
    // A nonzero value switches processing on, zero switches it off.
    case effMainsChanged:
        if (value) resume();
        else suspend();
        return 0;
    case effEditGetRect:
        if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        if (editor) return editor->open(ptr, value) ? 1 : 0;
        return 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effIdentify: return kIdentifyAnswer;
    // A nonzero index asks for a single program, zero for the whole bank. The result is the byte
    // count, and the data behind the returned pointer must outlive this call, since the host reads
    // it afterwards.
    case effGetChunk:
        if (!ptr) return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // A missing or absurd byte count is handed on as an empty chunk,
        // which loads nothing but still refreshes what the host sees.
        return setChunk(ptr, ptr && value > 0 && value <= INT32_MAX ? int32_t(value) : 0, index != 0);
    default: return 0;
    }
}

VstIntPtr AudioEffectX::dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    // The arguments cross over here: value carries the category and index the program number.
    case effGetProgramNameIndexed:
        return ptr && getProgramNameIndexed(int32_t(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effGetEffectName: return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString: return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString: return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    // Passed on unchanged, because the answer has three values: 1 for yes, -1 for no and 0 for
    // unknown.
    case effCanDo: return ptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetTailSize: return getGetTailSize();
    case effGetVstVersion: return getVstVersion();
    // For key events index is the character, value the virtual key and opt the modifiers.
    case effEditKeyDown:
        return editor ? editor->onKeyDown(index, value, opt) : 0;
    case effEditKeyUp:
        return editor ? editor->onKeyUp(index, value, opt) : 0;
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(int32_t(value)) ? 1 : 0;
    // Needed for everything not listed above; without it opening, programs, chunks and the editor
    // window would go unanswered.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
