#pragma once
// The instrument as the application owns it: one core, its writers' lock and
// the worker that performs what the audio thread may not (program changes
// from MIDI). The audio back end (JACK, WASAPI) calls render from its own
// thread; the MIDI back ends that run on threads of their own (the ALSA
// sequencer, winmm) hand their messages over through `incoming`.
//
// A program change is heard exactly at its frame, as a host's would be: the
// engine renders a little ahead of the output (kLookAhead frames), stops at
// the change until the worker has made it, and goes on from there, so the
// notes right after a change play the new program and every frame of the
// engine's stream is the one an offline render gives. A worker later than
// the look-ahead leaves a gap of silence, and the output falls that much
// behind until the engine's output is silent again.
//
// For the lowest latency (`exactPrograms` false, --low-latency) there is no
// look-ahead: the output is the engine's own, and a program change is made
// while the notes play on, heard a few milliseconds after its frame as it
// is in a plug-in whose host plays in real time.
#include <atomic>
#include <cstdint>
#include <thread>

#include "audio_requests.h"
#include "spsc_ring.h"
#include "synth_core.h"

struct MidiMessage {
    uint8_t status, data1, data2;
};

struct TimedEvent {
    int64_t frame;     // in the engine's frames
    int32_t program;   // for a program change (status 0xCn), the program it picks
    uint8_t status, data1, data2;
};

struct AppInstance {
    static constexpr int32_t kEventCapacity = 4096;   // events of one engine slice at most; more wait
    static constexpr int32_t kWaitingEvents = 8192;   // events not yet rendered; more are dropped
    static constexpr int32_t kBufferFrames = 16384;   // the engine's output not yet played

    SynthCore core;
    Handshake handshake;
    float paramStorage[kParams];
    AudioRequests requests;
    std::thread worker;
    std::atomic<bool> working{false};
    std::atomic<uint32_t> programsMade{0};
    std::atomic<uint8_t> suspended{1};
    // 0 listens to every channel as it comes; 1..16 only that channel,
    // played as the first so that its bend and wheel count.
    std::atomic<int32_t> midiChannel{0};
    std::atomic<uint32_t> xruns{0};
    // Bumped whenever the worker changed the program: the window retitles,
    // the session saver looks again.
    std::atomic<uint32_t> programChanges{0};
    // One producer: the thread of the sequencer or winmm input.
    SpscRing<MidiMessage, 1024> incoming;

    // Frames of output played as silence because a program change came late.
    std::atomic<uint32_t> lateFrames{0};

    // Set before start.
    bool exactPrograms = true;

    // Audio thread only.
    int32_t lookAhead = 512;
    uint8_t bankMsb = 0, bankLsb = 0;
    int64_t outputFrame = 0;    // output frames so far
    int64_t engineFrame = 0;    // engine frames rendered
    int64_t playedFrame = 0;    // engine frames played
    uint32_t programsAsked = 0;
    TimedEvent waiting[kWaitingEvents];
    uint32_t waitingFirst = 0, waitingCount = 0;
    QueuedEvent events[kEventCapacity];
    int32_t eventCount = 0;
    float rendered[2][kBufferFrames];

    // The core set up with its presets beside dataPath; false without an engine.
    bool start(const char* dataPath, float sampleRate);
    void stop();
    // A new rate from the audio system, outside processing.
    bool changeRate(float sampleRate);
    // Processing begins (the first render is due) / ends.
    void resume();
    void suspend();

    // Audio thread: one MIDI message at `frame` of the coming block, for
    // the channel listened to.
    void queueMidi(int32_t frame, uint8_t status, uint8_t data1, uint8_t data2);
    // Audio thread: the waiting messages of the other threads, at frame 0.
    void takeIncoming();
    // Audio thread: the next `frames` of output.
    void render(float* left, float* right, int32_t frames);

    // The engine renders up to frame `end`, stopping at a program change
    // until it is made; bank selects pick the bank of the next change.
    void renderEngine(int64_t end);
};

// The program a program change asks for after the bank select `msb`, `lsb`:
// the bank counts in 128s; -1 where the instrument has no such program.
int32_t programForChange(int32_t msb, int32_t lsb, int32_t change, int32_t programCount);
