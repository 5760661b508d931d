/*
 * Plays MIDI through one synth core, rendering into a ring buffer that can run ahead of the
 * output. Messages reach queueMidi, directly or through takeIncoming, and are stamped with engine
 * frames; render then has renderEngine fill the buffer and copies it out. Program changes go
 * through requests to the worker thread, and the counts programsAsked and programsMade tell the
 * audio thread when it can go on. start comes first and resume before rendering; suspend ends
 * processing, and stop also joins the worker before the core it works on is torn down.
 */
#include "app_instance.h"

#include <chrono>

#include "editor_commands.h"
#include "editor_window.h"

namespace {

// The worker looks this often: a program change waits for it at most this
// long, well inside the look-ahead.
constexpr auto kWorkerPeriod = std::chrono::microseconds(500);

void performProgram(void* context, const AudioRequest& request, const uint8_t*) {
    auto& app = *static_cast<AppInstance*>(context);
    if (request.kind != RequestKind::program) return;
    invalidateEditorWindow(app.core.changeProgram(request.number, ChangeBy::host).editorWindow);
    app.programChanges.fetch_add(1, std::memory_order_release);
    // Counted after the change is done: this release pairs with the acquire in renderEngine, so an
    // audio thread that sees the new count also sees the new program.
    app.programsMade.fetch_add(1, std::memory_order_release);
}

bool silent(const float* const rendered[2], int32_t at) { return rendered[0][at] == 0.0f && rendered[1][at] == 0.0f; }

}  // namespace

int32_t programForChange(int32_t msb, int32_t lsb, int32_t change, int32_t programCount) {
    // The bank is the high part: msb 0, lsb 1 and change 5 give 1 * 128 + 5 = 133, which becomes
    // -1 in an instrument with 128 programs.
    const int32_t program = ((msb & 0x7F) * 128 + (lsb & 0x7F)) * 128 + (change & 0x7F);
    return program < programCount ? program : -1;
}

bool AppInstance::start(const char* dataPath, float sampleRate) {
    core.prepareForSetUp(dataPath, &handshake, sampleRate);
    core.setUp();
    core.editorCommand = runEditorCommand;
    if (core.numOutputs > 2) core.numOutputs = 2;
    for (float& v : paramStorage) v = 0.0f;
    core.paramValues = paramStorage;
    core.readBackValues();
    // About 11 ms at any rate.
    lookAhead = exactPrograms ? 512 * (1 + int32_t(sampleRate - 1.0f) / 48000) : 0;
    working.store(true);
    worker = std::thread([this] {
        while (working.load()) {
            requests.serve(performProgram, this);
            std::this_thread::sleep_for(kWorkerPeriod);
        }
    });
    // The worker runs even when this is false, so stop is due either way: destroying a std::thread
    // that is still joinable ends the program.
    return core.engine != nullptr;
}

void AppInstance::stop() {
    suspend();
    working.store(false);
    if (worker.joinable()) worker.join();
    core.tearDown();
    core.paramValues = nullptr;
}

bool AppInstance::changeRate(float sampleRate) {
    return SynthCore::acceptsSampleRate(sampleRate) && core.switchSampleRate(sampleRate);
}

void AppInstance::resume() {
    // The output starts with the look-ahead's silence.
    outputFrame = 0;
    playedFrame = 0;
    // The engine starts one look-ahead in front of the player; the frames between were never
    // rendered, hence the zeros below.
    engineFrame = lookAhead;
    for (auto& channel : rendered)
        for (int32_t i = 0; i < lookAhead; ++i) channel[i] = 0.0f;
    waitingCount = 0;
    programsAsked = programsMade.load();
    core.resumeProcessing();
    suspended.store(0);
}

void AppInstance::suspend() {
    suspended.store(1);
    core.stopProcessing();
    // A program change still waiting is made now, so the saved state has it.
    requests.serve(performProgram, this);
}

void AppInstance::queueMidi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
    if (status < 0x80 || status >= 0xF0) return;
    const int32_t wanted = midiChannel.load(std::memory_order_relaxed);
    if (wanted > 0) {
        // With channel 3 chosen, 0x92 passes because its low half is 2, and goes on as 0x90; 0x93
        // is dropped.
        if ((status & 0x0F) != wanted - 1) return;
        status &= 0xF0;
    }
    const uint8_t kind = status & 0xF0;
    int32_t program = -1;
    if (kind == 0xC0) {
        program = programForChange(bankMsb, bankLsb, data1, core.numPrograms);
        if (program < 0) return;
    }
    if (kind == 0xB0 && data1 == 0) bankMsb = data2 & 0x7F;
    if (kind == 0xB0 && data1 == 32) bankLsb = data2 & 0x7F;
    if (waitingCount == kWaitingEvents) return;
    waiting[(waitingFirst + waitingCount++) % kWaitingEvents] = {outputFrame + frame + lookAhead, program, status,
                                                                 data1, data2};
}

