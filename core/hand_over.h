#pragma once
// How changes of the sound travel from the writers (host threads, the
// editor, the instance's own worker) to the audio thread without the audio
// thread ever waiting for them. A writer does the whole of a change's work
// on its own thread, under the writers' lock: it updates the writers' copy
// of the sound (SynthCore::sound), which every reader reads, builds the
// tables the change needs, and pushes a command. The audio thread applies the
// commands, in order, before each slice and each event, running the same
// engine code a change always ran and swapping the attached tables in; the
// tables it replaced go back to the writers through a second ring. So the
// audio thread never waits, allocates or frees, and a change made before a
// block starts is heard from its first frame.
//
// What must own the whole engine (set-up and tear-down, a new sample rate, a
// host that changes the sound while it does not process) takes the engine
// claim instead: one atomic the audio thread takes with a single
// compare-exchange for each render call. A writer waits for it (writers may
// wait); a render call that finds it taken renders silence and waits for
// nothing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine_state.h"
#include "spsc_ring.h"

enum class CommandKind : uint8_t {
    parameter,   // index = value, as applyParameter does it
    record,      // a whole accepted sound, as loadPatch and loadProgram install it
    restart,     // the free-running phases again from zero when silent
    tuning,      // every note's frequency, as EngineState::applyTuning takes it
};

// A tuning command's notes, prepared by the writer: the frequencies with
// the retuned notes already in them, the silent keys, whether the notes
// play exact, and which notes tuning messages retuned (what the engine's
// owner publishes as heard, SharedRetunes).
struct TuningTable {
    float frequency[kNotes];
    uint8_t silent[kNotes];
    uint8_t retuned[kNotes];
    uint8_t exact;
    uint32_t generation;   // the writer's count of tuning commands, this one included
};
// The tuning commands waiting, in their order: made by the first writer
// that hands a tuning over, so an instance that is never tuned carries none.
constexpr uint32_t kTuningCapacity = 2;
struct TuningRing {
    SpscRing<TuningTable, kTuningCapacity> tables;
};

// The notes the tuning messages retuned, published by the engine's owner
// (the audio thread as it applies them) for the writers, who keep them in
// the host's state; a frequency of 0 for a note not retuned, and the
// generation of the last tuning command applied (whose notes replaced all
// that was published before: what a writer handed over since is newer than
// what is published here). A sequence
// count, odd while the owner writes, lets a reader take a whole copy: it
// reads again until the count is even and the same before and after. The
// owner never waits for a reader.
struct SharedRetunes {
    std::atomic<uint32_t> sequence{0};
    std::atomic<float> frequency[kNotes] = {};
    std::atomic<uint32_t> generation{0};

    void publish(int32_t note, float hz);
    void publishAll(const uint8_t* retuned, const float* hz, uint32_t ofGeneration);
    // The generation the copy belongs to.
    uint32_t read(uint8_t* retuned, double* hz) const;
};

struct SoundCommand {
    CommandKind kind;
    int32_t index;
    float value;
    // A record command's sound. Handed over, it waits in HandOver::records
    // (null here) until the command is applied, and points there while it
    // is; a command applied at once points at the writer's record.
    const PatchRecord* record;
    // A parameter change the audio thread made itself first (an
    // automateParameter mark, 0 for none): the engine takes it only when it
    // is still the latest and not already there.
    uint32_t follows;
    // A tuning command's notes: in HandOver::tunings while it waits, like a
    // record command's sound in HandOver::records.
    const TuningTable* tuning;
    // The tables built for the change, or null: the engine then builds them
    // in place, as it always could. waveMade also carries a parameter's
    // components, built or not: for Form the preset's, which the engine
    // takes from the command because the form presets are the writers' (a
    // form file may be read while the audio thread plays).
    float* wave;
    PreparedWave waveMade;
    float* mod;
    PreparedModTable modMade;
};

// A table the engine no longer plays, on its way back to the writers.
struct RetiredTable {
    float* table;
    int32_t length;
};

// Sees each command as it is applied, with whether the audio thread applied
// it. Null in the product; the threading tests record where every change
// landed.
struct CommandWatch {
    void* context;
    void (*applied)(void* context, const SoundCommand& command, bool byAudioThread);
};

// Commands waiting for the audio thread. A host sets a few dozen parameters
// between two blocks at most, and loads a program or a chunk now and then;
// more make the writer wait for the next block.
constexpr uint32_t kCommandCapacity = 32;
constexpr uint32_t kRecordCapacity = 8;
// Each command retires two tables at most, and writers take them back before
// every command they push.
constexpr uint32_t kRetiredCapacity = 128;
static_assert(kRetiredCapacity >= 2 * kCommandCapacity + 2, "a full ring of record commands and a claim's tables");

// The writers' spare tables, all of one length. Writers only. Writers may
// allocate, so the pool keeps no more than the two tables of one record
// command: each spare is heap every instance carries from its first change
// on.
struct TablePool {
    static constexpr int kKept = 2;   // spares kept for the next changes; more are freed
    float* spare[kKept];
    int32_t count;
    int32_t length;

    // A table of `n` floats (allocated when none is spare), null when none can be had.
    float* take(int32_t n);
    void give(float* table, int32_t n);
    void releaseAll();
};

enum EngineOwner : uint8_t { engineFree = 0, engineAudio = 1, engineWriter = 2 };

struct HandOver {
    SpscRing<SoundCommand, kCommandCapacity> commands;
    SpscRing<PatchRecord, kRecordCapacity> records;   // of the record commands, in their order
    TuningRing* tunings = nullptr;   // of the tuning commands, null until the first
    SharedRetunes heardRetunes;
    SpscRing<RetiredTable, kRetiredCapacity> retired;
    std::atomic<uint8_t> owner{engineFree};
    // Render calls finished, for a writer that waits for space: a count that
    // stops moving means the host no longer processes.
    std::atomic<uint32_t> renderCalls{0};
    // The frames of the host's last render call, for the writers' idea of
    // how long the next one may take to come.
    std::atomic<int32_t> lastBlockFrames{0};
    // Between a host's resume and suspend: only then does the audio thread
    // drain the commands, so only then do writers hand them over.
    std::atomic<uint8_t> processing{0};
    std::atomic<std::thread::id> audioThread{};
    // Writers that had to take the engine from a processing instance (its
    // ring stayed full while no render call came); silent blocks follow.
    std::atomic<uint32_t> claimsWhileProcessing{0};
    const CommandWatch* watch = nullptr;

    // The audio thread's: note releases of a block rendered silent because a
    // writer held the engine, applied at the next block so no note hangs.
    uint8_t releaseOwed[128] = {};
    uint8_t releasesOwed = 0;
    // The host's automation applied by the audio thread itself: the number
    // of its latest change of each parameter (written by the audio thread,
    // read by whoever applies a command that follows one) and the last
    // number given.
    std::atomic<uint32_t> latestAutomation[kParams] = {};
    uint32_t automations = 0;

    // The writers'. The render calls a writer last saw and when the count
    // last moved: a host that has not rendered for a while is not draining
    // the ring, however often writers find it full.
    TablePool pool{};
    uint32_t tuningsHanded = 0;   // tuning commands made, TuningTable::generation
    uint32_t rendersSeen = 0;
    std::chrono::steady_clock::time_point renderSeenAt{};
};
