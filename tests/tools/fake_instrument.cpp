// A tiny VST 2.4 instrument for testing the host. It makes no sound; its
// outputs describe what it was told:
//   output 0: at the frame where a MIDI event falls, (status << 16) | (data1 << 8) | data2;
//             0 elsewhere (the last event wins when several share a frame);
//   output 1: the current program number at every frame.
// It also keeps a log of the requests it received, which the tests read
// through fakeCallLog. Its program names are longer than hosts allow and it
// does not answer effGetProgramNameIndexed, so hosts must fall back and cut.
#include <cstdio>
#include <cstring>
#include <vector>
#include "vst2_abi.h"

namespace {

constexpr int32_t kProcessMark = -1;     // processReplacing, in the call log
constexpr int32_t kBadOffsetMark = -2;   // an event offset outside its block

struct PendingEvent {
    int32_t offset;
    float code;
};

struct FakeState {
    AEffect effect;
    int32_t program = 0;
    float params[2] = {0.5f, 0.5f};
    std::vector<PendingEvent> pending;
};

std::vector<int32_t> callLog;

FakeState* stateOf(AEffect* e) { return static_cast<FakeState*>(e->object); }

VstIntPtr dispatcher(AEffect* e, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float) {
    FakeState* s = stateOf(e);
    callLog.push_back(opcode);
    switch (opcode) {
        case effClose: delete s; return 0;
        case effSetProgram: s->program = int32_t(value); return 0;
        case effGetProgram: return s->program;
        case effGetProgramName:
            std::snprintf(static_cast<char*>(ptr), 64, "program %d with a name far too long", s->program);
            return 0;
        case effGetParamName: std::strcpy(static_cast<char*>(ptr), index == 0 ? "Alpha" : "Beta"); return 0;
        case effGetParamLabel: std::strcpy(static_cast<char*>(ptr), "%"); return 0;
        case effGetParamDisplay:
            std::snprintf(static_cast<char*>(ptr), 8, "%d", int(s->params[index & 1] * 100));
            return 0;
        case effGetEffectName: std::strcpy(static_cast<char*>(ptr), "Fake"); return 1;
        case effGetVendorString: std::strcpy(static_cast<char*>(ptr), "Tests"); return 1;
        case effGetProductString: std::strcpy(static_cast<char*>(ptr), "Fake Instrument"); return 1;
        case effGetVendorVersion: return 7;
        case effGetPlugCategory: return kPlugCategSynth;
        case effGetVstVersion: return kVstVersion;
        case effCanDo: return std::strcmp(static_cast<const char*>(ptr), "receiveVstEvents") == 0 ? 1 : -1;
        case effProcessEvents: {
            const VstEvents* events = static_cast<const VstEvents*>(ptr);
            for (int32_t i = 0; i < events->numEvents; ++i) {
                const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
                if (m->type != kVstMidiType) continue;
                int code = (uint8_t(m->midiData[0]) << 16) | (uint8_t(m->midiData[1]) << 8) | uint8_t(m->midiData[2]);
                s->pending.push_back({m->deltaFrames, float(code)});
            }
            return 1;
        }
        default: return 0;
    }
}

void processReplacing(AEffect* e, float**, float** outputs, int32_t frames) {
    FakeState* s = stateOf(e);
    callLog.push_back(kProcessMark);
    for (int32_t i = 0; i < frames; ++i) {
        outputs[0][i] = 0.0f;
        outputs[1][i] = float(s->program);
    }
    for (const PendingEvent& p : s->pending) {
        if (p.offset < 0 || p.offset >= frames)
            callLog.push_back(kBadOffsetMark);
        else
            outputs[0][p.offset] = p.code;
    }
    s->pending.clear();
}

void process(AEffect*, float**, float**, int32_t) {}

void setParameter(AEffect* e, int32_t index, float value) {
    if (index >= 0 && index < 2) stateOf(e)->params[index] = value;
}

float getParameter(AEffect* e, int32_t index) {
    return index >= 0 && index < 2 ? stateOf(e)->params[index] : 0.0f;
}

}  // namespace

VST_EXPORT const int32_t* fakeCallLog(int32_t* count) {
    *count = int32_t(callLog.size());
    return callLog.data();
}

VST_EXPORT AEffect* VSTPluginMain(AudioMasterCallback host) {
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    callLog.clear();
    FakeState* s = new FakeState();
    AEffect& e = s->effect;
    std::memset(&e, 0, sizeof e);
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = process;
    e.processReplacing = processReplacing;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = 8;
    e.numParams = 2;
    e.numInputs = 0;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsIsSynth;
    e.ioRatio = 1.0f;
    e.object = s;
    e.uniqueID = fourCharCode('F', 'a', 'k', 'e');
    e.version = 1;
    return &e;
}
