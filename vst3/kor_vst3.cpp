// The VST3 plug-in object: component, audio processor, edit controller,
// unit information and MIDI mapping in one, over the core.
//
// Notes arrive as events and the host's parameter values as queues of
// points; both are played in order of their sample offsets through the
// core's renderEvents, as the VST shell plays its queued events. A value of
// one of the settings (or the program) cuts the block at its offset and
// takes the way the VST shell's setParameter takes from the audio thread:
// offline (the process mode the host set up) it is made at once, at its
// offset; in real time it becomes a request the module's worker performs, a
// block or so later. Pitch bend and the controllers the engine reads arrive
// through hidden parameters (the MIDI mapping) and become MIDI messages at
// their offsets.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "audio_requests.h"
#include "editor_commands.h"
#include "editor_window.h"
#include "kor_vst3.h"
#include "numeric.h"
#include "parameter_table.h"
#include "synth_core.h"
#include "vst3_view.h"
#include "ref_count.h"

using namespace vst3;

namespace {

constexpr int32_t kEventBatch = 4096;
constexpr int32_t kMaxPoints = 2048;   // parameter points of one block taken; more wait for none
constexpr int32_t kMaxStreamBytes = 1 << 20;
constexpr ProgramListID kFactoryList = 1;
// Values closer than this to the one shown are the host's echo of it.
constexpr float kSameValue = 1e-6f;

// The controllers the engine takes, each a hidden parameter per channel.
constexpr int16_t kMappedControllers[] = {kPitchBend, 1, 7, 10, 11, 76, 77, 120, 123};
constexpr int32_t kMappedCount = int32_t(sizeof kMappedControllers / sizeof kMappedControllers[0]);
constexpr int32_t kMidiSlots = 16;   // ids per channel
static_assert(kMappedCount <= kMidiSlots, "a channel's ids in its block of 16");
constexpr int32_t kParameterCount = kParams + 1 + kChannels * kMappedCount;

const ConversionLaw& lawOfParam(ParamID id) { return parameterTable[id].law(); }
bool isSetting(ParamID id) { return id < ParamID(kParams) && parameterTable[id].conversion != convNone; }

float settingOf(const ConversionLaw& law, float x) {
    return law.whole ? float(law.wholeSettingFor(x)) : law.settingFor(x);
}

// The hidden parameter of a mapped controller, as channel and controller.
bool midiTarget(ParamID id, int32_t& channel, int16_t& controller) {
    if (id < kMidiParamBase) return false;
    const ParamID n = id - kMidiParamBase;
    channel = int32_t(n / kMidiSlots);
    const int32_t slot = int32_t(n % kMidiSlots);
    if (channel >= kChannels || slot >= kMappedCount) return false;
    controller = kMappedControllers[slot];
    return true;
}

ParamID midiParamId(int32_t channel, int32_t slot) { return kMidiParamBase + ParamID(channel * kMidiSlots + slot); }

uint8_t midiByteOf(double x, double scale) {
    const double v = std::floor(double(clampUnit(float(x))) * scale + 0.5);
    return uint8_t(v);
}

// A point of a parameter queue, in the block's order.
struct Point {
    int32_t offset;
    ParamID id;
    double value;
};

class KorVst3 final : public IComponent, public IAudioProcessor, public IEditController, public IUnitInfo,
                      public IMidiMapping {
public:
    KorVst3() = default;
    ~KorVst3() { shutDown(); }

    // ---- FUnknown

    tresult queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        void* found = nullptr;
        if (iidFUnknown.matches(iid) || iidPluginBase.matches(iid) || iidComponent.matches(iid))
            found = static_cast<IComponent*>(this);
        else if (iidAudioProcessor.matches(iid))
            found = static_cast<IAudioProcessor*>(this);
        else if (iidEditController.matches(iid))
            found = static_cast<IEditController*>(this);
        else if (iidUnitInfo.matches(iid))
            found = static_cast<IUnitInfo*>(this);
        else if (iidMidiMapping.matches(iid))
            found = static_cast<IMidiMapping*>(this);
        return handOutInterface(*this, found, object);
    }
    uint32_t addRef() override { return refs.add(); }
    uint32_t release() override { return refs.release(this); }

