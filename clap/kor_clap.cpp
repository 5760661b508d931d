// The CLAP plug-in: a thin layer over the same core the VST shell drives.
// Parameters are shown in the musician's units and reach the engine through
// the one law per setting; notes and MIDI messages are rendered through the
// core's renderEvents, each at its frame, exactly as the VST shell renders
// its queued events; a parameter event cuts the block at its frame.
//
// A host's parameter values arrive in process(), on the audio thread, at
// their frames. Rendering offline (the render extension) the change is made
// at once on this thread, as the VST shell's setParameter makes it. In real
// time a setting that needs no table changes in the engine at once too
// (automateParameter), and the module's worker brings the writers' copy of
// the sound along; the settings that need a table (Form, the volumes, Alias,
// the mode) are the worker's whole, heard a block or so later. Values
// flushed while the host does not process are ordinary writers' changes.
// Modulation changes the engine alone and is the audio thread's own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "audio_requests.h"
#include "block_render.h"
#include "clap_editor.h"
#include "kor_clap.h"
#include "numeric.h"
#include "parameter_table.h"
#include "synth_core.h"

namespace {

constexpr int32_t kEventBatch = 4096;
constexpr int32_t kNoNote = -1;
constexpr uint32_t kMaxStreamBytes = 1u << 20;

struct KorClap {
    clap_plugin plugin;
    const clap_host* host;
    const clap_host_thread_check* threadCheck;
    SynthCore core;
    Handshake handshake;
    float paramStorage[kParams];
    std::atomic<uint8_t> suspended{1};
    bool active = false;
    std::atomic<bool> processing{false};
    std::atomic<bool> offline{false};   // the render extension's mode
    // The host's values from the audio thread, for a writer to perform.
    AudioRequests requests;
    RequestClient requestClient;
    // The note id of each channel's key while its voice may sound.
    int32_t noteIds[kChannels][128];
    int32_t trackedNotes = 0;
    double defaultUnits[kParams];   // each setting of the sound set-up left
    QueuedEvent events[kEventBatch];
    ClapEditor editor;
};

KorClap& self(const clap_plugin* p) { return *static_cast<KorClap*>(p->plugin_data); }

bool onMainThread(const KorClap& k) { return !k.threadCheck || k.threadCheck->is_main_thread(k.host); }

// ---- parameters in the musician's units

const ConversionLaw& lawOfParam(clap_id id) { return parameterTable[id].law(); }
bool isParam(clap_id id) { return id < clap_id(kParams) && parameterTable[id].conversion != convNone; }
bool isModulatable(clap_id id) { return isParam(id) && SynthCore::modulatable(int32_t(id)); }

float settingOf(const ConversionLaw& law, float x) {
    return law.whole ? float(law.wholeSettingFor(x)) : law.settingFor(x);
}
double unitsOfNormalised(clap_id id, float x) { return lawOfParam(id).unitsOf(settingOf(lawOfParam(id), x)); }

void performRequest(KorClap& k, const AudioRequest& request, ChangeBy by) {
    if (request.kind != RequestKind::parameter) return;
    // An open editor shows the host's value at its next idle.
    if (k.core.changeParameter(request.number, request.value, by, request.follows)) k.editor.hostChanged.store(1);
}
void performRealTime(void* context, const AudioRequest& request, const uint8_t*) {
    performRequest(*static_cast<KorClap*>(context), request, ChangeBy::host);
}
void performOffline(void* context, const AudioRequest& request, const uint8_t*) {
    performRequest(*static_cast<KorClap*>(context), request, ChangeBy::hostOnAudioThread);
}

// A host's value on the audio thread, between two slices. Offline a writer
// may wait, and the change is made now, for the next slice, so a render is
// sample-accurate and repeats exactly. In real time the engine takes what
// needs no table now, and the worker makes the rest of the change.
void requestFromAudioThread(KorClap& k, AudioRequest request) {
    if (!k.offline.load(std::memory_order_relaxed)) {
        request.follows = k.core.automateParameter(request.number, request.value);
        k.requests.push(request);
        return;
    }
    if (!k.requests.push(request)) {
        k.requests.serve(performOffline, &k);
        k.requests.push(request);
    }
    k.requests.serve(performOffline, &k);
}

// An event of the core's space as the struct of its type, when the size its
// header gives holds that whole struct; else null: nothing past the size a
// host gave is read.
template <typename Event>
const Event* coreEvent(const clap_event_header* e) {
    if (!e || e->size < sizeof(Event) || e->space_id != CLAP_CORE_EVENT_SPACE_ID) return nullptr;
    return reinterpret_cast<const Event*>(e);
}

// A parameter event on the audio thread; false for one not ours.
bool takeParamEvent(KorClap& k, const clap_event_header* e) {
    if (e->type == CLAP_EVENT_PARAM_VALUE) {
        const auto* v = coreEvent<clap_event_param_value>(e);
        if (!v || !isParam(v->param_id)) return false;
        const float x = lawOfParam(v->param_id).normalisedFromUnits(float(v->value));
        k.core.learning.hostSent(int32_t(v->param_id));
        requestFromAudioThread(k, {RequestKind::parameter, int32_t(v->param_id), x});
        return true;
    }
    if (e->type == CLAP_EVENT_PARAM_MOD) {
        const auto* m = coreEvent<clap_event_param_mod>(e);
        if (!m || !isModulatable(m->param_id)) return false;
        // The host's amount is in the parameter's units; it moves the stored
        // value by the same share of the travel.
        const ConversionLaw& law = lawOfParam(m->param_id);
        return k.core.modulateParameter(int32_t(m->param_id), float(m->amount) / (law.maximum - law.minimum));
    }
    return false;
}

// ---- notes

void sendNoteEnd(KorClap& k, const clap_output_events* out, uint32_t time, int32_t channel, int32_t key) {
    const int32_t id = k.noteIds[channel][key];
    k.noteIds[channel][key] = kNoNote;
    --k.trackedNotes;
    if (!out) return;
    clap_event_note end{};
    end.header = {sizeof end, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_END, 0};
    end.note_id = id;
    end.port_index = 0;
    end.channel = int16_t(channel);
    end.key = int16_t(key);
    out->try_push(out, &end.header);
}

void trackNote(KorClap& k, const clap_output_events* out, uint32_t time, int32_t channel, int32_t key,
               int32_t id) {
    // Voices do not tell one note of a key from the next: a new note on the
    // same key and channel ends the previous note's id.
    if (k.noteIds[channel][key] != kNoNote) sendNoteEnd(k, out, time, channel, key);
    if (id < 0) return;
    k.noteIds[channel][key] = id;
    ++k.trackedNotes;
}

// After a block: the ids of keys whose voices have all ended.
void reportEndedNotes(KorClap& k, const clap_output_events* out, uint32_t lastFrame) {
    for (int32_t key = 0; key < 128 && k.trackedNotes > 0; ++key) {
        bool tracked = false;
        for (int32_t c = 0; c < kChannels && !tracked; ++c) tracked = k.noteIds[c][key] != kNoNote;
        if (!tracked || k.core.noteSounds(key)) continue;
        for (int32_t c = 0; c < kChannels; ++c)
            if (k.noteIds[c][key] != kNoNote) sendNoteEnd(k, out, lastFrame, c, key);
    }
}

// ---- process

// What learned controllers moved since the last block, as the host's own
// values of the parameters: it records them and moves its controls.
void reportLearnedEdits(KorClap& k, const clap_output_events* out, uint32_t time) {
    if (!out) return;
    k.core.learning.reportOwed([out, time](int32_t i, float x) {
        clap_event_param_value event{};
        event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = clap_id(i);
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = unitsOfNormalised(clap_id(i), x);
        out->try_push(out, &event.header);
    });
}

uint8_t midiVelocity(double velocity) {
    const double v = std::floor(clampUnit(float(velocity)) * 127.0 + 0.5);
    return uint8_t(v);
}

void queueNote(KorClap& k, BlockRender& block, const clap_event_note& n, int32_t frame,
               const clap_output_events* out) {
    if (n.port_index > 0) return;
    const bool on = n.header.type == CLAP_EVENT_NOTE_ON;
    // Note-offs may name every channel or key (-1); a note-on names one.
    for (int32_t c = 0; c < kChannels; ++c) {
        if (n.channel >= 0 ? c != n.channel : on) continue;
        for (int32_t key = 0; key < 128; ++key) {
            if (n.key >= 0 ? key != n.key : on) continue;
            if (on) {
                block.queue(frame, uint8_t(0x90 | c), uint8_t(key), midiVelocity(n.velocity));
                trackNote(k, out, uint32_t(frame), c, key, n.note_id);
            } else if (n.key >= 0 || k.core.channels[c].noteVelocity[key] != 0 || k.noteIds[c][key] != kNoNote) {
                block.queue(frame, uint8_t(0x80 | c), uint8_t(key), midiVelocity(n.velocity));
            }
        }
    }
}

clap_process_status process(const clap_plugin* p, const clap_process* pr) {
    KorClap& k = self(p);
    if (!pr->audio_outputs || pr->audio_outputs_count < 1 || pr->audio_outputs[0].channel_count < 2 ||
        !pr->audio_outputs[0].data32)
        return CLAP_PROCESS_ERROR;
    const int32_t frames = pr->frames_count > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(pr->frames_count);
    BlockRender block{k.core, k.events, kEventBatch, &k.suspended,
                      {pr->audio_outputs[0].data32[0], pr->audio_outputs[0].data32[1]}, frames};
    k.editor.sendReports(pr->out_events);   // the editor's edits since the last block
    const uint32_t n = pr->in_events ? pr->in_events->size(pr->in_events) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const clap_event_header* e = coreEvent<clap_event_header>(pr->in_events->get(pr->in_events, i));
        if (!e) continue;
        const int32_t frame = e->time < uint32_t(frames) ? int32_t(e->time) : frames;
        switch (e->type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            if (const auto* note = coreEvent<clap_event_note>(e)) queueNote(k, block, *note, frame, pr->out_events);
            break;
        case CLAP_EVENT_MIDI: {
            const auto* m = coreEvent<clap_event_midi>(e);
            // Status 0xF0 in the event queue names a kept system-exclusive message.
            if (m && m->port_index == 0 && m->data[0] != 0xF0) block.queue(frame, m->data[0], m->data[1], m->data[2]);
            break;
        }
        case CLAP_EVENT_MIDI_SYSEX: {
            const auto* m = coreEvent<clap_event_midi_sysex>(e);
            QueuedEvent kept;
            if (m && m->port_index == 0 && m->buffer && m->size <= uint32_t(INT32_MAX) &&
                k.core.sysex.keep(frame, m->buffer, int32_t(m->size), kept))
                block.queue(frame, kept.status, kept.data1, kept.data2);
            break;
        }
        case CLAP_EVENT_PARAM_VALUE:
        case CLAP_EVENT_PARAM_MOD:
            // The block is cut at the change: everything before it plays the
            // old setting, everything from its frame on the new one.
            block.renderUpTo(frame);
            takeParamEvent(k, e);
            break;
        default: break;
        }
    }
    const uint32_t learnedMoves = k.core.learning.moves;
    block.renderUpTo(frames);
    reportLearnedEdits(k, pr->out_events, frames > 0 ? uint32_t(frames - 1) : 0);
    // Offline a learned controller's change is made before the next block,
    // so a render repeats exactly; in real time the worker makes it.
    if (k.core.learning.moves != learnedMoves && k.offline.load(std::memory_order_relaxed))
        k.requests.serve(performOffline, &k);
    k.core.sysex.clear();
    // The voices are read with the engine claimed; while a writer holds it
    // the ends are reported after a later block.
    if (k.trackedNotes > 0 && k.core.beginRender()) {
        reportEndedNotes(k, pr->out_events, frames > 0 ? uint32_t(frames - 1) : 0);
        k.core.endRender();
    }
    return CLAP_PROCESS_CONTINUE;
}

