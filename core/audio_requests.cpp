// The audio thread's requests and the module's worker that performs them.
#include "audio_requests.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

bool AudioRequests::push(const AudioRequest& request, const void* data, int32_t size) {
    const bool withBytes = request.kind == RequestKind::chunk || request.kind == RequestKind::programName;
    const bool parameter = request.kind == RequestKind::parameter || request.kind == RequestKind::portValue;
    const bool late = parameter && request.number >= 0 && request.number < 32 &&
                      (overflowing.load(std::memory_order_relaxed) & (uint32_t(1) << request.number)) != 0;
    if (late || requests.full() || (withBytes && bytes.full())) {
        if (parameter && request.number >= 0 && request.number < 32) {
            uint32_t bits;
            std::memcpy(&bits, &request.value, sizeof bits);
            overflowLatest[request.number].store(uint64_t(request.follows) << 32 | bits, std::memory_order_relaxed);
            overflowKind[request.number].store(request.kind, std::memory_order_relaxed);
            overflowing.fetch_or(uint32_t(1) << request.number, std::memory_order_release);
            waiting.store(1, std::memory_order_release);
            return true;
        }
        if (request.kind == RequestKind::program) {
            overflowProgram.store(request.number, std::memory_order_release);
            waiting.store(1, std::memory_order_release);
            return true;
        }
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (withBytes) {
        RequestBytes copy;
        std::memset(copy.bytes, 0, sizeof copy.bytes);
        const int32_t n = size < 0 ? 0 : (size > kRecordSize ? kRecordSize : size);
        if (data && n > 0) std::memcpy(copy.bytes, data, size_t(n));
        bytes.push(copy);
    }
    requests.push(request);
    waiting.store(1, std::memory_order_release);
    return true;
}

bool AudioRequests::serve(Perform perform, void* context) {
    std::lock_guard<std::mutex> lock(serving);
    waiting.store(0, std::memory_order_relaxed);
    bool any = false;
    AudioRequest request;
    while (requests.take(request)) {
        any = true;
        const bool withBytes = request.kind == RequestKind::chunk || request.kind == RequestKind::programName;
        RequestBytes* data = withBytes ? bytes.front() : nullptr;
        perform(context, request, data ? data->bytes : nullptr);
        if (data) bytes.pop();
    }
    const int32_t program = overflowProgram.exchange(-1, std::memory_order_acquire);
    if (program >= 0) perform(context, AudioRequest{RequestKind::program, program, 0.0f}, nullptr);
    const uint32_t late = overflowing.exchange(0, std::memory_order_acquire);
    for (int32_t i = 0; i < 32; ++i) {
        if (!(late & (uint32_t(1) << i))) continue;
        const uint64_t latest = overflowLatest[i].load(std::memory_order_relaxed);
        const uint32_t bits = uint32_t(latest);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        perform(context, AudioRequest{overflowKind[i].load(std::memory_order_relaxed), i, value, uint32_t(latest >> 32)}, nullptr);
    }
    return any || late != 0 || program >= 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// While requests keep coming the worker looks every millisecond; a second
// after the last it falls back to every ten, so the first request of a new
// burst waits ten milliseconds at most, and idle instances cost the machine
// one wake-up of one thread per ten milliseconds.
//
// What that promises a host that automates on its audio thread in real
// time: every request (Form and every other parameter alike, programs and
// chunks too) is made here as a host thread's change, and is heard from the
// first block that starts after it is built and handed over. A request made
// before block k is heard from block k + ceil((look + build) / block) at the
// latest, where look is 10 ms (1 ms within a second of the last request)
// and build is the change's own work (a Form change draws one wave: about
// 0.1 ms at 44.1 kHz, 0.4 ms at 192 kHz), plus the wait for a writer that
// holds the writers' lock at that moment. Blocks of 256 frames at 44.1 kHz
// hear it 2 blocks late, of 1024 frames 1. Offline, and for a host that
// does not tell its audio thread's level, the audio thread makes the change
// itself before the next block, as it always did, so an export is what the
// same calls made between blocks render.
constexpr auto kBusyLook = std::chrono::milliseconds(1);
constexpr auto kQuietLook = std::chrono::milliseconds(10);
constexpr auto kBusySpell = std::chrono::seconds(1);

struct Worker {
    std::mutex lock;   // the clients, and each client's life while it is served
    std::condition_variable wake;
    std::vector<RequestClient*> clients;
    std::thread thread;
    // A thread runs while its generation is the current one: a worker that
    // is told to stop may still be finishing when the next instance starts
    // another.
    uint32_t generation = 0;

    void run(uint32_t mine) {
        std::unique_lock<std::mutex> held(lock);
        Clock::time_point lastRequest = Clock::now() - kBusySpell;
        while (mine == generation) {
            bool anyProcessing = false;
            for (RequestClient* client : clients) {
                if (client->processing.load(std::memory_order_acquire) == 0) continue;
                anyProcessing = true;
                if (client->requests->waiting.load(std::memory_order_acquire) == 0 &&
                    !client->requests->requests.front())
                    continue;
                if (client->serve(client->context)) lastRequest = Clock::now();
            }
            if (!anyProcessing)
                wake.wait(held);
            else
                wake.wait_for(held, Clock::now() - lastRequest < kBusySpell ? kBusyLook : kQuietLook);
        }
    }
};

Worker& worker() {
    static Worker w;
    return w;
}

}  // namespace

void attachRequestClient(RequestClient* client) {
    Worker& w = worker();
    std::lock_guard<std::mutex> held(w.lock);
    w.clients.push_back(client);
    if (!w.thread.joinable()) {
        const uint32_t generation = w.generation;
        w.thread = std::thread([&w, generation] { w.run(generation); });
    }
}

void detachRequestClient(RequestClient* client) {
    Worker& w = worker();
    std::thread finished;
    {
        std::lock_guard<std::mutex> held(w.lock);
        w.clients.erase(std::remove(w.clients.begin(), w.clients.end(), client), w.clients.end());
        if (w.clients.empty() && w.thread.joinable()) {
            ++w.generation;
            finished = std::move(w.thread);
        }
    }
    w.wake.notify_all();
    if (finished.joinable()) finished.join();
}

void wakeRequestWorker() { worker().wake.notify_all(); }