// Room is checked before a message is taken, so those that do not fit stay in the ring for a later
// call.
void AppInstance::takeIncoming() {
    MidiMessage m;
    while (waitingCount < kWaitingEvents && incoming.take(m)) queueMidi(0, m.status, m.data1, m.data2);
}

void AppInstance::renderEngine(int64_t end) {
    while (engineFrame < end) {
        if (exactPrograms && programsAsked != programsMade.load(std::memory_order_acquire))
            return;   // the change is not made yet
        // One slice: up to `end`, the end of the buffer's memory, or the next program change.
        const int32_t at = int32_t(engineFrame % kBufferFrames);
        // The engine writes into unbroken memory: from frame 16000 to 16500 the first slice stops
        // at 16384 with 384 frames, and the next puts 116 at the buffer's start.
        int64_t sliceEnd = end < engineFrame + (kBufferFrames - at) ? end : engineFrame + (kBufferFrames - at);
        eventCount = 0;
        bool changeAtEnd = false;
        while (waitingCount > 0 && eventCount < kEventCapacity) {
            const TimedEvent& e = waiting[waitingFirst];
            if (e.frame >= sliceEnd) break;
            if ((e.status & 0xF0) == 0xC0 && !exactPrograms) {
                // Made when the worker gets to it; the notes play on.
                if (requests.push({RequestKind::program, e.program, 0.0f})) ++programsAsked;
                waitingFirst = (waitingFirst + 1) % kWaitingEvents;
                --waitingCount;
                continue;
            }
            if ((e.status & 0xF0) == 0xC0) {
                // The slice ends right before the change, so earlier notes sound with the old
                // program. An overdue change gives an empty slice and is handed over at once.
                sliceEnd = e.frame > engineFrame ? e.frame : engineFrame;
                changeAtEnd = true;
                break;
            }
            events[eventCount++] = {int32_t(e.frame > engineFrame ? e.frame - engineFrame : 0), e.status, e.data1,
                                    e.data2};
            waitingFirst = (waitingFirst + 1) % kWaitingEvents;
            --waitingCount;
        }
        if (eventCount == kEventCapacity && !changeAtEnd) sliceEnd = engineFrame + events[eventCount - 1].deltaFrames;
        float* outputs[2] = {rendered[0] + at, rendered[1] + at};
        core.renderEvents(outputs, int32_t(sliceEnd - engineFrame), events, eventCount, &suspended);
        engineFrame = sliceEnd;
        if (changeAtEnd) {
            const TimedEvent& e = waiting[waitingFirst];
            // The count goes up only when the request was queued; waiting for one that was refused
            // would never end.
            if (requests.push({RequestKind::program, e.program, 0.0f})) ++programsAsked;
            waitingFirst = (waitingFirst + 1) % kWaitingEvents;
            --waitingCount;
        }
    }
}

void AppInstance::render(float* left, float* right, int32_t frames) {
    // Everything up to the look-ahead past this block has been heard of.
    int64_t end = outputFrame + frames + lookAhead;
    // Rendering more than one buffer beyond playedFrame would overwrite sound that has not been
    // played.
    if (end > playedFrame + kBufferFrames) end = playedFrame + kBufferFrames;
    renderEngine(end);
    // Behind after a late change: silence that is not played catches up.
    const float* const buffer[2] = {rendered[0], rendered[1]};
    // With blocks of 256 and a look-ahead of 512 the normal lead here is 768. A lead of 1000 lets
    // up to 232 frames be skipped, stopping early at the first one that is not silent.
    while (engineFrame - playedFrame > lookAhead + frames && silent(buffer, int32_t(playedFrame % kBufferFrames)))
        ++playedFrame;
    int32_t i = 0;
    for (; i < frames && playedFrame < engineFrame; ++i, ++playedFrame) {
        const int32_t at = int32_t(playedFrame % kBufferFrames);
        left[i] = rendered[0][at];
        right[i] = rendered[1][at];
    }
    if (i < frames) lateFrames.fetch_add(uint32_t(frames - i), std::memory_order_relaxed);
    for (; i < frames; ++i) left[i] = right[i] = 0.0f;
    outputFrame += frames;
}
