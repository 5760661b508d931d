// The LV2 plug-in: a thin layer over the same core the VST shell drives.
// Control ports in the musician's units become parameter values through
// normalisedFromPort and reach the engine through applyParameter; the MIDI
// sequence is rendered through the core's renderEvents, each event at its
// frame, exactly as the VST shell renders its queued events. The sound as a
// whole goes out to the UI on the notification output whenever it changed
// in a way the control ports do not tell. MIDI learning is the core's: the
// UI's learn and forget messages arm and unbind it here on the audio thread,
// the map goes back to the UI, and so does each value a learned controller
// gave, which the UI writes to the host's port (learn_messages.h).
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "audio_requests.h"
#include "block_render.h"
#include "bounded_atoms.h"
#include "learn_messages.h"
#include "lv2_uris.h"
#include "port_units.h"

namespace {

// Events collected from the sequence before the block is rendered up to the
// last of them; a longer sequence is rendered in several passes, with the
// same result.
constexpr int32_t kEventBatch = 4096;

// The sound from the writers to the audio thread, which sends it to the UI:
// three records, so that neither side ever waits for the other and the
// audio thread never reads one half-written. `middle` holds the slot
// between the two sides, with kFresh set when a writer left a record there
// the audio thread has not taken.
struct RecordMailbox {
    static constexpr uint8_t kFresh = 4;
    PatchRecord slots[3];
    std::atomic<uint8_t> middle{1};
    uint8_t back = 0;    // the writers' slot
    uint8_t front = 2;   // the audio thread's
    std::mutex writers;  // never taken by the audio thread in real time