// ---- lifecycle

bool init(const clap_plugin* p) {
    KorClap& k = self(p);
    k.threadCheck = static_cast<const clap_host_thread_check*>(
        k.host->get_extension ? k.host->get_extension(k.host, CLAP_EXT_THREAD_CHECK) : nullptr);
    k.core.prepareForSetUp(clapModulePath(), &k.handshake);
    k.core.setUp();
    k.editor.connect(p, k.host, k.core);
    if (k.core.numOutputs > 2) k.core.numOutputs = 2;
    for (float& v : k.paramStorage) v = 0.0f;
    k.core.paramValues = k.paramStorage;
    k.core.readBackValues();
    for (int32_t i = 0; i < kParams; ++i)
        k.defaultUnits[i] = isParam(clap_id(i)) ? lawOfParam(clap_id(i)).unitsOf(parameterSetting(k.core.sound, i)) : 0.0;
    for (auto& channel : k.noteIds)
        for (int32_t& id : channel) id = kNoNote;
    k.requestClient.context = &k;
    k.requestClient.requests = &k.requests;
    k.core.learnedRequests = &k.requests;
    k.requestClient.serve = [](void* context) {
        auto* instance = static_cast<KorClap*>(context);
        return instance->requests.serve(performRealTime, instance);
    };
    attachRequestClient(&k.requestClient);
    return k.core.engine != nullptr;
}

