#pragma once
// The instrument as every plug-in shell and the editor see it: the settings
// reported to the host, the parameter values, the program bank, the engine
// it renders with and the storage of the editor's controls. The shells own
// one each and reach the engine only through it. Its operations live in
// core/: set-up and tear-down in core_setup.cpp, the parameter conversions
// in parameter_conversions.cpp, patch and program loads in
// patch_operations.cpp, the audio path in event_rendering.cpp. Changes from
// host threads and the editor take the writer side of the handshake, engine
// calls its audio side.
#include <atomic>
#include <cstdint>
#include "channel_state.h"
#include "control_node.h"
#include "counts.h"
#include "engine_state.h"
#include "handshake.h"
#include "host_link.h"
#include "patch_record.h"
#include "queued_event.h"

constexpr int32_t kMaxBuses = 16;    // inputs or outputs a shell reports at most
// Sample rates outside this range are refused: the tables cannot be built for them.
constexpr float kMinSampleRate = 10.0f;
constexpr float kMaxSampleRate = 1536000.0f;
constexpr int kPathCapacity = 4096;   // module path buffer, characters with the NUL

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Bits of SynthCore::flags.
constexpr int32_t kFlagReceivesEvents = 1;
constexpr int32_t kFlagReceivesMidi = 2;
constexpr int32_t kFlagHasEditor = 4;

// Sees each note event and slice on its way to the engine. Null in the
// product; the shell's tests set it to check what the shell hands on.
struct EngineCallWatch {
    void* context;
    void (*noteEvent)(void* context, int32_t status, int32_t data1, int32_t data2);
    void (*renderSlice)(void* context, int32_t frames);
};

struct SynthCore;
using EditorCommandFn = void (*)(SynthCore* core, int32_t command, int32_t event);

// Entries 0..2 identity strings, then (name, label) for each of the 29 parameters.
constexpr int kNameTableEntries = 3 + 2 * kParams;
using NameTable = const char* const[kNameTableEntries];

// Who makes a change of the sound, which decides what follows it inside the
// writers' bracket (SynthCore::changeParameter, changeSound).
enum class ChangeBy : uint8_t { host, editor };

// What a change of the whole sound did: the byte count of the record it
// took (0 for a refused one, which changed nothing) and, after a host's
// change, the open editor's window to invalidate (null when none is open).
struct SoundChange {
    int32_t used;
    void* editorWindow;
};

// The synthesiser core embedded in the plug-in instance.
struct SynthCore {
    // Settings header reported to the host.
    int32_t uniqueID;
    int32_t version;
    int32_t flags;           // kFlag... bits
    int32_t numPrograms;
    int32_t numParams;
    uint8_t numInputs;
    uint8_t numOutputs;
    uint8_t vendorLength;
    uint8_t productLength;
    uint8_t paramTextLength;
    uint8_t isSynth;
    uint8_t programsAreChunks;

    const char* modulePath;
    char scratchText[44];
    const char* const* nameTable;
    float sampleRate;
    float samplePeriod;
    int32_t blockSize;
    int32_t currentProgram;
    ChannelState channels[kChannels];
    float* paramValues;
    EngineState* engine;
    Handshake* handshake;    // the owning instance's flag exchange
    HostLink host;           // filled by the plug-in shell; the editor reports edits through it
    const EngineCallWatch* engineWatch;   // null but in tests

    // The program bank and its state.
    ProgramBank programBank;
    uint8_t formDebugMode;

    // Editor fields.
    int32_t editorWidth;
    int32_t editorHeight;
    float editorScale;
    void* editorWindow;      // platform window of the open editor, null when closed
    ControlNode* controlList;
    EditorCommandFn editorCommand;
    // Paints still owed to the editor. The editor's thread counts its own
    // changes and the host's threads count program and chunk loads, neither
    // holding the other off, so every change of it is atomic.
    std::atomic<int32_t> redrawCounter;
    Colour outlineColour;
    Colour backgroundColour;
    char droppedFile[kPathCapacity];
    // The normalised value of every parameter in the default sound, as set-up
    // left it (the editor's double-click goes back to it).
    float defaultValues[kParams];
    // The editor's control storage, laid out by buildLayout.
    ControlNode parameterControls[kParams];
    ControlNode parameterCaptions[kParams];
    ControlNode panelNodes[kPanelNodes];
    WaveView waveViewRecord;
    // The offset modulateParameter last gave each parameter (0 for none),
    // and the stored settings of the modulated ones.
    float modulationOffsets[kParams];
    PatchRecord modulationBase;