    void publish(const PatchRecord& record) {
        std::lock_guard<std::mutex> guard(writers);
        slots[back] = record;
        back = middle.exchange(uint8_t(back | kFresh)) & 3;
    }
    // Audio thread: the latest record when one came since the last take.
    const PatchRecord* take() {
        if (!(middle.load() & kFresh)) return nullptr;
        front = middle.exchange(front) & 3;
        return &slots[front];
    }
};

struct KorLv2 {
    SynthCore core;
    Handshake handshake;
    float paramStorage[kParams];
    const float* controls[kParams];
    // The value each control port held when it was last applied; a port
    // whose value differs is applied in the next run.
    float appliedPortValue[kParams];
    const LV2_Atom_Sequence* midiInput;
    LV2_Atom_Sequence* notifyOutput;
    float* outputs[2];
    std::atomic<uint8_t> suspended;
    LV2_URID midiEventType;
    LV2_URID chunkType;
    LV2_URID patchKey;
    LV2_URID objectType;
    LV2_URID stringType;
    LV2_URID uridType;
    LV2_URID patchSet;
    LV2_URID patchGet;
    LV2_URID sequenceType;
    LV2_URID patchProperty;
    LV2_URID patchValue;
    LV2_URID programNameKey;
    LV2_URID learnKey;
    LV2_URID forgetKey;
    LV2_URID learnedKey;
    LV2_URID learnedMoveKey;
    LV2_URID stateChanged;
    LV2_URID intType;
    LV2_URID maxBlockLengthKey;
    LV2_URID nominalBlockLengthKey;
    int32_t maxBlockLength;       // 0 when the host gave none
    int32_t nominalBlockLength;
    std::string modulePath;
    QueuedEvent events[kEventBatch];
    // What the editor sent in this run's input, for the writer that takes it.
    PatchRecord pendingRecord;
    char pendingName[kNameCapacity];
    bool recordPending;
    bool namePending;
    // The host's free-wheeling flag (null when the host connects none: real
    // time) and its worker (null when it offers none: the module's worker
    // looks for the requests instead).
    const float* freeWheeling;
    const LV2_Worker_Schedule* schedule;
    AudioRequests requests;
    RequestClient requestClient;
    // Set by the writer that made the editor's record the sound; the audio
    // thread then counts the ports' values as applied.
    std::atomic<uint8_t> recordTaken;
    // The sound for the UI: published by whoever changed it, sent by run()
    // when the output has room for it (else in a later run), also when the
    // UI asks with a patch:Get.
    RecordMailbox mailbox;
    const PatchRecord* notifyRecord;
    bool notifyPending;
    // The room the host gave the notification output in this run, and what
    // of it is left.
    uint32_t notifyRoom;
    // Learning as the UI last heard of it; the map goes again when it
    // differs, when the UI asks and after the instance's first run. A
    // binding or a forget changed the instance's state, which the host is
    // told (state:StateChanged) so it saves the session again.
    LearnedMapMessage sentMap;
    bool mapOwed;
    bool stateChangeOwed;
    PortEchoes echoes;
};

// After a change of the sound that the ports alone do not tell the UI.
void publishSound(KorLv2& k) {
    if (!k.core.engine) return;
    PatchRecord record;
    k.core.captureRecord(record);
    k.mailbox.publish(record);
}

bool serveRealTime(void* context);

// After the sound changed as a whole (a state restore, the editor's record),
// with paramValues read back from it: the ports' values as they stand count
// as applied, so only a later change of a port changes the sound again, and
// a host that then sets the ports to the sound's own values changes nothing
// either (applyPortChanges).
void markPortsApplied(KorLv2& k) {
    for (int32_t i = 0; i < kParams; ++i)
        k.appliedPortValue[i] = k.controls[i] ? *k.controls[i] : portValueOf(k.core, i);
}

void readOptions(KorLv2& k, const LV2_Options_Option* options) {
    for (const LV2_Options_Option* o = options; o && o->key; ++o) {
        if (o->type != k.intType || o->size != sizeof(int32_t) || !o->value) continue;
        const int32_t value = *static_cast<const int32_t*>(o->value);
        if (value <= 0) continue;
        if (o->key == k.maxBlockLengthKey) k.maxBlockLength = value;
        if (o->key == k.nominalBlockLengthKey) k.nominalBlockLength = value;
    }
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
    // Refused as the VST shell's setSampleRate refuses it; a host offers no
    // second chance at instantiation, so the instance is not made.
    if (!SynthCore::acceptsSampleRate(rate) || !bundlePath) return nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    const LV2_Worker_Schedule* schedule = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (!std::strcmp(features[i]->URI, LV2_URID__map)) map = static_cast<const LV2_URID_Map*>(features[i]->data);
        if (!std::strcmp(features[i]->URI, LV2_OPTIONS__options))
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
        if (!std::strcmp(features[i]->URI, LV2_WORKER__schedule))
            schedule = static_cast<const LV2_Worker_Schedule*>(features[i]->data);
    }
    if (!map) return nullptr;

    KorLv2* k = new (std::nothrow) KorLv2();
    if (!k) return nullptr;
    k->modulePath = bundlePath;
    k->schedule = schedule;
    if (!k->modulePath.empty() && k->modulePath.back() != kPathSeparator) k->modulePath += kPathSeparator;
    // The core finds its form file in preset/ beside the module, as the VST
    // module does.
    k->modulePath += kPluginBinary;
    k->midiEventType = map->map(map->handle, LV2_MIDI__MidiEvent);
    k->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    k->patchKey = map->map(map->handle, KOR_LV2_PATCH_URI);
    k->intType = map->map(map->handle, LV2_ATOM__Int);
    k->objectType = map->map(map->handle, LV2_ATOM__Object);
    k->stringType = map->map(map->handle, LV2_ATOM__String);
    k->uridType = map->map(map->handle, LV2_ATOM__URID);
    k->patchSet = map->map(map->handle, LV2_PATCH__Set);
    k->patchGet = map->map(map->handle, LV2_PATCH__Get);
    k->sequenceType = map->map(map->handle, LV2_ATOM__Sequence);
    k->patchProperty = map->map(map->handle, LV2_PATCH__property);
    k->patchValue = map->map(map->handle, LV2_PATCH__value);
    k->programNameKey = map->map(map->handle, KOR_LV2_PROGRAM_NAME_URI);
    k->learnKey = map->map(map->handle, KOR_LV2_LEARN_URI);
    k->forgetKey = map->map(map->handle, KOR_LV2_FORGET_URI);
    k->learnedKey = map->map(map->handle, KOR_LV2_LEARNED_URI);
    k->learnedMoveKey = map->map(map->handle, KOR_LV2_LEARNED_MOVE_URI);
    k->stateChanged = map->map(map->handle, LV2_STATE__StateChanged);
    k->maxBlockLengthKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    k->nominalBlockLengthKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    readOptions(*k, options);

