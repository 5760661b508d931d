// setUp and tearDown: the core from nothing to a playable default sound and
// back. Every default of the instrument is set here.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "file_access.h"
#include "preset_paths.h"
#include "program_bank_scan.h"
#include "sound_settings.h"
#include "synth_core.h"

namespace {

constexpr int32_t kUniqueID = 1467626347;   // 0x577A336B
constexpr int32_t kVersion = 103;

void releaseVoiceBuffers(Voice& v) {
    std::free(v.envelopes);
    std::free(v.levels);
    std::free(v.releaseLevels);
    v.envelopes = nullptr;
    v.levels = nullptr;
    v.releaseLevels = nullptr;
    v.envelopeCount = 0;
}

// A voice whose buffers cannot all be had keeps none and an envelope count of
// 0: its envelopes then read 0 and it stays silent.
void giveVoiceBuffers(Voice& v) {
    releaseVoiceBuffers(v);
    v.envelopes = static_cast<EnvelopeDescriptor*>(std::calloc(2, sizeof(EnvelopeDescriptor)));
    v.levels = static_cast<float*>(std::calloc(2, sizeof(float)));
    v.releaseLevels = static_cast<float*>(std::calloc(2, sizeof(float)));
    if (v.envelopes && v.levels && v.releaseLevels)
        v.envelopeCount = 2;
    else
        releaseVoiceBuffers(v);
}

void fillNoteFrequenciesOnce() {
    // Module-wide and the same for every instance: filled by the first set-up,
    // under the guard of a function-local static.
    static const bool filled = (fillNoteFrequencies(), true);
    (void)filled;
}

}  // namespace

void SynthCore::prepareForSetUp(const char* path, Handshake* exchange, float rate) {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    extras.learned.forgetAll();
    sampleRate = rate;
    samplePeriod = 1.0f / rate;
    blockSize = 1024;
    flags = kFlagReceivesEvents | kFlagReceivesMidi;
    for (ChannelState& channel : channels) channel.reset();
    handshake = exchange;
    modulePath = path;
    learning.forgetAll();
}

void SynthCore::setUp() {
    flags |= kFlagHasEditor;
    nameTable = ::nameTable;
    version = kVersion;
    numPrograms = kProgramSlots;
    numParams = kParams;
    uniqueID = kUniqueID;
    numInputs = 2;
    numOutputs = 2;
    vendorLength = 16;
    productLength = 16;
    paramTextLength = 16;
    isSynth = 1;
    programsAreChunks = 1;

    editorWidth = 516;
    editorHeight = 456;
    editorScale = 1.0f;
    // The plug-in shell points editorCommand at the editor's handler after
    // set-up, so this library does not depend on the editor's.

    // Zero-filled: everything without a default below starts at zero, false
    // or none, the table pointers included. Without an engine the
    // instance still answers the host but makes no sound.
    engine = new (std::nothrow) EngineState();
    if (!engine) {
        numPrograms = 1;
        return;
    }
    EngineState& e = *engine;
    e.shaper.shaperSize = 256;
    e.shaper.shaperTable = nullptr;
    e.shaper.shaperGain = 1.0f;
    // No sample rate is 1.0, so the chorus's first set-up sizes its delay line.
    e.chorus.activeRate = 1.0f;

    std::string path;
    if (presetFilePath(modulePath, "form.txt", path)) e.formBank.readFormFile(path.c_str());
    formDebugMode = 0;
    if (presetFilePath(modulePath, "form_debug.txt", path)) {
        // Present means a regular file that can be opened: its contents are
        // read only when the form-design commands ask for them.
        std::vector<uint8_t> nothing;
        if (readRegularFile(path, 0, nothing)) formDebugMode = 1;
    }
    e.waveTable = e.modTable = e.componentScratch = nullptr;
    e.sineTable = nullptr;
    e.sineHold = nullptr;

    // The default sound: the edit buffer, and the envelope, filter and chorus
    // settings the engine keeps in its own records.
    e.editBuffer = kDefaultSound;
    std::memcpy(e.editBuffer.formName, e.formBank.formNames[0], kNameCapacity);
    loadSettings(e, kDefaultSound);
    e.ampEnvelope.peakLevel = 100;
    e.modEnvelope.peakLevel = 100;
    e.lfoPhase = 0.0f;
    e.vibratoPhase = 0.0f;
    e.vibratoDepth = 0.05f;
    e.vibratoRate = 0.7f;

    for (Voice& v : e.voices) {
        if (sampleRate != 0.0f) v.samplePeriodUs = 1000000.0f / sampleRate;
        v.state = voiceFree;
        v.velocity = 0;
        v.releaseVelocity = 0;
        v.sampleCount = 0;
        giveVoiceBuffers(v);
    }
    e.settleVoices();

    fillNoteFrequenciesOnce();

    e.fixOutputSections();

    factoryHold = holdFactoryPrograms(modulePath);
    factoryPrograms = factoryHold ? &factoryHold->bank : nullptr;
    numPrograms = 1 + (factoryHold ? factoryHold->count : 0);

    e.shaper.createTable();
    e.prepareSampleRate(sampleRate);

    // The writers' copy of the sound starts as the engine's, complete.
    sound = e.editBuffer;
    captureSettings(sound, e);
    capturePatch();
    shownWave = e.waveTable;
    shownWaveLength = e.tableLength;
    // Without a way to the audio thread every change is made at once, as in
    // a core that no other thread renders with.
    handOver = new (std::nothrow) HandOver();

    char discarded[sizeof scratchText];
    for (int32_t i = 0; i < kParams; ++i) defaultValues[i] = readParameter(i, discarded);
}

bool SynthCore::acceptsSampleRate(double rate) {
    return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

bool SynthCore::changeSampleRate(float rate) {
    if (!acceptsSampleRate(rate)) return false;
    samplePeriod = 1.0f / rate;
    prepareSampleRate(rate);
    sampleRate = rate;
    return true;
}

const PatchRecord& SynthCore::programSlot(int32_t slot) const {
    static const PatchRecord none{};
    if (slot == 0) return userProgram;
    return factoryPrograms && slot > 0 && slot < kProgramSlots ? factoryPrograms->slots[slot] : none;
}

void SynthCore::tearDown() {
    delete extras.files;
    extras.files = nullptr;
    letGoFactoryPrograms(factoryHold);
    factoryHold = nullptr;
    factoryPrograms = nullptr;
    if (!engine) return;
    if (handOver) {
        // Whatever is still on its way is freed by its last owner, here.
        claimEngine();
        while (SoundCommand* command = handOver->commands.front()) {
            delete[] command->wave;
            delete[] command->mod;
            if (command->kind == CommandKind::record) handOver->records.pop();
            handOver->commands.pop();
        }
        collectRetiredTables();
        handOver->pool.releaseAll();
        releaseEngine();
        delete handOver->tunings;
        delete handOver;
        handOver = nullptr;
    }
    EngineState& e = *engine;
    e.releaseTables();   // the tables, then the chorus's delay line
    e.shaper.releaseTable();
    for (int i = kVoices - 1; i >= 0; --i) releaseVoiceBuffers(e.voices[i]);
    delete engine;
    engine = nullptr;
}