    // Zero-fills the core and gives it what the plug-in instance sets before
    // set-up: the sample rate, the slice length, the event flags, default
    // channels, the module path and the instance's flag exchange.
    void prepareForSetUp(const char* path, Handshake* exchange, float rate = 44100.0f);

    // Core set-up and tear-down.
    void setUp();
    void tearDown();

    // Parameter conversions.
    void applyParameter(int32_t index, float value);
    float readParameter(int32_t index, char* text);

    // A change in two steps, so that rendering is held off only while it is
    // installed: with the writers' lock held but the audio thread still
    // rendering, prepareParameter, preparePatch or prepareProgram builds the
    // wave and modulation tables the change needs into the spare buffers;
    // inside the render hold, the applyParameter, loadPatch or loadProgram
    // with the same arguments finds them built and swaps them in. Without a
    // preparation (or after another change) they build in place, as always.
    // These are the building blocks of the changes below, which are what
    // shells and the editor call.
    void prepareParameter(int32_t index, float value);
    void preparePatch(const uint8_t* record, int32_t length);
    void prepareProgram(int32_t slot);

    // Patch record operations. loadPatch takes a record from outside (a
    // host's chunk, a file) and makes it the current sound and the user
    // program, slot 0; loadProgram makes bank slot `slot` the current sound
    // and leaves slot 0 as it was. Both return 0 for a refused record and
    // change nothing then; otherwise the byte count used.
    void capturePatch();
    int32_t loadPatch(const uint8_t* record, int32_t length);
    int32_t loadProgram(int32_t slot);

    // Changes of the sound from host threads and the editor
    // (sound_changes.cpp). Each is the whole hand-over to the audio thread:
    // the other writers are held off for the whole change, its tables are
    // built while rendering goes on, and rendering is held off only while
    // they are swapped in. None calls into a host: callers report the change
    // once it has returned. Outside this file only readers of a complete
    // sound take the writers' lock, and only resumeProcessing the writer side.
    //
    // A parameter's new normalised value, applied as given; a value that is
    // a number is stored in paramValues within 0..1. The parameter's
    // controls are marked for the editor's next paint when the stored value
    // changed, and always for a change the editor made. True when the
    // stored value changed.
    bool changeParameter(int32_t index, float value, ChangeBy by);
    // The stored value of parameter `index` applied again, its controls
    // marked: the editor's refresh after a command or a focus change.
    void reapplyParameter(int32_t index);
    // A whole sound from outside, a host's chunk or a patch file (loadPatch),
    // or bank slot `slot` as a host's program (loadProgram; `slot` becomes
    // currentProgram also when the slot is refused). After a host's change
    // every parameter value is read back from the sound and an open editor
    // is asked for a full paint; the caller invalidates the window it gives
    // once this returns. The editor does both itself.
    SoundChange changeSound(const uint8_t* record, int32_t length, ChangeBy by);
    SoundChange changeProgram(int32_t slot);
    // A host's new sample rate (changeSampleRate), with rendering held off
    // for the whole of it; a refused rate changes nothing and gives false.
    bool switchSampleRate(float rate);
    // The editor's commands: the form presets read again from `formFile`
    // (none when null), then preset 0 made the current form; the current
    // sound, complete, kept as the user program, slot 0; a text of the sound
    // (the name in the edit buffer) rewritten by fill(text, capacity,
    // context), the name field's edit box, true when it changed.
    void reloadForms(const char* formFile);
    void keepCurrentSound();
    bool rewriteSoundText(char* text, int32_t capacity, void (*fill)(char* text, int32_t capacity, void* context),
                          void* context);
    // The current sound as a complete record (capturePatch), copied into
    // `record` between two changes; nothing without an engine.
    void captureRecord(PatchRecord& record);