void destroy(const clap_plugin* p) {
    KorClap* k = &self(p);
    k->editor.close();   // the window draws from the engine, so it goes first
    k->suspended.store(1);
    if (k->requestClient.serve) detachRequestClient(&k->requestClient);
    k->core.tearDown();
    k->core.paramValues = nullptr;
    delete k;
}

// The VST module's set-sample-rate and resume in one: a rate the tables
// cannot be built for is refused, as there.
bool activate(const clap_plugin* p, double rate, uint32_t, uint32_t) {
    KorClap& k = self(p);
    if (!SynthCore::acceptsSampleRate(rate) || !k.core.switchSampleRate(float(rate))) return false;
    k.core.resumeProcessing();
    k.active = true;
    k.requestClient.processing.store(1);
    wakeRequestWorker();
    return true;
}

void deactivate(const clap_plugin* p) {
    KorClap& k = self(p);
    k.suspended.store(1);
    k.core.stopProcessing();
    k.requestClient.processing.store(0);
    // What the worker had still to do is done before the host's next look.
    k.requests.serve(performRealTime, &k);
    k.active = false;
}

bool startProcessing(const clap_plugin* p) {
    KorClap& k = self(p);
    k.processing = true;
    k.suspended.store(0);
    return true;
}

void stopProcessing(const clap_plugin* p) {
    KorClap& k = self(p);
    k.suspended.store(1);
    k.processing = false;
}

