#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The writers' lock: callers get it in the order they asked for it. A plain
// mutex lets a thread that unlocks and locks again at once (a host calling
// setParameter or setChunk back to back) win every time, and the editor's
// idle waited seconds behind it. Each caller draws a ticket and sleeps until
// its number is served, so a waiter is passed over by no one who came after
// it: its wait is at most the holds of those already queued.
//
// try_lock never waits. It fails whenever anyone holds the lock or queues
// for it, and also in the rare moment another caller is drawing or handing
// on a ticket; its callers treat a refusal as "try again later".
class TurnLock {
public:
    void lock() {
        std::unique_lock<std::mutex> guard(state);
        const uint64_t ticket = nextTicket++;
        if (ticket == serving) return;
        ++sleepers;
        turn.wait(guard, [&] { return serving == ticket; });
        --sleepers;
    }
    bool try_lock() {
        std::unique_lock<std::mutex> guard(state, std::try_to_lock);
        if (!guard.owns_lock() || nextTicket != serving) return false;
        ++nextTicket;
        return true;
    }
    // Wakes the sleepers while still holding the state, so none can return,
    // finish and free the lock's owner before the notification is done.
    void unlock() {
        std::lock_guard<std::mutex> guard(state);
        ++serving;
        if (sleepers != 0) turn.notify_all();
    }

private:
    std::mutex state;
    std::condition_variable turn;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
    uint32_t sleepers = 0;
};
