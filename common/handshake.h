#pragma once
#include "turn_lock.h"

// Keeps the writers of one instance apart: a host's automation thread, its
// other threads, the editor and the instance's worker may change settings at
// the same moment, and two changes at once would mix two sounds in the
// writers' copy or in the tables they build. Readers of the sound take it
// too, so they never see a change half made. They take turns in the order
// they came (TurnLock), so a host thread writing back to back cannot keep the
// editor out. The audio thread never takes it: changes reach the audio
// thread through the core's hand-over.
struct Handshake {
    TurnLock writers;
};

// Holds the other writers off for the life of the scope: a change of the
// sound, or a reader of it. A null exchange (a bare core in a test or a
// tool) guards nothing.
struct WriterLock {
    explicit WriterLock(Handshake* h) : handshake(h) {
        if (handshake) handshake->writers.lock();
    }
    ~WriterLock() {
        if (handshake) handshake->writers.unlock();
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    Handshake* handshake;
};
