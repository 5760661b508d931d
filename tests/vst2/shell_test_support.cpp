/*
 * Drives a plug-in instance through its AEffect entries, so tests take the path a host takes.
 * makeInstance attaches the recorder and resumes the instance; a MidiBatch is then sent before
 * StereoBuffer renders the block it belongs to. The call log, its switch and the display counter
 * are shared by every instance in the process.
 */
#include "shell_test_support.h"

namespace {
std::vector<EngineCall> calls;
bool recording = false;
}  // namespace

std::vector<EngineCall>& engineCalls() { return calls; }
void recordEngineCalls(bool on) {
    // Either switch empties the log, so read engineCalls() before turning recording off.
    recording = on;
    calls.clear();
}

namespace {
const EngineCallWatch kRecorder = {
    nullptr,
    [](void*, int32_t s, int32_t d1, int32_t d2) {
        if (recording) calls.push_back({EngineCall::note, s, d1, d2});
    },
    [](void*, int32_t n) {
        if (recording) calls.push_back({EngineCall::render, n, 0, 0});
    },
};
}  // namespace

std::atomic<int>& hostDisplayUpdates() {
    // Host threads and the editor's may tell the host at the same time.
    static std::atomic<int> updates{0};
    return updates;
}

VstIntPtr testHostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    if (opcode == audioMasterUpdateDisplay) ++hostDisplayUpdates();
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// The caller owns the instance and deletes it.
korVst* makeInstance() {
    auto* fx = new korVst(testHostCallback);
    fx->synthCore().engineWatch = &kRecorder;
    fx->getAeffect()->dispatcher(fx->getAeffect(), effMainsChanged, 0, 1, nullptr, 0.0f);
    return fx;
}

void MidiBatch::add(int32_t offset, uint8_t status, uint8_t d1, uint8_t d2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = offset;
    e.midiData[0] = char(status);
    e.midiData[1] = char(d1);
    e.midiData[2] = char(d2);
    midi.push_back(e);
}

void MidiBatch::send(korVst* fx) {
    // Room for the struct plus one pointer per event; an empty batch still sends a list, with
    // numEvents 0.
    std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = int32_t(midi.size());
    auto** slots = reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events));
    for (size_t i = 0; i < midi.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    fx->getAeffect()->dispatcher(fx->getAeffect(), effProcessEvents, 0, 0, list, 0.0f);
    // The list points into midi, so clearing must wait until the dispatcher has returned.
    midi.clear();
}

// frames may be at most the constructor's count, as the vectors are not resized here.
void StereoBuffer::render(korVst* fx, int32_t frames) {
    float* outs[2] = {left.data(), right.data()};
    fx->getAeffect()->processReplacing(fx->getAeffect(), nullptr, outs, frames);
}
