#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "turn_lock.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

// Keeps engine calls on the audio thread and setting changes on the other
// threads apart. Each side raises its own flag before it looks at the other's,
// with sequentially consistent single-byte atomics, so the two can never
// proceed together; the writer never backs off, so a waiting writer is served
// before the next engine call.
//
// Writers also exclude each other: a host's automation thread and the editor
// may change settings at the same moment, and two table rebuilds at once
// would corrupt the tables, or one writer's lowered flag would let a render
// run into the other's half-done rebuild. They take turns in the order they
// came (TurnLock), so a host thread writing back to back cannot keep the
// editor out. The audio thread never waits for the writers' lock; it only
// tries it.
struct Handshake {
    std::atomic<uint8_t> rendering{0};
    std::atomic<uint8_t> writingParameters{0};
    TurnLock writers;

    // Writer side: host threads and the editor. Yields to the scheduler while
    // an engine call finishes.
    void beginWrite() {
        writers.lock();
        holdRendering();
    }
    void endWrite() {
        releaseRendering();
        writers.unlock();
    }
    // The two halves of the writer side, for a change that is built with
    // only the writers' lock held and then installed quickly: the audio
    // thread waits just for the install. Only with the writers' lock held.
    // The writer waits for at most one slice to finish rendering. It spins
    // through that rather than yield at once: a writer that gave its time
    // slice away would leave the audio thread waiting on the raised flag
    // until the scheduler brought it back, milliseconds on a busy machine.
    void holdRendering() {
        writingParameters.store(1, std::memory_order_seq_cst);
        unsigned spins = 0;
        while (rendering.load(std::memory_order_seq_cst) != 0) {
            if (++spins < kSpinsBeforeYield) pause();
            else std::this_thread::yield();
        }
    }
    void releaseRendering() { writingParameters.store(0, std::memory_order_seq_cst); }

    // Audio side. Setting changes are short (a table rebuild at most), so the
    // audio thread spins with a pause instruction instead of calling into the
    // kernel; only a writer that stays descheduled for long makes it yield.
    void beginEngineCall() {
        unsigned spins = 0;
        for (;;) {
            while (writingParameters.load(std::memory_order_seq_cst) != 0) {
                if (++spins < kSpinsBeforeYield) pause();
                else std::this_thread::yield();
            }
            rendering.store(1, std::memory_order_seq_cst);
            if (writingParameters.load(std::memory_order_seq_cst) == 0) return;
            rendering.store(0, std::memory_order_seq_cst);
        }
    }
    void endEngineCall() { rendering.store(0, std::memory_order_seq_cst); }

private:
    static constexpr unsigned kSpinsBeforeYield = 200000;
    static void pause() {
#if defined(__x86_64__) || defined(_M_X64)
        _mm_pause();
#endif
    }
};

// Holds the writers off (not the audio thread): while a complete record of
// the sound is read, so it is not taken in the middle of a change, and for
// the whole of a change made in two steps, whose install alone holds
// rendering off (RenderHold, within the lock).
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

// Holds the audio thread's engine calls off for the life of the scope; only
// inside a WriterLock.
struct RenderHold {
    explicit RenderHold(Handshake* h) : handshake(h) {
        if (handshake) handshake->holdRendering();
    }
    ~RenderHold() {
        if (handshake) handshake->releaseRendering();
    }
    RenderHold(const RenderHold&) = delete;
    RenderHold& operator=(const RenderHold&) = delete;
    Handshake* handshake;
};

// The writer side for the life of the scope: every setting change of a host
// thread or the editor goes through it. A null exchange (a bare core in a
// test or a tool) guards nothing.
struct WriteScope {
    explicit WriteScope(Handshake* h) : handshake(h) {
        if (handshake) handshake->beginWrite();
    }
    ~WriteScope() {
        if (handshake) handshake->endWrite();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    Handshake* handshake;
};