    // The same steps as the VST instance: set-up at 44100 Hz, then the host's rate.
    k->core.prepareForSetUp(k->modulePath.c_str(), &k->handshake);
    k->core.setUp();
    if (k->core.numOutputs > 2) k->core.numOutputs = 2;
    for (float& v : k->paramStorage) v = 0.0f;
    k->core.paramValues = k->paramStorage;
    k->core.switchSampleRate(float(rate));
    // A learned controller's change reaches the writers' copy as the ports'
    // changes do.
    k->core.learnedRequests = &k->requests;
    k->mapOwed = true;
    k->core.readBackValues();
    markPortsApplied(*k);
    publishSound(*k);
    k->suspended.store(1);
    k->requestClient.context = k;
    k->requestClient.requests = &k->requests;
    k->requestClient.serve = serveRealTime;
    attachRequestClient(&k->requestClient);
    return k;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    KorLv2& k = *static_cast<KorLv2*>(handle);
    if (port < uint32_t(kParams))
        k.controls[port] = static_cast<const float*>(data);
    else if (port == kMidiInputPort)
        k.midiInput = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kNotifyOutputPort)
        k.notifyOutput = static_cast<LV2_Atom_Sequence*>(data);
    else if (port == kLeftOutputPort)
        k.outputs[0] = static_cast<float*>(data);
    else if (port == kRightOutputPort)
        k.outputs[1] = static_cast<float*>(data);
    else if (port == kFreeWheelPort)
        k.freeWheeling = static_cast<const float*>(data);
}

// activate and deactivate are the VST module's resume and suspend.
void activate(LV2_Handle handle) {
    KorLv2& k = *static_cast<KorLv2*>(handle);
    k.core.resumeProcessing();
    k.suspended.store(0);
    // The module's worker serves only instances whose host offers none.
    if (!k.schedule) {
        k.requestClient.processing.store(1);
        wakeRequestWorker();
    }
}

void deactivate(LV2_Handle handle) {
    KorLv2& k = *static_cast<KorLv2*>(handle);
    k.suspended.store(1);
    k.core.stopProcessing();
    k.requestClient.processing.store(0);
}

// Two NaNs count as one value: a port a host holds at NaN would otherwise
// look changed at every run.
bool samePortValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A port's new value as a writer takes it. A value that names the setting
// the core already has changes nothing: the volumes a new form brought,
// written back by the UI, or a host's saved port values after the state
// they belong to. A change that redraws the wave (a form, a volume, the
// alias) goes to the UI whole: the form a port names may be one the UI
// knows by other components (form 0 after a patch), and a form brings its
// volumes along.
void takePortValue(KorLv2& k, int32_t port, float value, ChangeBy by) {
    bool same = false;
    {
        WriterLock writers(&k.handshake);
        same = samePortValue(value, portValueOf(k.core, port));
    }
    if (same) return;
    k.core.changeParameter(port, normalisedFromPort(port, value), by);
    const uint8_t conversion = parameterTable[port].conversion;
    if (conversion == convForm || conversion == convVolume || conversion == convAlias) publishSound(k);
}

void copyName(char* text, int32_t capacity, void* context) {
    std::memcpy(text, context, size_t(capacity < kNameCapacity ? capacity : kNameCapacity));
    text[kNameCapacity - 1] = 0;
}