    // For a shell whose host hands changes over on the audio thread itself,
    // between two renders: runs change(*this, context), which may call the
    // bare applyParameter and loadPatch, with the other writers held off.
    // Never waits: false, with nothing run, while another writer or a reader
    // of the whole sound is busy; the change is then left for the next block.
    bool changeBetweenRenders(void (*change)(SynthCore& core, void* context), void* context);
    // captureRecord without a wait, for the readers of such a shell: a
    // reader asleep on the lock would have the audio thread wake it. False,
    // with `record` untouched, while a writer is busy (or without an engine).
    bool tryCaptureRecord(PatchRecord& record);
    // paramValues read back from the sound after it changed as a whole.
    void readBackValues();

    // Engine entry points used by the plug-in shell. Without an engine (its
    // allocation failed) notes are ignored and the outputs stay silent.
    int32_t noteEvent(int32_t status, int32_t data1, int32_t data2) {
        if (!engine) return 0;
        if (engineWatch) engineWatch->noteEvent(engineWatch->context, status, data1, data2);
        return engine->noteEvent(status, data1, data2);
    }
    int32_t renderBlock(float** outputs, int32_t n) {
        if (engine) {
            if (engineWatch) engineWatch->renderSlice(engineWatch->context, n);
            return engine->renderBlock(outputs, n, channels[0].bendFactor, channels[0].modWheel);
        }
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < n; ++i) outputs[c][i] = 0.0f;
        return 0;
    }
    void prepareSampleRate(float rate) {
        if (engine) engine->prepareSampleRate(rate);
    }
    static bool acceptsSampleRate(double rate);
    // Prepares everything for a new sample rate; a refused rate changes
    // nothing and gives false. Callers hold the writer side of the handshake
    // (switchSampleRate).
    bool changeSampleRate(float rate);

    // The audio path of every plug-in shell. Renders sampleFrames frames into
    // the numOutputs channels in slices of at most blockSize frames that end
    // at the events' frames, and applies each event, in order, between two
    // slices: an event at or beyond the block's end is applied after its last
    // frame, one behind the current frame at once. While *suspended (if
    // given) is raised the rest of the block is silence and the remaining
    // events are not applied.
    void renderEvents(float* const* outputs, int32_t sampleFrames, const QueuedEvent* events, int32_t count,
                      const std::atomic<uint8_t>* suspended);
    // One MIDI message: the channel's bookkeeping, then the voice pool, each
    // engine call under the audio side of the handshake.
    void handleMidiMessage(uint8_t status, uint8_t data1, uint8_t data2);
    // A host resumes processing: every take of a session starts the
    // modulation at the same place, so exports repeat sample for sample.
    // Takes the writer side, for a host that resumes while processing.
    void resumeProcessing();
    void engineNoteEvent(int32_t status, int32_t data1, int32_t data2);

    // Makes an accepted, in-range record the current sound: edit buffer,
    // envelopes, filters, chorus, wave and modulation tables.
    void installPatch(const PatchRecord& record);
    void prepareRecord(const PatchRecord& record);

    // Modulation from a host (parameter_modulation.cpp), on the audio thread
    // inside changeBetweenRenders. modulateParameter has the engine play a
    // continuous parameter at its stored value plus `offset` (normalised,
    // the sum brought into 0..1); an offset of 0 brings back the stored
    // setting exactly. paramValues and the sound a state save captures keep
    // the stored setting. storeModulatedValue is a host's new stored value
    // (applyParameter when the parameter is not modulated), and
    // unmodulatedSetting the stored setting, as parameterSetting gives it.
    void modulateParameter(int32_t index, float offset);
    void storeModulatedValue(int32_t index, float value);
    float unmodulatedSetting(int32_t index) const;
    // tryCaptureRecord with every modulated parameter at its stored setting.
    bool tryCaptureUnmodulated(PatchRecord& record);
    // Whether a voice of `note` still sounds (see noteSoundsAtOutput); audio
    // thread, between renders.
    bool noteSounds(int32_t note) const { return engine && engine->noteSoundsAtOutput(note); }

    // Editor layout (built by the editor on its first open).
    void buildLayout();
    void appendControl(ControlNode* node);
    // Every control of parameter `index` is painted again at the next paint.
    void markControlsDirty(int32_t index) {
        for (ControlNode* node = controlList; node; node = node->next)
            if (node->index == index) node->dirty = 1;
    }
};

// The static name table shared by all instances.
extern NameTable nameTable;
extern const char* const modeNames[3];