// Every sounding note is released, as a host's all-sound-off does: through
// the render path, which owes the releases while a writer holds the engine.
void reset(const clap_plugin* p) {
    KorClap& k = self(p);
    QueuedEvent allOff[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) allOff[c] = {0, uint8_t(0xB0 | c), 120, 0};
    float none = 0.0f;
    float* outputs[kMaxBuses];
    for (float*& output : outputs) output = &none;
    k.core.renderEvents(outputs, 0, allOff, kChannels, nullptr);
}

void onMainThread(const clap_plugin*) {}

// ---- params

uint32_t paramCount(const clap_plugin*) { return kParams; }

bool paramInfo(const clap_plugin* p, uint32_t index, clap_param_info* info) {
    if (index >= uint32_t(kParams)) return false;
    const ParameterRow& row = parameterTable[index];
    const ConversionLaw& law = row.law();
    std::memset(info, 0, sizeof *info);
    info->id = index;
    std::snprintf(info->name, sizeof info->name, "%s", row.fullName);
    std::snprintf(info->module, sizeof info->module, "%s", parameterGroupNames[row.group]);
    if (row.conversion == convNone) {
        info->flags = CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;
        info->max_value = 1.0;
        return true;
    }
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    if (law.choice) info->flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
    // Modulation is the audio thread's own change, so only the settings
    // that need no table built take it.
    if (isModulatable(index)) info->flags |= CLAP_PARAM_IS_MODULATABLE;
    info->min_value = law.minimum;
    info->max_value = law.maximum;
    info->default_value = self(p).defaultUnits[index];
    return true;
}

bool paramValue(const clap_plugin* p, clap_id id, double* value) {
    KorClap& k = self(p);
    if (id >= clap_id(kParams) || !k.core.engine) return false;
    WriterLock writers(&k.handshake);
    *value = isParam(id) ? lawOfParam(id).unitsOf(parameterSetting(k.core.sound, int32_t(id))) : k.core.paramValues[id];
    return true;
}

