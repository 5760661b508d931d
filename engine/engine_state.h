#pragma once
#include <cstdint>
#include "chorus.h"
#include "counts.h"
#include "envelope.h"
#include "filter.h"
#include "shaper.h"
#include "voice.h"
#include "voice_lanes.h"
#include "voice_path.h"
#include "voices_ahead.h"
#include "form_bank.h"
#include "patch_record.h"

// What a table built ahead of its change was built for: a change finds the
// table it needs attached (incomingWave, incomingMod) and swaps it in.
struct PreparedWave {
    FormComponent components[4];
    int32_t length;
    int8_t alias;
    uint8_t ready;
    bool matches(const FormComponent* forComponents, int8_t forAlias, int32_t forLength) const;
};
struct PreparedModTable {
    int32_t length;
    int8_t mode;
    uint8_t ready;
};

// Frequencies of the 128 MIDI notes; module-wide, filled once.
extern float noteFrequency[kNotes];
void fillNoteFrequencies();
// The design's step of a note: the table length over the whole number of
// samples nearest to the note's period (at least one).
float wholePeriodStep(float sampleRate, int32_t note);

// Sees each wave component the engine draws. Null in the product; tests set
// it to check when tables are built.
struct WaveDrawWatch {
    void* context;
    void (*componentDrawn)(void* context);
};

// The engine's record: voices, envelopes, output chain, the tables, the
// form presets and the sound being edited. Created zero-filled by the core
// set-up.
struct SharedSine;

struct EngineState {
    Voice voices[kVoices];
    OutputShaper shaper;
    EnvelopeSettings ampEnvelope;
    EnvelopeSettings modEnvelope;
    FilterSection hpf;
    FilterSection lpf;
    Chorus chorus;
    float* waveTable;
    float* modTable;
    // The sine of one cycle over the table's length, for the LFO and the
    // vibrato: the same for every engine at that length, so one table of
    // each length in use is shared, read-only once published. sineHold is
    // this engine's hold on it (tests may point sineTable elsewhere).
    const float* sineTable;
    SharedSine* sineHold;
    float* componentScratch;   // tableLength floats where each wave component is drawn first
    const WaveDrawWatch* drawWatch;   // null but in tests
    // Tables built elsewhere for the change being applied, swapped in by
    // rebuildWaveform and buildModTable when they match it; the tables they
    // replace (or an attached one that did not match) are left in the
    // retired fields for the caller to hand back. Nothing is allocated or
    // freed while the engine applies a change.
    float* incomingWave;
    PreparedWave preparedWave;
    float* incomingMod;
    PreparedModTable preparedMod;
    float* retiredWave;
    float* retiredMod;
    int32_t tableLength;
    float lfoPhase;
    float vibratoPhase;
    float vibratoDepth;
    float vibratoRate;
    uint8_t phasesRestartAtNote;   // set by restartWhenSilent, cleared by the next note-on
    float noteIncrement[kNotes];
    // Pitch beyond the whole-sample periods (note_tuning.cpp): while
    // exactPitch is set every note steps through the table at exactly
    // tunedFrequency (the voices keep a compensated phase, see playVoice);
    // a key of silentNote starts no voice. pitchRate is the rate the steps
    // are for.
    uint8_t exactPitch;
    uint8_t silentNote[kNotes];
    float pitchRate;
    float tunedFrequency[kNotes];
    // Both on the engine's owner, bounded and allocation-free: a whole
    // tuning (null frequencies: twelve equal steps from A at 440 Hz, null
    // silent keys: none), exact or at the whole-sample periods; and one note
    // given a frequency, which turns exact pitch on.
    void applyTuning(const float* frequency, const uint8_t* silent, bool exact);
    void retuneNote(int32_t note, float frequency);
    // A note's exact step at the rate the steps are for, for a table of `length`.
    float exactIncrement(int32_t note, int32_t length) const;
    FormBank formBank;
    PatchRecord editBuffer;
    // The voice loop to render with (a VoicePath; 0 picks the widest this
    // processor has) and the per-note constants the lanes keep.
    uint8_t voicePath;
    VoiceLaneCache laneCache;
    LaneScratch laneScratch;
    // The lanes' running state of the voices, kept between blocks. While
    // lanesHoldVoices is set it matches the voice records, which the
    // renderer keeps up to date as it goes; once anything else may have
    // written a record (see settleVoices) the next block reads them all again.
    LaneJob laneJob;
    uint8_t lanesHoldVoices;
    // The voice sum rendered ahead of short host blocks.
    VoicesAhead ahead;

    // Where the host's blocks are short the voices render a few dozen frames
    // ahead of the output, so the voice records and the LFO and vibrato
    // phases may stand ahead of it. Whatever reads or writes those, the
    // tables or the vibrato settings outside the renderer calls this first:
    // it brings them back to the frame the output has reached (rendering
    // again, without output, from where the run began) and drops the rest.
    void settleVoices();
    // Whether a voice of `note` still sounds at the frame the output has
    // reached, read without disturbing a run under way: a voice counts as
    // long as it was sounding where the run began, so an ended voice is
    // seen at most one run late, never early.
    bool noteSoundsAtOutput(int32_t note) const;
    // Adds the voice sum of the next n <= kLaneChunk frames to out (all +0
    // coming in), from frames rendered ahead where that is exact.
    void takeVoiceSum(float* out, int32_t n, float bendFactor, float modWheel);
    // Advances the LFO and vibrato by n <= kLaneChunk frames and adds the
    // voices over them, at the given Range setting, to out.
    void mixVoiceSum(float* out, int32_t n, float bendFactor, float modWheel, float range);

    // Applies one channel message (status with the channel bits cleared) to
    // the voice pool. Audio thread only.
    int32_t noteEvent(int32_t status, int32_t data1, int32_t data2);

    // Renders n frames into outputs[0] and copies them to outputs[1].
    // bendFactor and modWheel are those of MIDI channel 1.
    int32_t renderBlock(float** outputs, int32_t n, float bendFactor, float modWheel);

    // Draws the edit buffer's components into waveTable at the current table
    // length, tapers and normalises it; an
    // incoming wave built for the same components and alias is swapped in
    // instead.
    void rebuildWaveform();
    // Adds one component, drawn at `length` samples, to waveTable.
    void drawComponent(const FormComponent& component, int32_t length);

    // Fills modTable[0..length) for modulation mode 1..3 (clamped); an
    // incoming table built for the same mode and length is swapped in instead.
    void buildModTable(int32_t length, int32_t mode);

    // When no voice sounds: the LFO, vibrato and chorus sweep start again
    // from zero and the chorus and filter memories are cleared, as in a
    // fresh engine, and the three phases start from zero once more at the
    // next note-on. Returns whether it did; off the audio thread only.
    bool restartWhenSilent();

    // Gives the two filters and the chorus the parts of their design that
    // no setting changes: filter types and q, chorus shape, base delay, mix.
    void fixOutputSections() {
        hpf.filterType = filterHighPass;
        hpf.q = 0.9f;
        lpf.filterType = filterLowPass;
        lpf.q = 0.9f;
        chorus.chorusShape = 2;
        chorus.baseDelay = 0.01f;
        chorus.chorusMix = 0.5f;
    }

    // Recomputes everything that depends on the sample rate.
    void prepareSampleRate(float sampleRate);
    // Rescales the playing voices' phases and sample counts, and the LFO and
    // vibrato phases, from the current table length and sample period to new ones.
    void carryVoicesOver(int32_t newLength, float newPeriodUs);

    // Releases the tables and the chorus delay memory (all allocated
    // with new[]); the pointers become null.
    void releaseTables();
};