// A writer performs what run() recorded: the editor's record (checked as a
// chunk from a host is: a rejected one changes nothing, and the UI is then
// told the sound that stays), its name, the ports.
void perform(KorLv2& k, const AudioRequest& request, const uint8_t* bytes, ChangeBy by) {
    switch (request.kind) {
    case RequestKind::chunk:
        if (k.core.changeSound(bytes, kRecordSize, by).used) k.recordTaken.store(1);
        publishSound(k);
        break;
    case RequestKind::programName:
        k.core.rewriteSoundText(k.core.sound.programName, kNameCapacity, copyName, const_cast<uint8_t*>(bytes));
        break;
    case RequestKind::portValue: takePortValue(k, request.number, request.value, by); break;
    case RequestKind::parameter: {
        // A learned controller's value; the engine has it already.
        if (!k.core.changeParameter(request.number, request.value, by, request.follows)) break;
        const uint8_t conversion = parameterTable[request.number].conversion;
        if (conversion == convForm || conversion == convVolume || conversion == convAlias) publishSound(k);
        break;
    }
    default: break;
    }
}

void performRealTime(void* context, const AudioRequest& request, const uint8_t* bytes) {
    perform(*static_cast<KorLv2*>(context), request, bytes, ChangeBy::host);
}
void performOffline(void* context, const AudioRequest& request, const uint8_t* bytes) {
    perform(*static_cast<KorLv2*>(context), request, bytes, ChangeBy::hostOnAudioThread);
}
bool serveRealTime(void* context) {
    return static_cast<KorLv2*>(context)->requests.serve(performRealTime, context);
}

// After a writer made the editor's record the sound: the ports as they
// stand name it (markPortsApplied, for the ports a host connected).
void takeRecordedSound(KorLv2& k) {
    if (k.recordTaken.exchange(0) == 0) return;
    for (int32_t i = 0; i < kParams; ++i)
        if (k.controls[i]) k.appliedPortValue[i] = *k.controls[i];
}

// The editor's messages and the ports a host wrote since the last run, the
// whole sound first, then the ports, which then name it already. Only the
// audio thread reads the ports and the values last taken from them. Offline
// the changes are made at once; in real time a writer makes them, and the
// sound plays on as it was until it has (a few milliseconds).
void takeChanges(KorLv2& k) {
    takeRecordedSound(k);
    bool any = false;
    const auto push = [&](const AudioRequest& request, const void* bytes, int32_t size) {
        any = true;
        if (!k.requests.push(request, bytes, size) && k.freeWheeling && *k.freeWheeling > 0.5f) {
            k.requests.serve(performOffline, &k);
            k.requests.push(request, bytes, size);
        }
    };
    if (k.recordPending) push({RequestKind::chunk, kRecordSize, 0.0f}, &k.pendingRecord, kRecordSize);
    if (k.namePending) push({RequestKind::programName, 0, 0.0f}, k.pendingName, kNameCapacity);
    k.recordPending = k.namePending = false;
    for (int32_t i = 0; i < kParams; ++i) {
        if (!k.controls[i]) continue;
        const float value = *k.controls[i];
        if (samePortValue(value, k.appliedPortValue[i])) continue;
        k.appliedPortValue[i] = value;
        // The UI's report of a learned controller's value comes back as a
        // port change: the sound has it, or a later one, already.
        if (k.echoes.take(i, value)) continue;
        k.echoes.clear(i);
        k.core.learning.hostSent(i);
        push({RequestKind::portValue, i, value}, nullptr, 0);
    }
    if (!any) return;
    if (k.freeWheeling && *k.freeWheeling > 0.5f) {
        k.requests.serve(performOffline, &k);
        takeRecordedSound(k);
    } else if (k.schedule) {
        const uint8_t doorbell = 0;
        k.schedule->schedule_work(k.schedule->handle, sizeof doorbell, &doorbell);
    }
}

