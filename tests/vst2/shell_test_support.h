#pragma once
// Helpers for driving a plug-in instance as a host would, and for seeing what
// the shell hands to the engine.
#include <atomic>
#include <cstdint>
#include <ostream>
#include <vector>

#include "kor_vst.h"

struct EngineCall {
    enum Kind { render, note } kind;
    int32_t a, b, c;   // render: frames; note: status, data1, data2
    bool operator==(const EngineCall& o) const {
        return kind == o.kind && a == o.a && b == o.b && c == o.c;
    }
};

inline void PrintTo(const EngineCall& c, std::ostream* os) {
    if (c.kind == EngineCall::render) *os << "render(" << c.a << ")";
    else *os << "note(0x" << std::hex << c.a << std::dec << ", " << c.b << ", " << c.c << ")";
}

// Every renderBlock and noteEvent the engine of an instance made by
// makeInstance receives, in order.
std::vector<EngineCall>& engineCalls();
// While false, calls are passed on without being recorded.
void recordEngineCalls(bool on);

VstIntPtr testHostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float);
// How often an instance asked testHostCallback to read its display again.
std::atomic<int>& hostDisplayUpdates();

// A resumed instance made the way the entry point makes one.
korVst* makeInstance();

// Delivers MIDI events for the next block through the dispatcher.
struct MidiBatch {
    std::vector<VstMidiEvent> midi;
    void add(int32_t offset, uint8_t status, uint8_t d1, uint8_t d2);
    void send(korVst* fx);
};

// Renders frames into a stereo buffer through the processReplacing entry.
struct StereoBuffer {
    std::vector<float> left, right;
    explicit StereoBuffer(int32_t frames, float fill = 0.0f) : left(size_t(frames), fill), right(size_t(frames), fill) {}
    void render(korVst* fx, int32_t frames);
};