bool valueToText(const clap_plugin* p, clap_id id, double value, char* text, uint32_t capacity) {
    if (capacity == 0 || id >= clap_id(kParams)) return false;
    if (!isParam(id)) {
        // "Names" stands for the sound's name, whatever its value.
        KorClap& k = self(p);
        WriterLock writers(&k.handshake);
        std::snprintf(text, capacity, "%.*s", kNameCapacity - 1, k.core.engine ? k.core.sound.programName : "");
        return true;
    }
    const ConversionLaw& law = lawOfParam(id);
    char number[16] = {0};
    law.writeText(settingOf(law, law.normalisedFromUnits(float(value))), number);
    const char* unit = parameterTable[id].label;
    std::snprintf(text, capacity, unit[0] ? "%s %s" : "%s", number, unit);
    return true;
}

bool textToValue(const clap_plugin*, clap_id id, const char* text, double* value) {
    if (!isParam(id) || !text) return false;
    const std::optional<float> x = parameterTable[id].normalisedFromText(text);
    if (!x) return false;
    *value = unitsOfNormalised(id, *x);
    return true;
}

void paramFlush(const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) {
    KorClap& k = self(p);
    k.editor.sendReports(out);
    // While processing, a flush comes on the audio thread in place of a
    // process call; the host's thread check says so where it has one.
    const bool audioThread = !onMainThread(k) && k.processing.load();
    const uint32_t n = in ? in->size(in) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const clap_event_header* e = coreEvent<clap_event_header>(in->get(in, i));
        if (!e) continue;
        if (audioThread || e->type == CLAP_EVENT_PARAM_MOD) {
            takeParamEvent(k, e);
        } else if (e->type == CLAP_EVENT_PARAM_VALUE) {
            const auto* v = coreEvent<clap_event_param_value>(e);
            if (v && isParam(v->param_id))
                k.core.changeParameter(int32_t(v->param_id), lawOfParam(v->param_id).normalisedFromUnits(float(v->value)),
                                       ChangeBy::host);
        }
    }
}

// ---- state

// A whole new sound: an open editor paints it and the host reads every value
// and text again (its "Names" text too); true when the sound was taken. The
// host made the change itself, so its project is not marked as changed.
bool shown(const KorClap& k, const SoundChange& change) {
    invalidateEditorWindow(change.editorWindow);
    if (change.used == 0) return false;
    const auto* params = k.host && k.host->get_extension
                             ? static_cast<const clap_host_params*>(k.host->get_extension(k.host, CLAP_EXT_PARAMS))
                             : nullptr;
    if (params && params->rescan) params->rescan(k.host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
    return true;
}

bool saveState(const clap_plugin* p, const clap_ostream* stream) {
    KorClap& k = self(p);
    if (!k.core.engine) return false;
    // The writers' copy: the stored settings, never a modulated one; the
    // instance's extras after the record when any are set.
    std::vector<uint8_t> state(static_cast<size_t>(kMaxHostStateBytes));
    const uint64_t size = uint64_t(k.core.writeState(state.data()));
    const uint8_t* bytes = state.data();
    uint64_t written = 0;
    while (written < size) {
        const int64_t n = stream->write(stream, bytes + written, size - written);
        if (n <= 0) return false;
        written += uint64_t(n);
    }
    return true;
}

bool loadState(const clap_plugin* p, const clap_istream* stream) {
    KorClap& k = self(p);
    std::vector<uint8_t> bytes;
    uint8_t buffer[1024];
    for (;;) {
        const int64_t n = stream->read(stream, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > kMaxStreamBytes) return false;
    }
    // The record is checked before a byte of it reaches the engine; a
    // rejected one changes nothing.
    return shown(k, k.core.changeState(bytes.data(), int32_t(bytes.size()), ChangeBy::host));
}

// ---- presets: factory programs by bank slot, patch files by path

bool loadPreset(const clap_plugin* p, uint32_t kind, const char* location, const char* key) {
    KorClap& k = self(p);
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        char* end = nullptr;
        const long slot = key ? std::strtol(key, &end, 10) : -1;
        if (!key || end == key || *end || slot < 0 || slot >= k.core.numPrograms) return false;
        return shown(k, k.core.changeProgram(int32_t(slot)));
    }
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location) return false;
    FILE* file = std::fopen(location, "rb");
    if (!file) return false;
    uint8_t record[sizeof(PatchRecord) + 1];
    const size_t n = std::fread(record, 1, sizeof record, file);
    std::fclose(file);
    return shown(k, k.core.changeSound(record, int32_t(n), ChangeBy::host));
}