// The UI's learn or forget of a parameter. Arming and unbinding are single
// atomic steps the core's writers make too; the audio thread binds in the
// same map (ControllerLearning::receive).
void takeLearning(KorLv2& k, LV2_URID key, const LV2_Atom* value) {
    if (value->type != k.intType || value->size < sizeof(int32_t)) return;
    const int32_t parameter = reinterpret_cast<const LV2_Atom_Int*>(value)->body;
    if (!ControllerLearning::learnableParameter(parameter)) return;
    ControllerLearning& learning = k.core.learning;
    if (key == k.learnKey) {
        learning.arm(parameter);
        return;
    }
    if (learning.controllerOf(parameter) >= 0) k.stateChangeOwed = true;
    learning.forget(parameter);
}

// A patch:Set of the record or of the program name, as the editor sends
// them, the UI's learning, or its patch:Get of the sound and the map;
// anything else on the input is not ours to read. A value is read only when
// it lies whole inside the message.
void takePatchMessage(KorLv2& k, const LV2_Atom_Object* object) {
    if (object->body.otype == k.patchGet) {
        k.notifyPending = true;
        k.mapOwed = true;
        return;
    }
    if (object->body.otype != k.patchSet) return;
    const LV2_URID key = uridIn(wholePropertyValue(object, k.patchProperty), k.uridType);
    const LV2_Atom* value = wholePropertyValue(object, k.patchValue);
    if (!key || !value) return;
    if (key == k.learnKey || key == k.forgetKey) {
        takeLearning(k, key, value);
        return;
    }
    if (key == k.patchKey && value->type == k.chunkType && value->size == sizeof(PatchRecord)) {
        std::memcpy(&k.pendingRecord, value + 1, sizeof(PatchRecord));
        k.recordPending = true;
        k.namePending = false;   // the record carries its own name
    } else if (key == k.programNameKey && value->type == k.stringType) {
        const char* text = reinterpret_cast<const char*>(value + 1);
        size_t length = 0;
        while (length < value->size && length < size_t(kNameCapacity - 1) && text[length]) ++length;
        std::memcpy(k.pendingName, text, length);
        std::memset(k.pendingName + length, 0, size_t(kNameCapacity) - length);
        k.namePending = true;
    }
}

// One patch:Set event of `property` at frame 0 at the end of the
// notification output, laid out as the forge lays it: the key as
// patch:property, the value as a `size`-byte atom of `valueType`, padded to
// 64 bits. False, with nothing written, when the room left cannot hold it.
bool appendPatchSet(KorLv2& k, LV2_URID property, LV2_URID valueType, const void* value, uint32_t size) {
    LV2_Atom_Sequence* out = k.notifyOutput;
    const uint32_t padded = (size + 7u) & ~7u;
    const uint32_t body = uint32_t(sizeof(LV2_Atom_Object_Body) + 2 * sizeof(LV2_Atom_Property_Body) + 8) + padded;
    const uint64_t total = uint64_t(sizeof(LV2_Atom_Event)) + body;
    if (!out || uint64_t(out->atom.size) + total > k.notifyRoom) return false;
    // Events follow the sequence's header and body (out + 1).
    uint8_t* at = reinterpret_cast<uint8_t*>(out + 1) + (out->atom.size - sizeof(LV2_Atom_Sequence_Body));
    std::memset(at, 0, size_t(total));
    auto* event = reinterpret_cast<LV2_Atom_Event*>(at);
    event->time.frames = 0;
    event->body = {body, k.objectType};
    auto* object = reinterpret_cast<LV2_Atom_Object_Body*>(event + 1);
    object->otype = k.patchSet;
    auto* key = reinterpret_cast<LV2_Atom_Property_Body*>(object + 1);
    key->key = k.patchProperty;
    key->value = {sizeof(LV2_URID), k.uridType};
    std::memcpy(key + 1, &property, sizeof property);
    auto* held = reinterpret_cast<LV2_Atom_Property_Body*>(reinterpret_cast<uint8_t*>(key + 1) + 8);
    held->key = k.patchValue;
    held->value = {size, valueType};
    std::memcpy(held + 1, value, size);
    out->atom.size += uint32_t(total);
    return true;
}

