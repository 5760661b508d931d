#include "kor_vst.h"

#include <cmath>
#include <cstring>

#include "editor_link.h"
#include "host_text.h"

namespace {

// The editor's edits, passed on to the host so that it can record them as
// automation, move its own controls and keep its undo and "modified" state.
// The editor reports on its own thread, after the change is in the core and
// with no lock held; the audio path reports nothing.
VstIntPtr tellHost(void* context, int32_t opcode, int32_t index, float value) {
    auto* self = static_cast<korVst*>(context);
    AudioMasterCallback master = self ? self->getAudioMaster() : nullptr;
    return master ? master(self->getAeffect(), opcode, index, 0, nullptr, value) : 0;
}
void beginEditForHost(void* context, int32_t index) { tellHost(context, audioMasterBeginEdit, index, 0.0f); }
void parameterEditedForHost(void* context, int32_t index, float value) {
    tellHost(context, audioMasterAutomate, index, value);
}
void endEditForHost(void* context, int32_t index) { tellHost(context, audioMasterEndEdit, index, 0.0f); }
// The host reads the parameters, the program names and the current program
// again, and counts its project as modified.
void displayChangedForHost(void* context) { tellHost(context, audioMasterUpdateDisplay, 0, 0.0f); }

}  // namespace

void korVst::updateHostDisplay() { displayChangedForHost(this); }

korVst::korVst(AudioMasterCallback master) : AudioEffectX(master, 1, kParams) {
    sampleRate = 44100.0f;
    blockSize = 1024;

    eventQueue.create(EventQueue::kCapacity);
    displayCacheIndex = -1;
    displayCacheValue = 0.0f;
    displayText[0] = 0;
    constructed = 0;
    suspended.store(1);

    core.prepareForSetUp(modulePathOfThisModule(), &handshake);

    core.setUp();
    core.editorCommand = editorCommandHandler();
    core.host.context = this;
    core.host.beginEdit = beginEditForHost;
    core.host.parameterEdited = parameterEditedForHost;
    core.host.endEdit = endEditForHost;
    core.host.displayChanged = displayChangedForHost;
    core.learnedRequests = &requests;

    if (core.numInputs > kMaxBuses) core.numInputs = kMaxBuses;
    if (core.numOutputs > kMaxBuses) core.numOutputs = kMaxBuses;

    setNumInputs(core.numInputs);
    setNumOutputs(core.numOutputs);
    isSynth(core.isSynth != 0);
    programsAreChunks(core.programsAreChunks != 0);
    canProcessReplacing(true);
    setUniqueID(core.uniqueID);
    numPrograms = core.numPrograms;
    numParams = core.numParams;
    cEffect.numPrograms = core.numPrograms;
    cEffect.numParams = core.numParams;

    // The parameter values live in the instance itself, so nothing here can
    // fail to be allocated.
    for (float& v : paramStorage) v = 0.0f;
    core.paramValues = paramStorage;

    if (core.flags & kFlagHasEditor) setEditor(createEditor(this));

    requestClient.context = this;
    requestClient.requests = &requests;
    requestClient.serve = [](void* context) {
        auto* self = static_cast<korVst*>(context);
        const bool served = self->requests.serve(performRealTime, self);
        if (self->editorIdles.load(std::memory_order_acquire) == 0) self->reportLearnedEdits();
        return served;
    };
    attachRequestClient(&requestClient);

    constructed = 1;
    suspended.store(1);
}

korVst::~korVst() {
    suspended.store(1);
    detachRequestClient(&requestClient);
    // The editor window draws from the engine, so it goes before the engine.
    if (editor && editor->isOpen()) editor->close();
    core.tearDown();
    eventQueue.release();
    core.paramValues = nullptr;
}

bool korVst::getEffectName(char* name) {
    // Hosts give 32 bytes: 31 characters and the NUL.
    copyHostText(name, nameEntry(core, 0), kVstMaxEffectNameLen - 1);
    return true;
}

bool korVst::getVendorString(char* text) {
    copyHostText(text, nameEntry(core, 1), core.vendorLength < kVstMaxVendorStrLen ? core.vendorLength : kVstMaxVendorStrLen - 1);
    return true;
}

bool korVst::getProductString(char* text) {
    copyHostText(text, nameEntry(core, 2), core.productLength < kVstMaxProductStrLen ? core.productLength : kVstMaxProductStrLen - 1);
    return true;
}

int32_t korVst::getVendorVersion() { return core.version; }

int32_t korVst::canDo(const char* text) {
    if (!text) return -1;
    if (std::strcmp(text, "receiveVstEvents") == 0) return (core.flags & kFlagReceivesEvents) ? 1 : -1;
    if (std::strcmp(text, "receiveVstMidiEvent") == 0) return (core.flags & kFlagReceivesMidi) ? 1 : -1;
    return -1;
}

void korVst::setSampleRate(float rate) {
    // Rates the tables cannot be built for are refused, and the previous
    // rate stays in force everywhere. Hosts should only change the rate while
    // suspended; the core holds rendering off for one that does not.
    if (core.switchSampleRate(rate)) sampleRate = rate;
}

void korVst::suspend() {
    suspended.store(1);
    core.stopProcessing();
    requestClient.processing.store(0);
}

void korVst::resume() {
    core.resumeProcessing();
    suspended.store(0);
    requestClient.processing.store(1);
    wakeRequestWorker();
}

// Hosts call the parameter, program and chunk requests from their audio
// thread too (automation, mostly): the process level tells that thread,
// real time or offline, from the others. A host that does not answer and
// calls from the thread of its last render call is served as offline (at
// once, as single-threaded renderers expect); from any other thread as a
// host thread.
korVst::Caller korVst::callerOfChange() {
    AudioMasterCallback master = getAudioMaster();
    const VstIntPtr level = master ? master(getAeffect(), audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f) : 0;
    if (level == kVstProcessLevelOffline) return Caller::audioOffline;
    if (level == kVstProcessLevelRealtime) return Caller::audioRealTime;
    if (level == kVstProcessLevelUnknown && core.onAudioThread()) return Caller::audioOffline;
    return Caller::hostThread;
}

void korVst::requestFromAudioThread(const AudioRequest& request, bool offline, const void* bytes, int32_t size) {
    if (!offline) {
        requests.push(request, bytes, size);
        return;
    }
    // Offline a writer may wait, and the export stays what it always was:
    // the change is made now, on this thread, for the next slice.
    if (!requests.push(request, bytes, size)) {
        requests.serve(performOffline, this);
        requests.push(request, bytes, size);
    }
    requests.serve(performOffline, this);
}

void korVst::performRequest(const AudioRequest& request, const uint8_t* bytes, ChangeBy by) {
    switch (request.kind) {
    case RequestKind::parameter: core.changeParameter(request.number, request.value, by, request.follows); break;
    case RequestKind::program: invalidateEditorWindow(core.changeProgram(request.number, by).editorWindow); break;
    case RequestKind::chunk:
        invalidateEditorWindow(core.changeSound(bytes, request.number, by).editorWindow);
        break;
    default: break;
    }
}

void korVst::reportLearnedEdits() {
    core.learning.reportOwed([this](int32_t index, float value) { tellHost(this, audioMasterAutomate, index, value); });
}

void korVst::performRealTime(void* context, const AudioRequest& request, const uint8_t* bytes) {
    static_cast<korVst*>(context)->performRequest(request, bytes, ChangeBy::host);
}

void korVst::performOffline(void* context, const AudioRequest& request, const uint8_t* bytes) {
    static_cast<korVst*>(context)->performRequest(request, bytes, ChangeBy::hostOnAudioThread);
}
