#pragma once
// The instrument as every plug-in shell and the editor see it: the settings
// reported to the host, the parameter values, the program bank, the engine
// it renders with and the storage of the editor's controls. The shells own
// one each and reach the engine only through it. Its operations live in
// core/: set-up and tear-down in core_setup.cpp, the parameter conversions
// in parameter_conversions.cpp, patch and program loads in
// patch_operations.cpp, the audio path in event_rendering.cpp, the way
// changes reach the audio thread in sound_changes.cpp and hand_over.cpp,
// MIDI learning in controller_learning.cpp and learned_commands.cpp.
// Writers (host threads, the editor) hold each other off with the writers'
// lock and keep the writers' copy of the sound that every reader reads; the
// audio thread alone touches the engine while the instance processes.
#include <atomic>
#include <cstdint>
#include "channel_state.h"
#include "control_node.h"
#include "controller_learning.h"
#include "counts.h"
#include "engine_state.h"
#include "hand_over.h"
#include "handshake.h"
#include "host_link.h"
#include "instance_extras.h"
#include "tuning.h"
#include "patch_record.h"
#include "program_bank_scan.h"
#include "queued_event.h"
#include "system_exclusive.h"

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

struct AudioRequests;
struct SynthCore;
using EditorCommandFn = void (*)(SynthCore* core, int32_t command, int32_t event);

// Entries 0..2 identity strings, then (name, label) for each of the 29 parameters.
constexpr int kNameTableEntries = 3 + 2 * kParams;
using NameTable = const char* const[kNameTableEntries];

// Who makes a change of the sound, which decides what follows it inside the
// writers' bracket (SynthCore::changeParameter, changeSound): a host, the
// editor, or a host on its own audio thread between two render calls, in
// offline operation, where the change is made at once on that thread.
enum class ChangeBy : uint8_t { host, editor, hostOnAudioThread };

// What a change of the whole sound did: the byte count of the record it
// took (0 for a refused one, which changed nothing) and, after a host's
// change, the open editor's window to invalidate (null when none is open).
struct SoundChange {
    int32_t used;
    void* editorWindow;
};