// The notification output: an empty sequence, with the sound's patch:Set
// when one is owed and the whole event fits in the room the host gave
// (atom.size on entry); otherwise it stays owed for a later run.
void writeNotifications(KorLv2& k) {
    if (const PatchRecord* latest = k.mailbox.take()) {
        k.notifyRecord = latest;
        k.notifyPending = true;
    }
    LV2_Atom_Sequence* out = k.notifyOutput;
    k.notifyRoom = 0;
    if (!out) return;
    const uint32_t room = out->atom.size;
    if (room < sizeof(LV2_Atom_Sequence_Body)) {
        out->atom.size = 0;
        return;
    }
    k.notifyRoom = room;
    out->atom.type = k.sequenceType;
    out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    out->body.unit = 0;
    out->body.pad = 0;
    if (k.notifyPending && k.notifyRecord &&
        appendPatchSet(k, k.patchKey, k.chunkType, k.notifyRecord, uint32_t(sizeof(PatchRecord))))
        k.notifyPending = false;
}

// After the block: the learned map when it changed or was asked for, the
// host's notice that the state changed, and each value a learned controller
// gave that the host did not send itself, in the port's units. What does
// not fit stays owed, and nothing goes ahead of a record still owed.
void writeLearnedNotifications(KorLv2& k) {
    ControllerLearning& learning = k.core.learning;
    int32_t controller = 0, parameter = 0;
    if (learning.takeBinding(controller, parameter)) k.stateChangeOwed = true;
    if (k.notifyPending && k.notifyRecord) return;
    LearnedMapMessage map;
    std::memset(&map, 0, sizeof map);
    for (int32_t c = 0; c < 128; ++c) map.parameterOf[c] = learning.parameterOf[c].load(std::memory_order_relaxed);
    map.armed = learning.armed.load(std::memory_order_relaxed);
    if (std::memcmp(&map, &k.sentMap, sizeof map) != 0) k.mapOwed = true;
    if (k.mapOwed && appendPatchSet(k, k.learnedKey, k.chunkType, &map, uint32_t(sizeof map))) {
        k.sentMap = map;
        k.mapOwed = false;
    }
    LV2_Atom_Sequence* out = k.notifyOutput;
    constexpr uint32_t kNoticeSize = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body);
    if (k.stateChangeOwed && out && uint64_t(out->atom.size) + kNoticeSize <= k.notifyRoom) {
        auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(out + 1) +
                                                        (out->atom.size - sizeof(LV2_Atom_Sequence_Body)));
        event->time.frames = 0;
        event->body = {uint32_t(sizeof(LV2_Atom_Object_Body)), k.objectType};
        *reinterpret_cast<LV2_Atom_Object_Body*>(event + 1) = {0, k.stateChanged};
        out->atom.size += kNoticeSize;
        k.stateChangeOwed = false;
    }
    learning.reportOwed([&](int32_t index, float value) {
        const ConversionLaw& law = parameterTable[index].law();
        LearnedMoveMessage move{index, law.unitsOf(law.whole ? float(law.wholeSettingFor(value)) : law.settingFor(value))};
        if (appendPatchSet(k, k.learnedMoveKey, k.chunkType, &move, uint32_t(sizeof move)))
            k.echoes.note(index, move.portValue);
        else
            learning.unreported.fetch_or(uint32_t(1) << index, std::memory_order_relaxed);
    });
}

