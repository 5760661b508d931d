#pragma once
// The values a host hears of the plug-in as output parameter changes of a
// process call: changes it did not make and no edit told it of.
//
// Two kinds arrive. A whole sound changed off the audio thread (a program
// the module's worker made): its values are kept, one per setting, and go
// out at the last frame of the next block. A setting moved on the audio
// thread itself (a controller the engine was taught to follow): it goes out
// at its frame of the block it was moved in, and makes a kept value of the
// same setting stale. The editor's edits never come here: the component
// handler tells the host of them, and a host that took both would record
// each edit twice.
#include <atomic>
#include <cstdint>

#include "counts.h"
#include "vst3_abi.h"

static_assert(std::atomic<double>::is_always_lock_free, "the kept values are read on the audio thread");

struct OutputChanges {
    struct Point {
        int32_t offset;
        vst3::ParamID id;
        double value;
    };
    // Points of one block; a block that moves more keeps each setting's last value.
    static constexpr int32_t kCapacity = 256;

    // Any thread, never waiting.
    std::atomic<double> kept[kParams] = {};
    std::atomic<uint8_t> pending[kParams] = {};
    std::atomic<uint8_t> anyPending{0};
    // The audio thread's alone.
    Point points[kCapacity] = {};
    int32_t count = 0;

    // Setting `index` now has the normalised value `value`: the host hears
    // it at the end of the next process call.
    void keep(int32_t index, double value) {
        if (index < 0 || index >= kParams) return;
        kept[index].store(value, std::memory_order_relaxed);
        pending[index].store(1, std::memory_order_release);
        anyPending.store(1, std::memory_order_release);
    }
    // On the audio thread, inside process: setting `index` moved to `value`
    // at frame `offset` of the block (frames in the order they are played).
    void add(int32_t offset, int32_t index, double value) {
        if (index < 0 || index >= kParams) return;
        if (count == kCapacity) return keep(index, value);
        pending[index].store(0, std::memory_order_relaxed);
        points[count++] = {offset, vst3::ParamID(index), value};
    }
    // At the end of process: the block's points (none beyond `lastFrame`),
    // then the kept values at `lastFrame`, each queue in the order of its
    // offsets. Without a list of the host's the block's points are lost and
    // the kept values wait.
    void flush(vst3::IParameterChanges* out, int32_t lastFrame) {
        const int32_t n = count;
        count = 0;
        if (!out) return;
        for (int32_t i = 0; i < n; ++i) {
            const Point& p = points[i];
            addTo(out, p.id, p.offset < 0 ? 0 : p.offset > lastFrame ? lastFrame : p.offset, p.value);
        }
        if (!anyPending.exchange(0, std::memory_order_acquire)) return;
        for (int32_t i = 0; i < kParams; ++i)
            if (pending[i].exchange(0, std::memory_order_acquire))
                addTo(out, vst3::ParamID(i), lastFrame, kept[i].load(std::memory_order_relaxed));
    }

private:
    static void addTo(vst3::IParameterChanges* out, vst3::ParamID id, int32_t offset, double value) {
        int32_t index = 0;
        if (vst3::IParamValueQueue* queue = out->addParameterData(id, index)) queue->addPoint(offset, value, index);
    }
};
