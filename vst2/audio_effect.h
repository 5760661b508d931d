/*
 * The host holds the address of a record embedded in the plug-in object, and the record's object
 * field leads back to that object. A plug-in derives from AudioEffectX, describes itself through
 * the protected setters and overrides what it supports; most defaults answer with zero, false or
 * empty text. The effect owns its editor, while the editor only points back at the effect.
 */
#pragma once
// Small base classes that turn the host's calls on the AEffect record into
// virtual calls of the plug-in object.
#include <cstdint>
#include "vst2_abi.h"

class AudioEffect;

// Base of a plug-in's editor. The host asks it for its rectangle, opens it in
// a parent window it supplies, idles it and closes it.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* owner) : effect(owner) {}
    // Virtual because ~AudioEffect deletes the editor through this base type.
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // rect must not be null. The default clears the host's pointer so that no stale rectangle is
    // read.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // parent: HWND on Windows, X11 window id on Linux; value: the host's X
    // Display* on Linux where the host passes one, else 0.
    virtual bool open(void* parent, VstIntPtr value) {
        (void)value;
        // isOpen looks only at this pointer, so an override of open must set it, or call this
        // version, for isOpen to report true.
        systemWindow = parent;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    virtual bool isOpen() const { return systemWindow != nullptr; }
    // A result of 0 tells the host that the key was not used.
    virtual int32_t onKeyDown(int32_t character, VstIntPtr virtualKey, float modifiers) {
        (void)character; (void)virtualKey; (void)modifiers;
        return 0;
    }
    virtual int32_t onKeyUp(int32_t character, VstIntPtr virtualKey, float modifiers) {
        (void)character; (void)virtualKey; (void)modifiers;
        return 0;
    }
    virtual bool setKnobMode(int32_t mode) {
        (void)mode;
        return false;
    }
    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

// The VST 1.x part of the interface: parameters, programs, chunks, audio.
class AudioEffect {
public:
    AudioEffect(AudioMasterCallback master, int32_t programCount, int32_t paramCount);
    virtual ~AudioEffect();
    // A copy's record would still name the first object, so copying is ruled out.
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    // e must not be null; a null object field gives a null result, which the entry functions test
    // for.
    static AudioEffect* fromAeffect(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

    // Makes editor the instance's editor (owned from then on) and sets the
    // has-editor flag; null clears both.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    virtual VstIntPtr dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);

    // The one method without a default, so a plug-in must supply it. outputs holds as many channel
    // pointers as the record's numOutputs, 2 unless changed.
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) = 0;
    virtual void setParameter(int32_t index, float value) { (void)index; (void)value; }
    virtual float getParameter(int32_t index) { (void)index; return 0.0f; }
    // Stores the number unchecked. The dispatcher filters what the host sends; any other caller
    // must keep to 0..numPrograms - 1 itself.
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    // This and the three text getters below write at least a terminator, so the buffer must not be
    // null.
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual void getParameterLabel(int32_t index, char* text) { (void)index; text[0] = 0; }
    virtual void getParameterDisplay(int32_t index, char* text) { (void)index; text[0] = 0; }
    virtual void getParameterName(int32_t index, char* text) { (void)index; text[0] = 0; }
    // An override points data at memory it keeps and returns its size in bytes; here there is
    // none, hence null and 0.
    virtual int32_t getChunk(void** data, bool isPreset) { (void)isPreset; *data = nullptr; return 0; }
    // The dispatcher passes byteSize 0 whenever data is null, so an override that checks the size
    // first never reads through null.
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset) {
        (void)data; (void)byteSize; (void)isPreset;
        return 0;
    }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void open() {}
    // Called just before the instance is deleted, with the editor still in existence.
    virtual void close() {}

    AudioMasterCallback getAudioMaster() const { return audioMaster; }

protected:
    // These setters write straight into the record the host reads, so they belong in the derived
    // constructor, before the entry point hands the record out.
    void setNumInputs(int32_t n) { cEffect.numInputs = n; }
    void setNumOutputs(int32_t n) { cEffect.numOutputs = n; }
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setFlag(int32_t flag, bool on) {
        // Changes the given bit and leaves the others: with flags 5, switching 4 off gives 1, and
        // switching it on again gives 5.
        cEffect.flags = on ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
    void canProcessReplacing(bool on) { setFlag(effFlagsCanReplacing, on); }
    void programsAreChunks(bool on) { setFlag(effFlagsProgramChunks, on); }
    void isSynth(bool on) { setFlag(effFlagsIsSynth, on); }

    AudioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    // Placeholder rate and block size that hold until the host sends its own.
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    // Copies of the constructor's counts; the dispatcher checks program numbers against
    // cEffect.numPrograms, so the two must agree.
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    // The host keeps this member's address, so the object must stay where it is until effClose.
    AEffect cEffect;
};

// The VST 2.x additions: events, identity, capabilities.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(AudioMasterCallback master, int32_t programCount, int32_t paramCount)
        : AudioEffect(master, programCount, paramCount) {}

    VstIntPtr dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) override;

    virtual int32_t processEvents(VstEvents* events) { (void)events; return 0; }
    // Returning false makes the dispatcher answer 0; an override that returns true must have
    // filled text.
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) {
        (void)category; (void)index; (void)text;
        return false;
    }
    // Says yes for every index, even one beyond the parameter count.
    virtual bool canParameterBeAutomated(int32_t index) { (void)index; return true; }
    virtual bool getParameterProperties(int32_t index, VstParameterProperties* properties) {
        (void)index; (void)properties;
        return false;
    }
    virtual bool getEffectName(char* name) { (void)name; return false; }
    virtual bool getVendorString(char* text) { (void)text; return false; }
    virtual bool getProductString(char* text) { (void)text; return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(const char* text) { (void)text; return 0; }
    // A plug-in that is not an instrument has to override this as well as leave isSynth off.
    virtual VstPlugCategory getPlugCategory() { return kPlugCategSynth; }
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t getGetTailSize() { return 0; }
};