void run(LV2_Handle handle, uint32_t sampleCount) {
    KorLv2& k = *static_cast<KorLv2*>(handle);
    if (!k.outputs[0] || !k.outputs[1] || sampleCount == 0) return;
    const int32_t frames = sampleCount > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(sampleCount);
    forEachWholeEvent(k.midiInput, [&](const LV2_Atom_Event& ev) {
        if (const LV2_Atom_Object* object = wholeObject(ev, k.objectType)) takePatchMessage(k, object);
    });
    takeChanges(k);
    writeNotifications(k);

    const uint32_t learnedMoves = k.core.learning.moves;
    BlockRender block{k.core, k.events, kEventBatch, &k.suspended, {k.outputs[0], k.outputs[1]}, frames};
    forEachWholeEvent(k.midiInput, [&](const LV2_Atom_Event& ev) {
        if (ev.body.type != k.midiEventType || ev.body.size == 0) return;
        const uint8_t* message = reinterpret_cast<const uint8_t*>(&ev + 1);
        // An event behind the frames rendered is applied at once; one beyond
        // the block after its last frame.
        int64_t frame = ev.time.frames;
        if (frame > int64_t(frames)) frame = frames;
        if (frame < int64_t(block.done) - 1) frame = block.done - 1;
        if (message[0] == 0xF0) {
            // A system-exclusive message is kept whole for its frame.
            QueuedEvent kept;
            if (ev.body.size <= uint32_t(INT32_MAX) &&
                k.core.sysex.keep(int32_t(frame), message, int32_t(ev.body.size), kept))
                block.queue(int32_t(frame), kept.status, kept.data1, kept.data2);
            return;
        }
        block.queue(int32_t(frame), message[0], ev.body.size > 1 ? message[1] : 0, ev.body.size > 2 ? message[2] : 0);
    });
    block.renderUpTo(frames);
    k.core.sysex.clear();
    // A learned controller's change of the writers' copy is a request: made
    // now offline, so an export repeats exactly; in real time by a writer.
    if (k.core.learning.moves != learnedMoves) {
        if (k.freeWheeling && *k.freeWheeling > 0.5f) {
            k.requests.serve(performOffline, &k);
        } else if (k.schedule) {
            const uint8_t doorbell = 0;
            k.schedule->schedule_work(k.schedule->handle, sizeof doorbell, &doorbell);
        }
    }
    writeLearnedNotifications(k);
}

void cleanup(LV2_Handle handle) {
    KorLv2* k = static_cast<KorLv2*>(handle);
    k->suspended.store(1);
    detachRequestClient(&k->requestClient);
    k->core.tearDown();
    k->core.paramValues = nullptr;
    delete k;
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*) {
    KorLv2& k = *static_cast<KorLv2*>(handle);
    if (!k.core.engine) return LV2_STATE_ERR_UNKNOWN;
    // May run while the audio thread runs: the writers' copy is read
    // between two changes, and the audio thread never takes that lock. The
    // value is the record, with the instance's extras after it when any
    // are set.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(kMaxHostStateBytes)]);
    if (!bytes) return LV2_STATE_ERR_UNKNOWN;
    const int32_t size = k.core.writeState(bytes.get());
    return store(state, k.patchKey, bytes.get(), size_t(size), k.chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t, const LV2_Feature* const*) {
    KorLv2& k = *static_cast<KorLv2*>(handle);
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(state, k.patchKey, &size, &type, &flags);
    if (!data) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != k.chunkType) return LV2_STATE_ERR_BAD_TYPE;
    if (size > size_t(INT32_MAX)) return LV2_STATE_ERR_UNKNOWN;
    // The record is checked before a byte of it reaches the engine; a
    // rejected one changes nothing.
    if (!k.core.changeState(static_cast<const uint8_t*>(data), int32_t(size), ChangeBy::host).used)
        return LV2_STATE_ERR_UNKNOWN;
    // A host never restores while it runs the instance, so the ports the
    // audio thread compares against are safe to set here.
    markPortsApplied(k);
    publishSound(k);
    return LV2_STATE_SUCCESS;
}

// The host's worker thread performs what run() recorded; nothing comes back.
LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t,
                       const void*) {
    serveRealTime(handle);
    return LV2_WORKER_SUCCESS;
}
LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state = {saveState, restoreState};
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    if (!std::strcmp(uri, LV2_STATE__interface)) return &state;
    if (!std::strcmp(uri, LV2_WORKER__interface)) return &worker;
    return nullptr;
}

const LV2_Descriptor descriptor = {KOR_LV2_URI, instantiate, connectPort, activate, run, deactivate, cleanup,
                                   extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) { return index == 0 ? &descriptor : nullptr; }
