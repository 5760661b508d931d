// Changes a host makes on its own audio thread. Offline (and for a host that
// does not say) they are made at once and render exactly what the same calls
// made between blocks on a host thread render. In real time the module's
// worker makes them: the change is heard a few blocks late, never later than
// the bound the README states.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "parameter_table.h"
#include "shell_test_support.h"

namespace {

std::atomic<std::thread::id> audioThreadId{};
std::atomic<VstIntPtr> audioThreadLevel{kVstProcessLevelOffline};

// The level the test chooses on its audio thread, a user thread elsewhere.
VstIntPtr levelHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetCurrentProcessLevel)
        return std::this_thread::get_id() == audioThreadId.load() ? audioThreadLevel.load() : VstIntPtr(kVstProcessLevelUser);
    return 0;
}

std::unique_ptr<korVst> resumedInstance() {
    std::unique_ptr<korVst> fx(new korVst(levelHost));
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    return fx;
}

constexpr int32_t kBlock = 256;

void chordAt(int64_t b, MidiBatch& batch) {
    if (b == 0)
        for (uint8_t n : {48, 55, 60, 64}) batch.add(0, 0x90, n, 100);
    if (b == 150)
        for (uint8_t n : {48, 55, 60, 64}) batch.add(17, 0x80, n, 0);
    if (b == 170) batch.add(5, 0x90, 72, 90);
}

// The host's calls before block b.
using Calls = std::function<void(AEffect* e, int64_t b)>;

std::vector<float> render(korVst* fx, int64_t blocks, const Calls& before) {
    AEffect* e = fx->getAeffect();
    std::vector<float> played;
    StereoBuffer out(kBlock);
    for (int64_t b = 0; b < blocks; ++b) {
        before(e, b);
        MidiBatch batch;
        chordAt(b, batch);
        batch.send(fx);
        out.render(fx, kBlock);
        played.insert(played.end(), out.left.begin(), out.left.end());
        played.insert(played.end(), out.right.begin(), out.right.end());
    }
    return played;
}

// The calls made on the audio thread itself, which answers `level`.
std::vector<float> renderOnAudioThread(VstIntPtr level, int64_t blocks, const Calls& calls) {
    audioThreadLevel = level;
    std::vector<float> played;
    std::thread audio([&] {
        audioThreadId = std::this_thread::get_id();
        const std::unique_ptr<korVst> fx = resumedInstance();
        played = render(fx.get(), blocks, calls);
        audioThreadId = std::thread::id();
    });
    audio.join();
    return played;
}

// The same calls on a host thread between blocks: what the module always did.
std::vector<float> renderBetweenBlocks(int64_t blocks, const Calls& calls) {
    const std::unique_ptr<korVst> fx = resumedInstance();
    return render(fx.get(), blocks, [&](AEffect* e, int64_t b) { std::thread([&] { calls(e, b); }).join(); });
}

int64_t firstDifferentBlock(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return int64_t(i / (2 * kBlock));
    return -1;
}