    // ---- IPluginBase (the component's and the controller's: one object)

    tresult initialize(FUnknown*) override {
        if (initialized++ > 0) return kResultOk;
        core.prepareForSetUp(vst3ModulePath(), &handshake);
        core.setUp();
        if (core.numOutputs > 2) core.numOutputs = 2;
        for (float& v : paramStorage) v = 0.0f;
        core.paramValues = paramStorage;
        core.readBackValues();
        requestClient.context = this;
        requestClient.requests = &requests;
        requestClient.serve = [](void* context) {
            auto* instance = static_cast<KorVst3*>(context);
            return instance->requests.serve(performRealTime, instance);
        };
        attachRequestClient(&requestClient);
        connectEditor();
        return core.engine ? kResultOk : kOutOfMemory;
    }
    tresult terminate() override {
        if (initialized == 0) return kResultFalse;
        if (--initialized == 0) shutDown();
        return kResultOk;
    }

    // ---- IComponent

    tresult getControllerClassId(TUID classId) override {
        // The controller is this object: no class of its own.
        if (classId) std::memset(classId, 0, 16);
        return kResultFalse;
    }
    tresult setIoMode(int32_t) override { return kResultOk; }
    int32_t getBusCount(int32_t type, int32_t direction) override {
        return (type == kAudio && direction == kOutput) || (type == kEvent && direction == kInput) ? 1 : 0;
    }
    tresult getBusInfo(int32_t type, int32_t direction, int32_t index, BusInfo& info) override {
        if (index != 0 || getBusCount(type, direction) == 0) return kInvalidArgument;
        info = {};
        info.mediaType = type;
        info.direction = direction;
        info.channelCount = type == kAudio ? 2 : kChannels;
        copyText(info.name, 128, type == kAudio ? "Output" : "Notes");
        info.busType = kMain;
        info.flags = kBusDefaultActive;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(int32_t type, int32_t direction, int32_t index, TBool) override {
        return index == 0 && getBusCount(type, direction) == 1 ? kResultOk : kInvalidArgument;
    }
    tresult setActive(TBool state) override {
        if (!core.engine) return kNotInitialized;
        if (state) {
            core.resumeProcessing();
            requestClient.processing.store(1);
            wakeRequestWorker();
        } else {
            suspended.store(1);
            core.stopProcessing();
            requestClient.processing.store(0);
            // What the worker had still to do is done before the host looks.
            requests.serve(performRealTime, this);
        }
        return kResultOk;
    }

    // The component's state and the controller's are the same record.
    tresult setState(IBStream* stream) override {
        std::vector<uint8_t> bytes;
        if (!readAll(stream, bytes)) return kResultFalse;
        const SoundChange change = core.changeState(bytes.data(), int32_t(bytes.size()), ChangeBy::host);
        invalidateEditorWindow(change.editorWindow);
        return change.used ? kResultOk : kResultFalse;
    }
    tresult getState(IBStream* stream) override {
        if (!stream || !core.engine) return kInvalidArgument;
        // The writers' copy: the stored settings, never a modulated one; the
        // instance's extras after the record when any are set.
        std::vector<uint8_t> state(static_cast<size_t>(kMaxHostStateBytes));
        const int32_t size = core.writeState(state.data());
        uint8_t* bytes = state.data();
        int32_t written = 0;
        while (written < size) {
            int32_t n = 0;
            if (stream->write(bytes + written, size - written, &n) != kResultOk || n <= 0)
                return kResultFalse;
            written += n;
        }
        return kResultOk;
    }

    // ---- IAudioProcessor

    tresult setBusArrangements(SpeakerArrangement*, int32_t numIns, SpeakerArrangement* outputs,
                               int32_t numOuts) override {
        return numIns == 0 && numOuts == 1 && outputs && outputs[0] == kSpeakerStereo ? kResultOk : kResultFalse;
    }
    tresult getBusArrangement(int32_t direction, int32_t index, SpeakerArrangement& arrangement) override {
        if (direction != kOutput || index != 0) return kInvalidArgument;
        arrangement = kSpeakerStereo;
        return kResultOk;
    }
    // The engine renders single precision, which is part of its sound.
    tresult canProcessSampleSize(int32_t size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32_t getLatencySamples() override { return 0; }
    // A rate the tables cannot be built for is refused, as the other shells refuse it.
    tresult setupProcessing(ProcessSetup& setup) override {
        if (!core.engine) return kNotInitialized;
        if (setup.symbolicSampleSize != kSample32) return kResultFalse;
        if (!SynthCore::acceptsSampleRate(setup.sampleRate) || !core.switchSampleRate(float(setup.sampleRate)))
            return kResultFalse;
        offline.store(setup.processMode == kOffline);
        return kResultOk;
    }
    tresult setProcessing(TBool state) override {
        suspended.store(state ? 0 : 1);
        return kResultOk;
    }
    tresult process(ProcessData& data) override;
    // The release of the longest envelope and the chorus are over within
    // seconds of a note's end.
    uint32_t getTailSamples() override { return uint32_t(core.sampleRate * 10.0f); }

    // ---- IEditController

    // The component's state already made the sound: this object is both.
    tresult setComponentState(IBStream* stream) override {
        std::vector<uint8_t> bytes;
        if (!readAll(stream, bytes)) return kResultFalse;
        PatchRecord accepted;
        return SynthCore::acceptRecord(bytes.data(), int32_t(bytes.size()), accepted) ? kResultOk : kResultFalse;
    }
    int32_t getParameterCount() override { return kParameterCount; }
    tresult getParameterInfo(int32_t index, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue x, String128 text) override;
    tresult getParamValueByString(ParamID id, char16* text, ParamValue& x) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue x) override {
        if (isSetting(id)) return lawOfParam(id).unitsOf(settingOf(lawOfParam(id), float(x)));
        if (id == kProgramParamId) return double(programOf(x) - 1);
        return x;
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override {
        if (isSetting(id)) return lawOfParam(id).normalisedFromUnits(float(plain));
        if (id == kProgramParamId) return programCount() > 1 ? clampUnit(float(plain / (programCount() - 1))) : 0.0;
        return plain;
    }
    ParamValue getParamNormalized(ParamID id) override {
        if (!core.engine) return 0.0;
        if (isSetting(id)) {
            WriterLock writers(&handshake);
            return lawOfParam(id).normalisedOf(parameterSetting(core.sound, int32_t(id)));
        }
        if (id == kProgramParamId) {
            WriterLock writers(&handshake);
            return plainParamToNormalized(id, core.currentProgram - 1);
        }
        int32_t channel = 0;
        int16_t controller = 0;
        if (midiTarget(id, channel, controller) && controller == kPitchBend) return 0.5;
        return 0.0;
    }
    // The host's copy of a value for the controller: the sound itself is
    // changed only through process (or a state), never by a value read back
    // from here, which may not name a setting exactly.
    tresult setParamNormalized(ParamID, ParamValue) override { return kResultOk; }
    tresult setComponentHandler(IComponentHandler* handler) override {
        if (handler == componentHandler) return kResultOk;
        if (handler) handler->addRef();
        if (componentHandler) componentHandler->release();
        componentHandler = handler;
        return kResultOk;
    }
    // One editor at a time.
    IPlugView* createView(FIDString name) override {
        if (!core.engine || view || !name || std::strcmp(name, "editor") != 0) return nullptr;
        view = createVst3View({static_cast<IComponent*>(this), &core, &view, &hostChanged});
        return asPlugView(view);
    }

    // ---- IUnitInfo: one unit with the factory programs

    int32_t getUnitCount() override { return 1; }
    tresult getUnitInfo(int32_t index, UnitInfo& info) override {
        if (index != 0) return kInvalidArgument;
        info = {};
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        copyText(info.name, 128, kProductName);
        info.programListId = kFactoryList;
        return kResultOk;
    }
    int32_t getProgramListCount() override { return 1; }
    tresult getProgramListInfo(int32_t index, ProgramListInfo& info) override {
        if (index != 0) return kInvalidArgument;
        info = {};
        info.id = kFactoryList;
        copyText(info.name, 128, "Factory Programs");
        info.programCount = programCount();
        return kResultOk;
    }
    tresult getProgramName(ProgramListID list, int32_t index, String128 name) override {
        if (list != kFactoryList || index < 0 || index >= programCount()) return kInvalidArgument;
        char text[kNameCapacity + 1] = {0};
        std::memcpy(text, core.programSlot(index + 1).programName, kNameCapacity);
        copyText(name, 128, text);
        return kResultOk;
    }
    tresult getProgramInfo(ProgramListID, int32_t, const char*, String128) override { return kResultFalse; }
    tresult hasProgramPitchNames(ProgramListID, int32_t) override { return kResultFalse; }
    tresult getProgramPitchName(ProgramListID, int32_t, int16_t, String128) override { return kResultFalse; }
    UnitID getSelectedUnit() override { return kRootUnitId; }
    tresult selectUnit(UnitID id) override { return id == kRootUnitId ? kResultOk : kResultFalse; }
    tresult getUnitByBus(int32_t, int32_t, int32_t, int32_t, UnitID& unit) override {
        unit = kRootUnitId;
        return kResultOk;
    }
    tresult setUnitProgramData(int32_t, int32_t, IBStream*) override { return kNotImplemented; }

    // ---- IMidiMapping

    tresult getMidiControllerAssignment(int32_t bus, int16_t channel, int16_t controller, ParamID& id) override {
        if (bus != 0 || channel < 0 || channel >= kChannels) return kResultFalse;
        for (int32_t slot = 0; slot < kMappedCount; ++slot)
            if (kMappedControllers[slot] == controller) {
                id = midiParamId(channel, slot);
                return kResultOk;
            }
        return kResultFalse;
    }

private:
    struct BlockRender;

    RefCount refs;
    int32_t initialized = 0;
    SynthCore core{};
    Handshake handshake;
    float paramStorage[kParams] = {};
    std::atomic<uint8_t> suspended{1};
    std::atomic<bool> offline{false};
    AudioRequests requests;
    RequestClient requestClient{};
    IComponentHandler* componentHandler = nullptr;
    Vst3View* view = nullptr;   // the open editor's (UI thread), cleared when it goes
    std::atomic<uint8_t> hostChanged{0};
    QueuedEvent events[kEventBatch];
    Point points[kMaxPoints];
    std::atomic<float> reported[kParams] = {};
    std::atomic<uint8_t> reportPending{0};

    int32_t programCount() const { return core.numPrograms > 1 ? core.numPrograms - 1 : 0; }
    // The bank slot of a program parameter's value (the factory programs
    // follow the user program, slot 0).
    int32_t programOf(double x) const {
        const int32_t n = programCount();
        if (n <= 0) return 1;
        return 1 + int32_t(std::floor(double(clampUnit(float(x))) * (n - 1) + 0.5));
    }

    void shutDown() {
        if (!requestClient.serve) return;
        closeVst3View(view);   // the window draws from the engine, so it goes first
        suspended.store(1);
        detachRequestClient(&requestClient);
        requestClient.serve = nullptr;
        core.tearDown();
        core.paramValues = nullptr;
        if (componentHandler) componentHandler->release();
        componentHandler = nullptr;
        initialized = 0;
    }

    // The editor's edits, on the host's UI thread, reach the host through its
    // component handler; the core already plays them.
    void connectEditor() {
        core.editorCommand = runEditorCommand;
        core.host.context = this;
        core.host.beginEdit = [](void* c, int32_t index) {
            if (IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler) h->beginEdit(ParamID(index));
        };
        core.host.endEdit = [](void* c, int32_t index) {
            if (IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler) h->endEdit(ParamID(index));
        };
        core.host.parameterEdited = [](void* c, int32_t index, float value) {
            IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler;
            if (!h || !isSetting(ParamID(index))) return;
            // The value as the host reads it back: that of the setting played.
            const ConversionLaw& law = lawOfParam(ParamID(index));
            h->performEdit(ParamID(index), law.normalisedOf(settingOf(law, value)));
        };
        core.host.displayChanged = [](void* c) {
            if (IComponentHandler* h = static_cast<KorVst3*>(c)->componentHandler) h->restartComponent(kParamValuesChanged);
        };
        core.host.resize = [](void* c, int32_t width, int32_t height) {
            return resizeVst3View(static_cast<KorVst3*>(c)->view, width, height);
        };
    }

    static bool readAll(IBStream* stream, std::vector<uint8_t>& bytes) {
        if (!stream) return false;
        uint8_t buffer[1024];
        for (;;) {
            int32_t n = 0;
            if (stream->read(buffer, int32_t(sizeof buffer), &n) != kResultOk || n < 0) return false;
            if (n == 0) return true;
            bytes.insert(bytes.end(), buffer, buffer + n);
            if (int32_t(bytes.size()) > kMaxStreamBytes) return false;
        }
    }

    void performRequest(const AudioRequest& request, ChangeBy by) {
        if (request.kind == RequestKind::parameter) {
            if (!namesAnotherSetting(request.number, request.value)) return;
            if (core.changeParameter(request.number, request.value, by)) hostChanged.store(1);
        } else if (request.kind == RequestKind::program) {
            invalidateEditorWindow(core.changeProgram(request.number, by).editorWindow);
            keepValuesToReport();
        }
    }
    // Hosts send back the values they were given (a session reopened sets
    // every parameter to the value it saved, in the saved precision). The
    // value shown for a setting need not lead back to it exactly, so a value
    // within a hair of the one shown leaves the setting as it is.
    bool namesAnotherSetting(int32_t index, float value) {
        WriterLock writers(&handshake);
        const float shown = lawOfParam(ParamID(index)).normalisedOf(parameterSetting(core.sound, index));
        return std::fabs(value - shown) > kSameValue;
    }
    // A program changed every setting: the host hears the new values as
    // output parameter changes of the next block (a restartComponent from
    // inside a host's program change can stall a host holding its locks).
    void keepValuesToReport() {
        {
            WriterLock writers(&handshake);
            for (int32_t i = 0; i < kParams; ++i)
                if (isSetting(ParamID(i)))
                    reported[i].store(lawOfParam(ParamID(i)).normalisedOf(parameterSetting(core.sound, i)),
                                      std::memory_order_relaxed);
        }
        reportPending.store(1, std::memory_order_release);
    }
    void reportValues(IParameterChanges* out, int32_t offset) {
        if (!out || !reportPending.exchange(0, std::memory_order_acquire)) return;
        for (int32_t i = 0; i < kParams; ++i) {
            if (!isSetting(ParamID(i))) continue;
            int32_t index = 0;
            const ParamID id = ParamID(i);
            if (IParamValueQueue* queue = out->addParameterData(id, index))
                queue->addPoint(offset, reported[i].load(std::memory_order_relaxed), index);
        }
    }
    static void performRealTime(void* context, const AudioRequest& request, const uint8_t*) {
        static_cast<KorVst3*>(context)->performRequest(request, ChangeBy::host);
    }
    static void performOffline(void* context, const AudioRequest& request, const uint8_t*) {
        static_cast<KorVst3*>(context)->performRequest(request, ChangeBy::hostOnAudioThread);
    }
    // A host's value on the audio thread, between two slices: offline made
    // now, for the next slice; in real time by the worker.
    void requestFromAudioThread(const AudioRequest& request) {
        if (!offline.load(std::memory_order_relaxed)) {
            requests.push(request);
            return;
        }
        if (!requests.push(request)) {
            requests.serve(performOffline, this);
            requests.push(request);
        }
        requests.serve(performOffline, this);
    }

    int32_t gatherPoints(IParameterChanges* changes, int32_t frames);
    void takePoint(BlockRender& block, const Point& point);
};

struct KorVst3::BlockRender {
    KorVst3& k;
    float* outputs[2];
    int32_t frames;
    int32_t done = 0;
    int32_t count = 0;

    // Renders up to `frame` with the queued events, each at its frame.
    void renderUpTo(int32_t frame) {
        if (frame < done) frame = done;
        if (!outputs[0]) {
            done = frame;
            count = 0;
            return;
        }
        float* shifted[2] = {outputs[0] + done, outputs[1] + done};
        k.core.renderEvents(shifted, frame - done, k.events, count, &k.suspended);
        done = frame;
        count = 0;
    }
    void queue(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        if (count == kEventBatch) renderUpTo(k.events[count - 1].deltaFrames + done);
        k.events[count++] = {frame - done, status, data1, data2};
    }
};

// Every point of the block, ordered by offset (a queue's own order kept).
int32_t KorVst3::gatherPoints(IParameterChanges* changes, int32_t frames) {
    int32_t n = 0;
    const int32_t queues = changes ? changes->getParameterCount() : 0;
    for (int32_t q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32_t count = queue->getPointCount();
        for (int32_t i = 0; i < count && n < kMaxPoints; ++i) {
            int32_t offset = 0;
            double value = 0.0;
            if (queue->getPoint(i, offset, value) != kResultOk) continue;
            offset = offset < 0 ? 0 : offset > frames ? frames : offset;
            int32_t at = n++;
            while (at > 0 && points[at - 1].offset > offset) {
                points[at] = points[at - 1];
                --at;
            }
            points[at] = {offset, id, value};
        }
    }
    return n;
}

void KorVst3::takePoint(BlockRender& block, const Point& p) {
    if (isSetting(p.id)) {
        // The block is cut at the change: before it the old setting plays.
        block.renderUpTo(p.offset);
        requestFromAudioThread({RequestKind::parameter, int32_t(p.id), clampUnit(float(p.value))});
        return;
    }
    if (p.id == kProgramParamId) {
        if (programCount() == 0) return;
        block.renderUpTo(p.offset);
        requestFromAudioThread({RequestKind::program, programOf(p.value), 0.0f});
        return;
    }
    int32_t channel = 0;
    int16_t controller = 0;
    if (!midiTarget(p.id, channel, controller)) return;
    if (controller == kPitchBend) {
        const int32_t v = int32_t(std::floor(double(clampUnit(float(p.value))) * 16383.0 + 0.5));
        block.queue(p.offset, uint8_t(0xE0 | channel), uint8_t(v & 0x7F), uint8_t(v >> 7));
    } else {
        block.queue(p.offset, uint8_t(0xB0 | channel), uint8_t(controller), midiByteOf(p.value, 127.0));
    }
}

tresult KorVst3::process(ProcessData& data) {
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    const int32_t frames = data.numSamples > 0 ? data.numSamples : 0;
    float* left = nullptr;
    float* right = nullptr;
    if (data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels >= 2 && data.outputs[0].channelBuffers32) {
        left = data.outputs[0].channelBuffers32[0];
        right = data.outputs[0].channelBuffers32[1];
        data.outputs[0].silenceFlags = 0;
    } else if (frames > 0) {
        return kInvalidArgument;
    }
    BlockRender block{*this, {left, right}, frames};
    const int32_t pointCount = gatherPoints(data.inputParameterChanges, frames);
    const int32_t eventCount = data.inputEvents ? data.inputEvents->getEventCount() : 0;
    int32_t p = 0;
    // Events arrive ordered by offset; at one offset the controllers and
    // values come before the notes, as a host's all-notes-off before the
    // notes of a new take.
    for (int32_t i = 0; i < eventCount; ++i) {
        Event e{};
        if (data.inputEvents->getEvent(i, e) != kResultOk || e.busIndex != 0) continue;
        const int32_t frame = e.sampleOffset < 0 ? 0 : e.sampleOffset > frames ? frames : e.sampleOffset;
        while (p < pointCount && points[p].offset <= frame) takePoint(block, points[p++]);
        if (e.type == kNoteOnEvent) {
            const NoteOnEvent& n = e.noteOn;
            if (n.channel < 0 || n.channel >= kChannels || n.pitch < 0 || n.pitch > 127) continue;
            block.queue(frame, uint8_t(0x90 | n.channel), uint8_t(n.pitch), midiByteOf(n.velocity, 127.0));
        } else if (e.type == kNoteOffEvent) {
            const NoteOffEvent& n = e.noteOff;
            if (n.channel < 0 || n.channel >= kChannels || n.pitch < 0 || n.pitch > 127) continue;
            block.queue(frame, uint8_t(0x80 | n.channel), uint8_t(n.pitch), midiByteOf(n.velocity, 127.0));
        }
    }
    while (p < pointCount) takePoint(block, points[p++]);
    block.renderUpTo(frames);
    reportValues(data.outputParameterChanges, frames > 0 ? frames - 1 : 0);
    return kResultOk;
}

tresult KorVst3::getParameterInfo(int32_t index, ParameterInfo& info) {
    if (index < 0 || index >= kParameterCount) return kInvalidArgument;
    info = {};
    info.unitId = kRootUnitId;
    if (index < kParams) {
        const ParameterRow& row = parameterTable[index];
        info.id = ParamID(index);
        copyText(info.title, 128, row.fullName);
        copyText(info.shortTitle, 128, row.shortName);
        copyText(info.units, 128, row.label);
        if (row.conversion == convNone) {
            info.flags = kIsReadOnly | kIsHidden;
            return kResultOk;
        }
        int32_t first = 0, last = 0;
        if (row.choiceRange(first, last)) {
            info.stepCount = last - first;
            info.flags = kCanAutomate | kIsList;
        } else {
            info.flags = kCanAutomate;
        }
        info.defaultNormalizedValue = core.engine ? core.defaultValues[index] : 0.0;
        return kResultOk;
    }
    if (index == kParams) {
        info.id = kProgramParamId;
        copyText(info.title, 128, "Program");
        copyText(info.shortTitle, 128, "Prog");
        info.stepCount = programCount() > 1 ? programCount() - 1 : 0;
        info.flags = kCanAutomate | kIsList | kIsProgramChange;
        return kResultOk;
    }
    // The MIDI mapping's targets: neither automatable nor read-only, and
    // hidden, so hosts show no control for them.
    const int32_t n = index - kParams - 1;
    const int32_t channel = n / kMappedCount;
    const int32_t slot = n % kMappedCount;
    info.id = midiParamId(channel, slot);
    char title[48];
    if (kMappedControllers[slot] == kPitchBend)
        std::snprintf(title, sizeof title, "Pitch Bend %d", int(channel + 1));
    else
        std::snprintf(title, sizeof title, "Controller %d %d", int(kMappedControllers[slot]), int(channel + 1));
    copyText(info.title, 128, title);
    copyText(info.shortTitle, 128, title);
    info.defaultNormalizedValue = kMappedControllers[slot] == kPitchBend ? 0.5 : 0.0;
    info.flags = kIsHidden;
    return kResultOk;
}

tresult KorVst3::getParamStringByValue(ParamID id, ParamValue x, String128 text) {
    char shown[64] = {0};
    if (isSetting(id)) {
        const ConversionLaw& law = lawOfParam(id);
        char number[16] = {0};
        law.writeText(settingOf(law, clampUnit(float(x))), number);
        const char* unit = parameterTable[id].label;
        std::snprintf(shown, sizeof shown, unit[0] ? "%s %s" : "%s", number, unit);
    } else if (id == kProgramParamId) {
        if (programCount() == 0) return kInvalidArgument;
        std::memcpy(shown, core.programSlot(programOf(x)).programName, kNameCapacity);
    } else if (id < ParamID(kParams)) {
        return kResultFalse;
    } else {
        int32_t channel = 0;
        int16_t controller = 0;
        if (!midiTarget(id, channel, controller)) return kInvalidArgument;
        std::snprintf(shown, sizeof shown, "%d", int(midiByteOf(x, controller == kPitchBend ? 16383.0 : 127.0)));
    }
    copyText(text, 128, shown);
    return kResultOk;
}

tresult KorVst3::getParamValueByString(ParamID id, char16* text, ParamValue& x) {
    if (!text) return kInvalidArgument;
    char typed[128];
    copyText(typed, 128, text);
    if (isSetting(id)) {
        const std::optional<float> value = parameterTable[id].normalisedFromText(typed);
        if (!value) return kResultFalse;
        x = *value;
        return kResultOk;
    }
    if (id == kProgramParamId) {
        for (int32_t i = 0; i < programCount(); ++i) {
            char name[kNameCapacity + 1] = {0};
            std::memcpy(name, core.programSlot(i + 1).programName, kNameCapacity);
            if (std::strcmp(name, typed) == 0) {
                x = plainParamToNormalized(id, i);
                return kResultOk;
            }
        }
    }
    return kResultFalse;
}

}  // namespace

FUnknown* createKorVst3() {
    auto* instance = new (std::nothrow) KorVst3();
    return instance ? static_cast<IComponent*>(instance) : nullptr;
}
