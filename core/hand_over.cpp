// The writers' side of the hand-over and the engine's owner applying what
// was handed over (hand_over.h tells the whole way).
#include <chrono>
#include <new>
#include <thread>

#include "synth_core.h"

namespace {

using Clock = std::chrono::steady_clock;

// A processing host calls render again within a block's time. A full ring
// while no render call has come for three of the host's blocks (20 ms at
// least) belongs to a host that stopped calling without saying so (some do
// when a track falls silent), and the writer takes the engine rather than
// wait: it holds the writers' lock while it waits, and the editor must get
// its turn within a few tens of milliseconds.
constexpr auto kLeastPatience = std::chrono::milliseconds(20);
constexpr int kBlocksOfPatience = 3;

Clock::duration renderPatience(const HandOver& h, float sampleRate) {
    const int32_t frames = h.lastBlockFrames.load(std::memory_order_relaxed);
    if (frames <= 0 || !(sampleRate > 0.0f)) return kLeastPatience;
    const auto blocks = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBlocksOfPatience) * frames / sampleRate));
    return blocks > kLeastPatience ? blocks : Clock::duration(kLeastPatience);
}

}  // namespace

float* TablePool::take(int32_t n) {
    if (n != length) {
        releaseAll();
        length = n;
    }
    if (count > 0) return spare[--count];
    return new (std::nothrow) float[size_t(n)];
}

void TablePool::give(float* table, int32_t n) {
    if (!table) return;
    if (n == length && count < kKept)
        spare[count++] = table;
    else
        delete[] table;
}

void TablePool::releaseAll() {
    while (count > 0) delete[] spare[--count];
    length = 0;
}