std::vector<uint8_t> chunkOf(AEffect* e) {
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST(AudioThreadRequests, OfflineAndUnknownLevelsRenderAsChangesBetweenBlocks) {
    // A second and a third sound, as a host restoring or pasting one sends them.
    std::vector<uint8_t> chunk, outOfRange;
    {
        const std::unique_ptr<korVst> fx = resumedInstance();
        AEffect* e = fx->getAeffect();
        e->dispatcher(e, effSetProgram, 0, 9, nullptr, 0.0f);
        e->setParameter(e, paramForm, 0.6f);
        chunk = chunkOf(e);
        outOfRange = chunk;
        for (int at : {100, 101, 124, 125}) outOfRange[size_t(at)] = 0x7F;
    }
    // Form automation every few blocks, the other parameters among it, a
    // program change and two chunks.
    const Calls automation = [&](AEffect* e, int64_t b) {
        if (b % 3 == 0) e->setParameter(e, paramForm, float(b % 64) / 63.0f);
        if (b % 7 == 1) e->setParameter(e, int32_t(1 + b % 27), float(b % 11) / 10.0f);
        if (b == 40) e->dispatcher(e, effSetProgram, 0, 6, nullptr, 0.0f);
        if (b == 90) e->dispatcher(e, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data(), 0.0f);
        if (b == 160) e->dispatcher(e, effSetChunk, 0, VstIntPtr(outOfRange.size()), outOfRange.data(), 0.0f);
        if (b == 120) {   // a burst, more than the requests' ring holds
            for (int i = 0; i < 300; ++i) e->setParameter(e, i % 28, float(i % 13) / 12.0f);
        }
    };
    const int64_t blocks = 220;
    const std::vector<float> reference = renderBetweenBlocks(blocks, automation);
    for (VstIntPtr level : {kVstProcessLevelOffline, kVstProcessLevelUnknown}) {
        SCOPED_TRACE("process level " + std::to_string(level));
        const std::vector<float> played = renderOnAudioThread(level, blocks, automation);
        ASSERT_EQ(played.size(), reference.size());
        EXPECT_EQ(firstDifferentBlock(played, reference), -1);
    }
}

// A real-time host's audio thread automates one parameter once, then plays
// on at the block rate. The module's worker looks every 10 ms after a quiet
// second and builds the change; it is heard from the first block after that.
// Typically 1 or 2 blocks of 5.8 ms late; the test allows 400 ms, so a
// machine loaded by a whole parallel test run passes, and checks that the change then sounds exactly as
// the same change made between blocks at the block it landed in.
TEST(AudioThreadRequests, RealTimeAutomationIsHeardWithinTheWorkersBound) {
    struct Case {
        const char* name;
        int32_t index;
        float from, to;
    };
    const Case cases[] = {
        {"form", paramForm, 0.0f, 20.0f / 63.0f},   // a wave table built by the worker
        {"cutoff", 24, 1.0f, 0.15f},               // no table; the same worker, the same bound
    };
    constexpr int64_t kAt = 40, kBlocks = 120;
    const auto period = std::chrono::microseconds(int64_t(1e6 * kBlock / 44100.0));
    constexpr double kBoundMs = 400.0;
    const int64_t boundBlocks = int64_t(kBoundMs * 44100.0 / 1000.0 / kBlock) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Calls start = [&](AEffect* e, int64_t b) {
            if (b == 0) e->setParameter(e, c.index, c.from);
        };
        const std::vector<float> old = renderBetweenBlocks(kBlocks, start);
        audioThreadLevel = kVstProcessLevelRealtime;
        std::vector<float> played;
        std::thread audio([&] {
            const std::unique_ptr<korVst> fx = resumedInstance();
            AEffect* e = fx->getAeffect();
            e->setParameter(e, c.index, c.from);   // as a host thread does before playing
            audioThreadId = std::this_thread::get_id();
            played = render(fx.get(), kBlocks, [&](AEffect* fxe, int64_t b) {
                if (b > 0) std::this_thread::sleep_for(period);
                if (b == kAt) fxe->setParameter(fxe, c.index, c.to);
            });
            audioThreadId = std::thread::id();
        });
        audio.join();
        const int64_t heard = firstDifferentBlock(played, old);
        ASSERT_GE(heard, kAt) << "the old value was not heard before the change";
        const int64_t late = heard - kAt;
        RecordProperty(std::string(c.name) + "BlocksLate", std::to_string(late));
        EXPECT_LE(late, boundBlocks) << "heard " << late << " blocks of " << kBlock << " frames late";
        // What was heard is the change itself, landed before block `heard`.
        const std::vector<float> landed = renderBetweenBlocks(kBlocks, [&](AEffect* e, int64_t b) {
            start(e, b);
            if (b == heard) e->setParameter(e, c.index, c.to);
        });
        EXPECT_EQ(firstDifferentBlock(played, landed), -1);
    }
}

}  // namespace
