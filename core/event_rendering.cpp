// The audio path every plug-in shell shares: a block rendered in slices that
// end exactly at its events' frames, each event applied between two slices,
// the changes handed over applied before each. Nothing here waits, locks,
// allocates or calls the system.
#include <cstring>
#include <thread>

#include "synth_core.h"

namespace {

constexpr float kInverse127 = 0.007874016f;
constexpr float kInverse8192 = 0.00012207031f;

}  // namespace

// The caller must hold the engine, as renderEvents does through beginRender. Changes handed over
// earlier go in first, so the event meets the sound they make.
void SynthCore::engineNoteEvent(int32_t status, int32_t data1, int32_t data2) {
    applyWaitingCommands(true);
    noteEvent(status, data1, data2);
}

// One attempt, no waiting: false when the engine is already claimed, even by this thread. Code
// running inside a render therefore uses automateClaimed, since automateParameter would fail to
// claim it again. With a handOver, each true must be matched by endRender.
bool SynthCore::beginRender() {
    if (!handOver) return true;
    uint8_t expected = engineFree;
    if (!handOver->owner.compare_exchange_strong(expected, engineAudio, std::memory_order_acquire)) return false;
    handOver->audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void SynthCore::endRender() {
    if (!handOver) return;
    handOver->owner.store(engineFree, std::memory_order_release);
    handOver->renderCalls.fetch_add(1, std::memory_order_release);
}

// A block a writer's engine claim made silent drops its notes, but not its
// releases: a note held before it must still end. The channels' bookkeeping
// is the audio thread's and goes on as usual.
void SynthCore::oweReleases(const QueuedEvent* events, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const QueuedEvent& event = events[i];
        const int32_t kind = event.status & 0xF0;
        if (event.status < 0x80 || kind == 0xF0) continue;
        ChannelState& cs = channels[event.status & 0x0F];
        const int32_t d1 = event.data1 & 0x7F;
        const int32_t d2 = event.data2 & 0x7F;
        if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
            cs.noteVelocity[d1] = 0;
            // Stored one up, so 0 can mean nothing owed: release velocity 0 is kept as 1, 127 as
            // 128, and payOwedReleases takes the one off again. The slot is per note, so a later
            // release of the same note on another channel replaces it.
            handOver->releaseOwed[d1] = uint8_t(1 + (kind == 0x80 ? d2 : 0));
            handOver->releasesOwed = 1;
        } else if (kind == 0xB0 && (d1 == 120 || d1 == 123)) {
            for (int32_t note = 0; note < 128; ++note) {
                if (cs.noteVelocity[note] == 0) continue;
                cs.noteVelocity[note] = 0;
                handOver->releaseOwed[note] = 1;
                handOver->releasesOwed = 1;
            }
        }
    }
}

// Must run before the block's own events: a release owed from a silent block could otherwise end a
// note of the same pitch started in this one. Needs handOver and the engine claimed.
void SynthCore::payOwedReleases() {
    handOver->releasesOwed = 0;
    for (int32_t note = 0; note < 128; ++note) {
        if (handOver->releaseOwed[note] == 0) continue;
        engineNoteEvent(0x80, note, handOver->releaseOwed[note] - 1);
        handOver->releaseOwed[note] = 0;
    }
}

