#pragma once
// A held chord through the built module with its factory sounds, driven the
// way a host drives it: programs, parameters and sample rates change between
// blocks while the notes sound. Shared by the tests of abrupt changes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "patch_record.h"
#include "event_list.h"
#include "plugin_host.h"

class HeldChord {
public:
    static constexpr int32_t kBlock = 512;
    // Sixteen notes spread over the keyboard, one per voice.
    static constexpr uint8_t kNotes[16] = {48, 52, 55, 60, 64, 67, 72, 76, 36, 40, 43, 79, 84, 88, 91, 96};

    bool open(const PluginModule& module, float openingRate, std::string& error) {
        if (!instance.create(module, error)) return false;
        instance.openAt(openingRate, kBlock);
        instance.start();
        rate = openingRate;
        for (auto& channel : buffers) channel.assign(kBlock, 0.0f);
        return true;
    }

    void program(int32_t p) { instance.selectProgram(p); }
    void parameter(int32_t index, float value) { instance.effect->setParameter(instance.effect, index, value); }
    // A host changes the rate with processing switched off, as hosts do.
    void sampleRate(float r) {
        instance.stop();
        instance.dispatch(effSetSampleRate, 0, 0, nullptr, r);
        instance.start();
        rate = r;
    }
    void notesOn() { send(0x90, 100); }
    void notesOff() { send(0x80, 0); }

    // Peak of the left output over the next `seconds`; a sample that is no
    // number counts as infinitely loud.
    float peak(double seconds) {
        float result = 0.0f;
        float* in[2] = {buffers[0].data(), buffers[1].data()};
        float* out[2] = {buffers[2].data(), buffers[3].data()};
        for (int64_t left = int64_t(seconds * rate + 0.5); left > 0; left -= kBlock) {
            const int32_t n = int32_t(std::min<int64_t>(left, kBlock));
            instance.effect->processReplacing(instance.effect, in, out, n);
            for (int32_t i = 0; i < n; ++i)
                result = std::isfinite(out[0][i]) ? std::max(result, std::fabs(out[0][i])) : INFINITY;
        }
        return result;
    }

    std::string display(int32_t index) { return instance.text(effGetParamDisplay, index, 8); }
    PatchRecord chunk() {
        PatchRecord record{};
        void* data = nullptr;
        const VstIntPtr size = instance.dispatch(effGetChunk, 0, 0, &data);
        if (data && size >= VstIntPtr(sizeof record)) std::memcpy(&record, data, sizeof record);
        return record;
    }

    void load(PatchRecord record) {
        instance.dispatch(effSetChunk, 0, VstIntPtr(sizeof record), &record);
    }

    PluginInstance instance;
    float rate = 44100.0f;

private:
    void send(uint8_t status, uint8_t velocity) {
        EventList events;
        for (uint8_t note : kNotes) events.addMidi(0, status, note, velocity);
        instance.dispatch(effProcessEvents, 0, 0, events.list());
    }
    std::vector<float> buffers[4];
};
