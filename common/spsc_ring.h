#pragma once
#include <atomic>
#include <cstdint>

// A fixed ring between one producing and one consuming thread, wait-free on
// both sides: neither ever waits for the other, and nothing is allocated
// after construction. The consumer reads an entry in place (front) and only
// then frees its slot (pop), so an entry may be large and still be read
// without a copy while the producer goes on filling the other slots.
//
// "One thread" means one at a time: a role may pass from one thread to
// another when something else orders the two (a lock or an acquire/release
// pair), as the engine claim orders the audio thread and a writer.
template <typename T, uint32_t N>
struct SpscRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two, so the counters may wrap");

    T slots[N];
    std::atomic<uint32_t> written{0};   // entries pushed, counted by the producer
    std::atomic<uint32_t> read{0};      // entries popped, counted by the consumer

    // Producer side. False, with nothing stored, when every slot is taken.
    bool push(const T& entry) {
        const uint32_t w = written.load(std::memory_order_relaxed);
        if (w - read.load(std::memory_order_acquire) == N) return false;
        slots[w % N] = entry;
        written.store(w + 1, std::memory_order_release);
        return true;
    }
    bool full() const {
        return written.load(std::memory_order_relaxed) - read.load(std::memory_order_acquire) == N;
    }

    // Consumer side. The oldest entry, or null when there is none; it stays
    // the producer's to leave alone until pop.
    T* front() {
        const uint32_t r = read.load(std::memory_order_relaxed);
        if (written.load(std::memory_order_acquire) == r) return nullptr;
        return &slots[r % N];
    }
    void pop() { read.store(read.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    bool take(T& entry) {
        T* oldest = front();
        if (!oldest) return false;
        entry = *oldest;
        pop();
        return true;
    }
};