// A host's modulation of the settings that need no table. It belongs to
// whoever owns the engine (the audio thread, or a writer holding the engine
// claim), so it never reads the writers' copy of the sound: the stored value
// of a modulated parameter is what the engine held when the modulation
// began, followed through every command applied since.
struct EngineModulation {
    float offset[kParams];          // applied; 0 for none
    float wanted[kParams];          // waiting for the engine (a writer held it)
    uint32_t waiting;               // bit i: wanted[i] waits
    uint32_t active;                // bit i: offset[i] != 0
    float storedSetting[kParams];   // the setting the engine plays without the offset
    float storedValue[kParams];     // its normalised value
    // The normalised value of each parameter's last parameter command (bit
    // i of known set), which a setting derived from it may not name exactly.
    float commandValue[kParams];
    uint32_t known;
};
static_assert(kParams <= 32, "a bit per parameter");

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
    Handshake* handshake;    // the owning instance's writers' lock
    HandOver* handOver;      // the way to the audio thread; null without an engine
    HostLink host;           // filled by the plug-in shell; the editor reports edits through it
    const EngineCallWatch* engineWatch;   // null but in tests

    // The writers' copy of the current sound, complete: what every reader
    // reads (parameters, chunks, the editor), with the writers' lock held.
    // The engine keeps its own edit buffer for the audio thread.
    PatchRecord sound;
    // The latest wave a writer built, which the editor's wave view draws.
    const float* shownWave;
    int32_t shownWaveLength;

    // The programs: slot 0, the user program, is this instance's own; the
    // factory programs (slots 1..) are shared, read-only, by every instance
    // of the module (held from set-up to tear-down; tests may point
    // factoryPrograms at a bank of their own).
    PatchRecord userProgram;
    const ProgramBank* factoryPrograms;
    const FactoryPrograms* factoryHold;
    // Bank slot `slot` (0 .. kProgramSlots - 1): the user program or a
    // factory program, an empty record where there is none.
    const PatchRecord& programSlot(int32_t slot) const;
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
    // Whether the last file dropped on Load was loaded (the window system
    // tells the drag source), and the editor's last word to the user about
    // something it refused, counted so that each is shown once.
    bool droppedFileLoaded = false;
    char editorNotice[160] = {};
    uint32_t editorNotices = 0;
    // The normalised value of every parameter in the default sound, as set-up
    // left it (the editor's double-click goes back to it).
    float defaultValues[kParams];
    // The editor's control storage, laid out by buildLayout.
    ControlNode parameterControls[kParams];
    ControlNode parameterCaptions[kParams];
    ControlNode panelNodes[kPanelNodes];
    WaveView waveViewRecord;
    // A host's modulation, owned with the engine (parameter_modulation.cpp).
    EngineModulation modulation;
    // The learned MIDI controllers (controller_learning.h). A learned
    // controller's change reaches the writers' copy of the sound through
    // the shell's requests, as the host's automation on its audio thread
    // does; without them (null) nothing is learned or moved.
    ControllerLearning learning;
    AudioRequests* learnedRequests;

    // The instance's own settings beside the sound (instance_state.cpp):
    // the writers', read and changed with the writers' lock held. The notes
    // tuning messages retune on the audio thread reach it when the state is
    // written.
    InstanceExtras extras;
    // The host's state: the current record, then the trailer when anything
    // of the extras is set (the record's size field then counts it in); out
    // holds kMaxHostStateBytes. The byte count, 0 without an engine.
    int32_t writeState(uint8_t* out);
    // A host's state: the record as changeSound takes it; a trailer that
    // checks sets the extras as it says, and a state without one (the record
    // alone, as a preset is) or with one that does not check leaves them as
    // they were.
    SoundChange changeState(const uint8_t* bytes, int32_t length, ChangeBy by);
    // The editor's tuning commands. A scale (.scl) or keyboard map (.kbm)
    // file replaces the one loaded before and the notes tuning messages
    // retuned; a file that does not read changes nothing and says why in
    // `message`. dropTuning goes back to equal temperament.
    bool loadTuningFile(bool keyboardMap, const char* path, TuningMessage& message);
    TuningMessage tuningMessage;   // the editor's: what its last tuning command said
    void dropTuning();
    void setExactPitch(bool on);
    bool exactPitchOn();
    // A system-exclusive message on the audio thread, between two slices:
    // the MIDI tuning messages retune notes at once (tuning_messages.cpp);
    // everything else is ignored.
    void handleSystemExclusive(const uint8_t* bytes, int32_t length);
    // The messages of the block the shell is gathering (the audio thread's).
    SysexStore sysex;

    // Zero-fills the core and gives it what the plug-in instance sets before
    // set-up: the sample rate, the slice length, the event flags, default
    // channels, the module path and the instance's writers' lock.
    void prepareForSetUp(const char* path, Handshake* exchange, float rate = 44100.0f);

    // Core set-up and tear-down.
    void setUp();
    void tearDown();

    // Parameter conversions. A change has two halves: storeParameter
    // changes the writers' copy of the sound (and the parameter values and
    // controls it moves), engineParameter the engine (with the form preset's
    // components, which only writers read). applyParameter does both at
    // once, for a core no other thread renders with (tests and tools).
    void applyParameter(int32_t index, float value);
    void storeParameter(int32_t index, float value);
    void engineParameter(int32_t index, float value, const FormComponent* formComponents);
    float readParameter(int32_t index, char* text);

    // Patch record operations. loadPatch takes a record from outside (a
    // host's chunk, a file) and makes it the current sound and the user
    // program, slot 0; loadProgram makes bank slot `slot` the current sound
    // and leaves slot 0 as it was. Both return 0 for a refused record and
    // change nothing then; otherwise the byte count used. Like
    // applyParameter, both change writers' copy and engine at once; their
    // halves are storeRecord and engineRecord, for a record acceptRecord
    // (or acceptProgram) accepted and brought into range.
    void capturePatch();
    int32_t loadPatch(const uint8_t* record, int32_t length);
    int32_t loadProgram(int32_t slot);
    static bool acceptRecord(const uint8_t* record, int32_t length, PatchRecord& accepted);
    bool acceptProgram(int32_t slot, PatchRecord& accepted) const;
    void storeRecord(const PatchRecord& accepted);
    void engineRecord(const PatchRecord& accepted);

    // Changes of the sound from host threads and the editor
    // (sound_changes.cpp). Each is the whole hand-over to the audio thread:
    // the other writers are held off for the whole change, the writers' copy
    // changes at once, the tables are built on the writer's thread and the
    // engine takes the change before its next slice. None calls into a host:
    // callers report the change once it has returned. Outside this file only
    // readers of the sound take the writers' lock.
    //
    // A parameter's new normalised value, applied as given; a value that is
    // a number is stored in paramValues within 0..1. The parameter's
    // controls are marked for the editor's next paint when the stored value
    // changed, and always for a change the editor made. True when the
    // stored value changed.
    // `follows` marks the writers' half of a change the audio thread already
    // made to the engine (automateParameter's mark).
    bool changeParameter(int32_t index, float value, ChangeBy by, uint32_t follows = 0);
    // The stored value of parameter `index` applied again, its controls
    // marked: the editor's refresh after a command or a focus change.
    void reapplyParameter(int32_t index);
    // A whole sound from outside, a host's chunk or a patch file (loadPatch,
    // and an accepted one makes the user program current), or bank slot
    // `slot` as a host's program (loadProgram; `slot` becomes currentProgram
    // also when the slot is refused). After a host's change
    // every parameter value is read back from the sound and an open editor
    // is asked for a full paint; the caller invalidates the window it gives
    // once this returns. The editor does both itself.
    SoundChange changeSound(const uint8_t* record, int32_t length, ChangeBy by);
    SoundChange changeProgram(int32_t slot, ChangeBy by = ChangeBy::host);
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
    // paramValues read back from the sound after it changed as a whole.
    void readBackValues();

    // The hand-over itself (hand_over.cpp). With the writers' lock held:
    // the command goes to the audio thread, or, while the instance does not
    // process (or when applyNow asks for it: the audio thread itself changes
    // the sound offline, or the tables could not be built ahead), it is
    // applied at once with the engine claimed. Retired tables come back to
    // the pool. onAudioThread: the caller made the last render call.
    void handOverCommand(SoundCommand& command, bool applyNow);
    bool onAudioThread() const;
    void collectRetiredTables();
    // The engine's owner applies one command, or every waiting one.
    void applyCommand(SoundCommand& command, bool byAudioThread);
    void applyWaitingCommands(bool byAudioThread);
    // The engine claim of a writer (writers' lock held): waits until no
    // render call runs, then keeps the audio thread off the engine.
    void claimEngine();
    void releaseEngine();
    // A host starts and stops processing (resume and suspend): commands are
    // handed over only in between.
    void stopProcessing();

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
    // nothing and gives false. Callers own the engine (switchSampleRate
    // claims it).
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
    // One MIDI message: the channel's bookkeeping, then the voice pool.
    void handleMidiMessage(uint8_t status, uint8_t data1, uint8_t data2);
    // A host resumes processing: every take of a session starts the
    // modulation at the same place, so exports repeat sample for sample.
    // From here on writers hand their changes over (stopProcessing ends it).
    void resumeProcessing();
    void engineNoteEvent(int32_t status, int32_t data1, int32_t data2);
    // The render call's side of the engine claim (event_rendering.cpp).
    bool beginRender();
    void endRender();
    void renderClaimed(float* const* outputs, int32_t sampleFrames, const QueuedEvent* events, int32_t count,
                       const std::atomic<uint8_t>* suspended);
    void oweReleases(const QueuedEvent* events, int32_t count);
    void payOwedReleases();

    // Modulation from a host (parameter_modulation.cpp), on the audio
    // thread between two render calls: the engine plays a parameter that
    // needs no table at its stored value plus `offset` (normalised, the sum
    // brought into 0..1); an offset of 0 brings back the stored setting
    // exactly. The writers' copy of the sound and paramValues never see it.
    // The change is made at once when the engine is free, otherwise before
    // the next slice. False for a parameter that cannot be modulated.
    bool modulateParameter(int32_t index, float offset);
    static bool modulatable(int32_t index);
    // The engine's owner: waiting offsets applied; after a command, the
    // modulated parameters it set get their offsets again on the new
    // stored values.
    void applyWaitingModulation();
    void modulateAfterCommand(const SoundCommand& command);
    // A host's automation in real time, on the audio thread between two
    // render calls (automation.cpp): a parameter that needs no table is
    // changed in the engine at once, at the event's frame, as an applied
    // command changes it. The mark returned goes with the request that
    // brings the writers' copy along (changeParameter's `follows`); the
    // command built from it then changes the engine only when no later
    // automation of the parameter came and the engine does not already
    // hold its value, so the engine ends as one change at the frame leaves
    // it. 0 for a parameter that needs a table (its request is the whole
    // change); the mark says whether the engine took it (a writer may hold
    // the engine, and then the command makes the change).
    uint32_t automateParameter(int32_t index, float value);
    // The same with the engine already the audio thread's (inside a render
    // call).
    uint32_t automateClaimed(int32_t index, float value);
    void applyAutomation(int32_t index, float value);
    // A learned controller moved parameter `index` to `value` (audio
    // thread, inside a render call): the engine at once as automation, the
    // writers' copy through a request, the host told later.
    void moveLearnedParameter(int32_t index, float value);
    // The editor's learning commands and the host state's view of the map
    // (learned_commands.cpp): learnController arms learning for `parameter`
    // (the next controller message binds it), forgetController unbinds it.
    // Both false when there is nothing to learn or forget.
    bool learnController(int32_t parameter);
    bool forgetController(int32_t parameter);
    void captureLearned(LearnedControllers& map) const;
    void restoreLearned(const LearnedControllers& map);
    bool engineHasAutomation(const SoundCommand& command) const;
    // Whether a voice of `note` still sounds (see noteSoundsAtOutput); the
    // engine's owner.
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
