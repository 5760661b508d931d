// The plug-in object's component and audio processor sides.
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
// their offsets. System-exclusive messages (the tuning messages) arrive as
// data events and are played at their offsets among the notes.
#include <cmath>
#include <cstring>
#include <new>

#include "editor_window.h"
#include "kor_vst3_instance.h"
#include "parameter_table.h"
#include "vst3_parameters.h"
#include "vst3_view.h"

using namespace vst3;

namespace korvst3 {

namespace {

constexpr int32_t kMaxStateBytes = 1 << 20;
// What one block takes of a host's lists at most; a count beyond is not believed.
constexpr int32_t kMaxEventsTaken = 1 << 16;
constexpr int32_t kMaxQueuesTaken = 1 << 12;
// Values closer than this to the one shown are the host's echo of it.
constexpr float kSameValue = 1e-6f;

}  // namespace

tresult KorVst3::queryInterface(const TUID iid, void** object) {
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

tresult KorVst3::initialize(FUnknown*) {
    if (initialized++ > 0) return kResultOk;
    core.prepareForSetUp(vst3ModulePath(), &handshake);
    core.setUp();
    if (core.numOutputs > 2) core.numOutputs = 2;
    for (float& v : paramStorage) v = 0.0f;
    core.paramValues = paramStorage;
    core.readBackValues();
    requestClient.context = this;
    requestClient.requests = &requests;
    core.learnedRequests = &requests;
    requestClient.serve = [](void* context) {
        auto* instance = static_cast<KorVst3*>(context);
        return instance->requests.serve(performRealTime, instance);
    };
    attachRequestClient(&requestClient);
    connectEditor();
    return core.engine ? kResultOk : kOutOfMemory;
}

tresult KorVst3::terminate() {
    if (initialized == 0) return kResultFalse;
    if (--initialized == 0) shutDown();
    return kResultOk;
}

void KorVst3::shutDown() {
    if (!requestClient.serve) return;
    closeVst3View(view);   // the window draws from the engine, so it goes first
    suspended.store(1);
    detachRequestClient(&requestClient);
    requestClient.serve = nullptr;
    core.tearDown();
    core.paramValues = nullptr;
    releaseHandler();
    initialized = 0;
}

// ---- IComponent

tresult KorVst3::getControllerClassId(TUID classId) {
    // The controller is this object: no class of its own.
    if (classId) std::memset(classId, 0, 16);
    return kResultFalse;
}

int32_t KorVst3::getBusCount(int32_t type, int32_t direction) {
    return (type == kAudio && direction == kOutput) || (type == kEvent && direction == kInput) ? 1 : 0;
}

tresult KorVst3::getBusInfo(int32_t type, int32_t direction, int32_t index, BusInfo& info) {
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

tresult KorVst3::activateBus(int32_t type, int32_t direction, int32_t index, TBool) {
    return index == 0 && getBusCount(type, direction) == 1 ? kResultOk : kInvalidArgument;
}

tresult KorVst3::setActive(TBool state) {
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
tresult KorVst3::setState(IBStream* stream) {
    std::vector<uint8_t> bytes;
    if (!readAll(stream, bytes)) return kResultFalse;
    const SoundChange change = core.changeState(bytes.data(), int32_t(bytes.size()), ChangeBy::host);
    invalidateEditorWindow(change.editorWindow);
    return change.used ? kResultOk : kResultFalse;
}

tresult KorVst3::getState(IBStream* stream) {
    if (!stream || !core.engine) return kInvalidArgument;
    // The writers' copy: the stored settings, never a modulated one; the
    // instance's extras after the record when any are set.
    std::vector<uint8_t> state(static_cast<size_t>(kMaxHostStateBytes));
    const int32_t size = core.writeState(state.data());
    uint8_t* bytes = state.data();
    int32_t written = 0;
    while (written < size) {
        int32_t n = 0;
        const int32_t asked = size - written;
        if (stream->write(bytes + written, asked, &n) != kResultOk || n <= 0 || n > asked) return kResultFalse;
        written += n;
    }
    return kResultOk;
}

bool KorVst3::readAll(IBStream* stream, std::vector<uint8_t>& bytes) {
    if (!stream) return false;
    uint8_t buffer[1024];
    for (;;) {
        int32_t n = 0;
        // A stream that claims more than it was asked for is broken, not generous.
        if (stream->read(buffer, int32_t(sizeof buffer), &n) != kResultOk || n < 0 || n > int32_t(sizeof buffer))
            return false;
        if (n == 0) return true;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (int32_t(bytes.size()) > kMaxStateBytes) return false;
    }
}

// ---- IAudioProcessor

tresult KorVst3::setBusArrangements(SpeakerArrangement*, int32_t numIns, SpeakerArrangement* outputs,
                                    int32_t numOuts) {
    return numIns == 0 && numOuts == 1 && outputs && outputs[0] == kSpeakerStereo ? kResultOk : kResultFalse;
}

tresult KorVst3::getBusArrangement(int32_t direction, int32_t index, SpeakerArrangement& arrangement) {
    if (direction != kOutput || index != 0) return kInvalidArgument;
    arrangement = kSpeakerStereo;
    return kResultOk;
}

// The engine renders single precision, which is part of its sound.
tresult KorVst3::canProcessSampleSize(int32_t size) { return size == kSample32 ? kResultOk : kResultFalse; }

// A rate the tables cannot be built for is refused, as the other shells refuse it.
tresult KorVst3::setupProcessing(ProcessSetup& setup) {
    if (!core.engine) return kNotInitialized;
    if (setup.symbolicSampleSize != kSample32) return kResultFalse;
    if (!SynthCore::acceptsSampleRate(setup.sampleRate) || !core.switchSampleRate(float(setup.sampleRate)))
        return kResultFalse;
    offline.store(setup.processMode == kOffline);
    return kResultOk;
}

tresult KorVst3::setProcessing(TBool state) {
    suspended.store(state ? 0 : 1);
    return kResultOk;
}

// The release of the longest envelope and the chorus are over within
// seconds of a note's end.
uint32_t KorVst3::getTailSamples() { return uint32_t(core.sampleRate * 10.0f); }

void KorVst3::performRequest(const AudioRequest& request, ChangeBy by) {
    if (request.kind == RequestKind::parameter) {
        if (!namesAnotherSetting(request.number, request.value)) return;
        if (core.changeParameter(request.number, request.value, by, request.follows)) hostChanged.store(1);
    } else if (request.kind == RequestKind::program) {
        invalidateEditorWindow(core.changeProgram(request.number, by).editorWindow);
        keepValuesToReport();
    }
}

// Hosts send back the values they were given (a session reopened sets
// every parameter to the value it saved, in the saved precision). The
// value shown for a setting need not lead back to it exactly, so a value
// within a hair of the one shown leaves the setting as it is.
bool KorVst3::namesAnotherSetting(int32_t index, float value) {
    WriterLock writers(&handshake);
    const float shown = lawOfParam(ParamID(index)).normalisedOf(parameterSetting(core.sound, index));
    return std::fabs(value - shown) > kSameValue;
}

// A program changed every setting: the host hears the new values as
// output parameter changes of the next block (a restartComponent from
// inside a host's program change can stall a host holding its locks).
void KorVst3::keepValuesToReport() {
    WriterLock writers(&handshake);
    for (int32_t i = 0; i < kParams; ++i)
        if (isSetting(ParamID(i)))
            outputChanges.keep(i, lawOfParam(ParamID(i)).normalisedOf(parameterSetting(core.sound, i)));
}

void KorVst3::performRealTime(void* context, const AudioRequest& request, const uint8_t*) {
    static_cast<KorVst3*>(context)->performRequest(request, ChangeBy::host);
}

void KorVst3::performOffline(void* context, const AudioRequest& request, const uint8_t*) {
    static_cast<KorVst3*>(context)->performRequest(request, ChangeBy::hostOnAudioThread);
}

// A host's value on the audio thread, between two slices: offline made
// now, for the next slice; in real time by the worker.
void KorVst3::requestFromAudioThread(const AudioRequest& request) {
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

// Every point of the block, ordered by offset (a queue's own order kept).
int32_t KorVst3::gatherPoints(IParameterChanges* changes, int32_t frames) {
    int32_t n = 0;
    int32_t queues = changes ? changes->getParameterCount() : 0;
    if (queues > kMaxQueuesTaken) queues = kMaxQueuesTaken;
    for (int32_t q = 0; q < queues && n < kMaxPoints; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32_t count = queue->getPointCount();
        for (int32_t i = 0; i < count && i < kMaxPoints && n < kMaxPoints; ++i) {
            int32_t offset = 0;
            double value = 0.0;
            // A value that names no number is no change; one beyond the range is its end.
            if (queue->getPoint(i, offset, value) != kResultOk || std::isnan(value)) continue;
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
        core.learning.hostSent(int32_t(p.id));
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
    if (!core.engine) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    const int32_t frames = data.numSamples > 0 ? data.numSamples : 0;
    float* left = nullptr;
    float* right = nullptr;
    if (data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels >= 2 && data.outputs[0].channelBuffers32) {
        left = data.outputs[0].channelBuffers32[0];
        right = data.outputs[0].channelBuffers32[1];
    }
    // Frames to render need both channels; a block of none (a host's flush
    // of values) needs neither. The buffers are as long as numSamples says,
    // also beyond the set-up's maximum: the core renders any length in
    // slices of its own.
    float nothing[1] = {0.0f};
    if (!left || !right) {
        if (frames > 0) return kInvalidArgument;
        left = right = nothing;   // its events and values still take effect
    } else {
        data.outputs[0].silenceFlags = 0;
    }
    BlockRender block{core, events, kEventBatch, &suspended, {left, right}, frames};
    const int32_t pointCount = gatherPoints(data.inputParameterChanges, frames);
    int32_t eventCount = data.inputEvents ? data.inputEvents->getEventCount() : 0;
    if (eventCount > kMaxEventsTaken) eventCount = kMaxEventsTaken;
    int32_t p = 0;
    // Events arrive ordered by offset; at one offset the controllers and
    // values come before the notes, as a host's all-notes-off before the
    // notes of a new take. One out of order plays at the frame already
    // reached, as the core plays an event behind its current frame.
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
        } else if (e.type == kDataEvent) {
            // The host's bytes live only until process returns: the core
            // keeps a copy for the block, within its fixed storage.
            const DataEvent& d = e.data;
            QueuedEvent kept;
            if (d.type == kMidiSysEx && d.size <= uint32_t(INT32_MAX) &&
                core.sysex.keep(frame, d.bytes, int32_t(d.size), kept))
                block.queue(frame, kept.status, kept.data1, kept.data2);
        }
    }
    while (p < pointCount) takePoint(block, points[p++]);
    block.renderUpTo(frames);
    core.sysex.clear();
    // Learned controllers moved settings in this block: the host hears of
    // each as a change from the audio thread, at the block's last frame.
    const int32_t last = frames > 0 ? frames - 1 : 0;
    core.learning.reportOwed([this, last](int32_t i, float value) { reportFromAudioThread(last, i, value); });
    outputChanges.flush(data.outputParameterChanges, last);
    return kResultOk;
}

}  // namespace korvst3

FUnknown* createKorVst3() {
    auto* instance = new (std::nothrow) korvst3::KorVst3();
    return instance ? static_cast<IComponent*>(instance) : nullptr;
}