void SynthCore::handleMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    if (status < 0x80) return;
    const int32_t kind = status & 0xF0;
    if (kind == 0xF0) return;
    ChannelState& cs = channels[status & 0x0F];
    // The note tables hold 128 entries; data bytes are 7-bit by definition.
    const int32_t d1 = data1 & 0x7F;
    const int32_t d2 = data2 & 0x7F;

    switch (kind) {
    case 0x80:
        cs.noteVelocity[d1] = 0;
        engineNoteEvent(0x80, d1, d2);
        break;
    case 0x90:
        cs.noteVelocity[d1] = uint8_t(d2);
        engineNoteEvent(0x90, d1, d2);
        break;
    case 0xB0: {
        // A learned controller moves its control in place of whatever it
        // does by design (the modulation wheel, the engine's controllers).
        float learnedValue = 0.0f;
        const uint8_t learned =
            learnedRequests ? learning.receive(d1, d2, learnedValue) : ControllerLearning::none;
        if (learned != ControllerLearning::none) {
            moveLearnedParameter(learned, learnedValue);
            break;
        }
        switch (d1) {
        case 1: cs.modWheel = float(d2) * kInverse127; break;
        case 7: cs.volume = float(d2) * kInverse127; break;
        case 10: {
            // 63 is the centre, 0.5 on both sides, and the two add up to 1. At 0, l is about
            // -0.496, giving 0.996 left and 0.004 right.
            const float l = float(d2 - 63) * kInverse127;
            cs.panLeft = 0.5f - l;
            cs.panRight = 0.5f + l;
            break;
        }
        case 11: cs.expression = float(d2) * kInverse127; break;
        case 120:
        case 123:
            for (int32_t note = 0; note < 128; ++note) {
                if (cs.noteVelocity[note] == 0) continue;
                cs.noteVelocity[note] = 0;
                engineNoteEvent(0x80, note, 0);
            }
            break;
        default: break;
        }
        // Controllers handled above reach the engine too, 120 and 123 after the releases of this
        // channel's held notes.
        engineNoteEvent(0xB0, d1, d2);
        break;
    }
    case 0xE0: {
        // The factor runs in straight lines from 1 at the centre, 8192, towards bendRange at the
        // top and down to its inverse at 0. With a range of 2, 12288 gives 1.5 and 4096 gives
        // 0.75.
        const int32_t v = (d2 << 7) | d1;
        const float range = cs.bendRange;
        if (v > 8192) {
            cs.bendFactor = 1.0f + float(v - 8192) * kInverse8192 * (range - 1.0f);
        } else if (v == 8192) {
            cs.bendFactor = 1.0f;
        } else {
            // A range of 0 has no inverse; lo is then 1 and bending down leaves the factor at 1.
            const float lo = range == 0.0f ? 1.0f : 1.0f / range;
            cs.bendFactor = lo + (1.0f - lo) * float(v) * kInverse8192;
        }
        engineNoteEvent(0xE0, v, d2);
        break;
    }
    default:   // 0xA0, 0xC0, 0xD0: the pool ignores them
        engineNoteEvent(kind, d1, d2);
        break;
    }
}

void SynthCore::renderEvents(float* const* outputs, int32_t sampleFrames, const QueuedEvent* events,
                             int32_t count, const std::atomic<uint8_t>* suspended) {
    const int32_t outputCount = numOutputs < kMaxBuses ? numOutputs : kMaxBuses;
    if (handOver) handOver->lastBlockFrames.store(sampleFrames, std::memory_order_relaxed);
    if (!beginRender()) {
        for (int32_t k = 0; k < outputCount; ++k) std::memset(outputs[k], 0, sizeof(float) * size_t(sampleFrames));
        oweReleases(events, count);
        return;
    }
    if (handOver && handOver->releasesOwed) payOwedReleases();
    if (modulation.waiting) applyWaitingModulation();
    renderClaimed(outputs, sampleFrames, events, count, suspended);
    endRender();
}

void SynthCore::renderClaimed(float* const* outputs, int32_t sampleFrames, const QueuedEvent* events,
                              int32_t count, const std::atomic<uint8_t>* suspended) {
    const auto isSuspended = [suspended] { return suspended && suspended->load() != 0; };
    const int32_t outputCount = numOutputs < kMaxBuses ? numOutputs : kMaxBuses;
    float* slice[kMaxBuses];
    int32_t pos = 0;
    int32_t next = 0;
    for (;;) {
        if (isSuspended()) {
            // Frames a suspension leaves unrendered are silence, not whatever
            // the host's buffers held.
            for (int32_t k = 0; k < outputCount; ++k)
                std::memset(outputs[k] + pos, 0, sizeof(float) * size_t(sampleFrames - pos));
            return;
        }
        int32_t boundary = sampleFrames;
        // Events must come in frame order. With 256 frames and events at 100 and 300, the slices
        // end at 100 and 256, and the second event is applied after the last. Events sharing a
        // frame find pos already at the boundary and are applied in turn with nothing rendered
        // between.
        if (next < count && events[next].deltaFrames < boundary) boundary = events[next].deltaFrames;
        while (pos < boundary) {
            if (isSuspended()) break;
            // No slice exceeds blockSize: at 1024, 2500 frames go as 1024, 1024 and 452.
            const int32_t d = boundary - pos < blockSize ? boundary - pos : blockSize;
            for (int32_t k = 0; k < outputCount; ++k) slice[k] = outputs[k] + pos;
            applyWaitingCommands(true);
            renderBlock(slice, d);
            pos += d;
        }
        // Goes back to the silence at the top. Should the suspension have ended by then, rendering
        // resumes at pos with the event at next still to be applied.
        if (isSuspended()) continue;
        if (next >= count) return;
        const QueuedEvent& event = events[next];
        if (event.status == 0xF0) {
            // For a 0xF0 event the data bytes hold the index of a message kept in sysex, low seven
            // bits first: 2 and 1 mean 2 + 128 = 130. An index at or past the count is ignored.
            const int32_t kept = event.data1 | (event.data2 << 7);
            if (kept < sysex.count) {
                applyWaitingCommands(true);
                handleSystemExclusive(sysex.bytes + sysex.offset[kept], sysex.length[kept]);
            }
        } else {
            handleMidiMessage(event.status, event.data1, event.data2);
        }
        ++next;
    }
}