bool SynthCore::onAudioThread() const {
    return handOver && handOver->audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void SynthCore::collectRetiredTables() {
    if (!handOver) return;
    RetiredTable retired;
    while (handOver->retired.take(retired)) handOver->pool.give(retired.table, retired.length);
}

void SynthCore::claimEngine() {
    if (!handOver) return;
    // A render call lasts one block's computation at most; a writer may wait
    // that long.
    for (unsigned tries = 0;; ++tries) {
        uint8_t expected = engineFree;
        if (handOver->owner.compare_exchange_weak(expected, engineWriter, std::memory_order_acquire)) return;
        if (tries < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void SynthCore::releaseEngine() {
    if (handOver) handOver->owner.store(engineFree, std::memory_order_release);
}

void SynthCore::handOverCommand(SoundCommand& command, bool applyNow) {
    if (!engine) return;
    HandOver* h = handOver;
    collectRetiredTables();
    const auto applyClaimed = [&] {
        claimEngine();
        applyWaitingCommands(false);
        applyCommand(command, false);
        // The engine is the writer's now: what it plays is what the editor shows.
        shownWave = engine->waveTable;
        shownWaveLength = engine->tableLength;
        releaseEngine();
    };
    if (!h) {
        applyCommand(command, false);
        return;
    }
    if (applyNow || h->processing.load(std::memory_order_acquire) == 0) {
        applyClaimed();
        return;
    }
    // The audio thread empties the ring before its next slice.
    const auto sawRenders = [h] {
        const uint32_t now = h->renderCalls.load(std::memory_order_acquire);
        if (now != h->rendersSeen) {
            h->rendersSeen = now;
            h->renderSeenAt = Clock::now();
        }
    };
    sawRenders();
    const bool carriesRecord = command.kind == CommandKind::record;
    const bool carriesTuning = command.kind == CommandKind::tuning;
    if (carriesTuning && !h->tunings) {
        h->tunings = new (std::nothrow) TuningRing();
        if (!h->tunings) {
            applyClaimed();
            return;
        }
    }
    while (h->commands.full() || (carriesRecord && h->records.full()) ||
           (carriesTuning && h->tunings->tables.full())) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        sawRenders();
        if (h->processing.load(std::memory_order_acquire) == 0 || Clock::now() - h->renderSeenAt > renderPatience(*h, sampleRate)) {
            if (h->processing.load(std::memory_order_acquire) != 0) h->claimsWhileProcessing.fetch_add(1);
            applyClaimed();
            return;
        }
    }
    // The writer alone pushes (under the writers' lock), so both have room.
    if (carriesRecord) {
        h->records.push(*command.record);
        command.record = nullptr;
    }
    if (carriesTuning) {
        h->tunings->tables.push(*command.tuning);
        command.tuning = nullptr;
    }
    h->commands.push(command);
}

void SynthCore::applyCommand(SoundCommand& command, bool byAudioThread) {
    EngineState& e = *engine;
    e.incomingWave = command.wave;
    e.preparedWave = command.waveMade;
    e.incomingMod = command.mod;
    e.preparedMod = command.modMade;
    if (!engineHasAutomation(command)) {
        switch (command.kind) {
        case CommandKind::parameter: engineParameter(command.index, command.value, command.waveMade.components); break;
        case CommandKind::record:
            if (!command.record && handOver) command.record = handOver->records.front();
            if (command.record) engineRecord(*command.record);
            break;
        case CommandKind::restart: e.restartWhenSilent(); break;
        case CommandKind::tuning:
            if (!command.tuning && handOver && handOver->tunings) command.tuning = handOver->tunings->tables.front();
            if (command.tuning) {
                e.applyTuning(command.tuning->frequency, command.tuning->silent, command.tuning->exact != 0);
                if (handOver) handOver->heardRetunes.publishAll(command.tuning->retuned, command.tuning->frequency,
                                                                   command.tuning->generation);
            }
            break;
        }
        modulateAfterCommand(command);
    }
    // Replaced tables, and attached ones the change did not take, go back
    // to the writers; the ring has room for all a full command ring retires.
    for (float** table : {&e.retiredWave, &e.retiredMod, &e.incomingWave, &e.incomingMod}) {
        if (*table && handOver) handOver->retired.push(RetiredTable{*table, e.tableLength});
        *table = nullptr;
    }
    if (handOver && handOver->watch) handOver->watch->applied(handOver->watch->context, command, byAudioThread);
}

void SynthCore::applyWaitingCommands(bool byAudioThread) {
    if (!handOver) return;
    while (SoundCommand* command = handOver->commands.front()) {
        const bool carriesRecord = command->kind == CommandKind::record;
        const bool carriesTuning = command->kind == CommandKind::tuning;
        applyCommand(*command, byAudioThread);
        handOver->commands.pop();
        if (carriesRecord) handOver->records.pop();
        if (carriesTuning && handOver->tunings) handOver->tunings->tables.pop();
    }
}

void SynthCore::stopProcessing() {
    if (handOver) handOver->processing.store(0, std::memory_order_release);
}

void SharedRetunes::publish(int32_t note, float hz) {
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    frequency[note & 0x7F].store(hz, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

void SharedRetunes::publishAll(const uint8_t* retuned, const float* hz, uint32_t ofGeneration) {
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int32_t n = 0; n < kNotes; ++n) frequency[n].store(retuned[n] ? hz[n] : 0.0f, std::memory_order_relaxed);
    generation.store(ofGeneration, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

uint32_t SharedRetunes::read(uint8_t* retuned, double* hz) const {
    float taken[kNotes];
    uint32_t of = 0;
    for (;;) {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        if (before & 1u) {
            std::this_thread::yield();
            continue;
        }
        for (int32_t n = 0; n < kNotes; ++n) taken[n] = frequency[n].load(std::memory_order_relaxed);
        of = generation.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) == before) break;
    }
    for (int32_t n = 0; n < kNotes; ++n) {
        retuned[n] = taken[n] > 0.0f ? 1 : 0;
        hz[n] = taken[n] > 0.0f ? taken[n] : 0.0;
    }
    return of;
}