// ---- the small extensions

uint32_t audioPortCount(const clap_plugin*, bool isInput) { return isInput ? 0 : 1; }
bool audioPortGet(const clap_plugin*, uint32_t index, bool isInput, clap_audio_port_info* info) {
    if (isInput || index != 0) return false;
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->name, sizeof info->name, "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t notePortCount(const clap_plugin*, bool isInput) { return isInput ? 1 : 0; }
bool notePortGet(const clap_plugin*, uint32_t index, bool isInput, clap_note_port_info* info) {
    if (!isInput || index != 0) return false;
    std::memset(info, 0, sizeof *info);
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    std::snprintf(info->name, sizeof info->name, "Notes");
    return true;
}

uint32_t noLatency(const clap_plugin*) { return 0; }
// The release of the longest envelope and the chorus are over within seconds
// of a note's end; the host may stop processing once its output is silent.
uint32_t tail(const clap_plugin* p) { return uint32_t(self(p).core.sampleRate * 10.0f); }

bool voiceInfo(const clap_plugin*, clap_voice_info* info) {
    *info = {uint32_t(kVoices), uint32_t(kVoices), CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES};
    return true;
}

bool hardRealtime(const clap_plugin*) { return false; }
bool setRenderMode(const clap_plugin* p, int32_t mode) {
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
    self(p).offline.store(mode == CLAP_RENDER_OFFLINE);
    return true;
}

const void* extension(const clap_plugin*, const char* id) {
    static const clap_plugin_audio_ports audioPorts = {audioPortCount, audioPortGet};
    static const clap_plugin_note_ports notePorts = {notePortCount, notePortGet};
    static const clap_plugin_params params = {paramCount, paramInfo, paramValue, valueToText, textToValue, paramFlush};
    static const clap_plugin_state state = {saveState, loadState};
    static const clap_plugin_latency latency = {noLatency};
    static const clap_plugin_tail tailExtension = {tail};
    static const clap_plugin_voice_info voices = {voiceInfo};
    static const clap_plugin_render render = {hardRealtime, setRenderMode};
    static const clap_plugin_preset_load presetLoad = {loadPreset};
    static const struct {
        const char* id;
        const void* extension;
    } offered[] = {
        {CLAP_EXT_AUDIO_PORTS, &audioPorts},  {CLAP_EXT_NOTE_PORTS, &notePorts},
        {CLAP_EXT_PARAMS, &params},           {CLAP_EXT_STATE, &state},
        {CLAP_EXT_LATENCY, &latency},         {CLAP_EXT_TAIL, &tailExtension},
        {CLAP_EXT_VOICE_INFO, &voices},       {CLAP_EXT_RENDER, &render},
        {CLAP_EXT_PRESET_LOAD, &presetLoad},  {CLAP_EXT_PRESET_LOAD_COMPAT, &presetLoad},
        {CLAP_EXT_GUI, &clapGui},             {CLAP_EXT_TIMER_SUPPORT, &clapTimerSupport},
        {CLAP_EXT_POSIX_FD_SUPPORT, &clapFdSupport},
    };
    for (const auto& o : offered)
        if (id && std::strcmp(id, o.id) == 0) return o.extension;
    return nullptr;
}

}  // namespace

ClapEditor& editorOf(const clap_plugin* p) { return self(p).editor; }

const clap_plugin* createKorClap(const clap_host* host) {
    KorClap* k = new (std::nothrow) KorClap();
    if (!k) return nullptr;
    k->host = host;
    k->plugin = {&korClapDescriptor, k,         init,    destroy, activate,  deactivate,
                 startProcessing,    stopProcessing, reset, process, extension, onMainThread};
    return &k->plugin;
}
