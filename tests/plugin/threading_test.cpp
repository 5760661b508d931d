// Setting changes from a host thread while the audio thread renders.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "tests/plugin/shell_test_support.h"

namespace {

TEST(Threading, WritersAndTheRendererNeverOverlap) {
    std::unique_ptr<korVst> fx(makeInstance());
    AEffect* e = fx->getAeffect();
    void* data = nullptr;
    // The pointer filled in here belongs to the plug-in, so the bytes are copied before the other
    // threads start asking for chunks of their own.
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    std::atomic<bool> done{false};
    // Only ever goes from true to false, so one bad sample in any block decides the result.
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        StereoBuffer out(256);
        for (int block = 0; block < 400; ++block) {
            MidiBatch batch;
            // The offset stays inside the 256-frame block: block 300 puts its event at frame 44.
            batch.add(block % 256, uint8_t(block % 2 ? 0x80 : 0x90), uint8_t(48 + block % 24), 100);
            batch.send(fx.get());
            out.render(fx.get(), 256);
            for (float v : out.left)
                if (!std::isfinite(v)) finite = false;
        }
        done = true;
    });
    // A second writer, as an editor or an automation thread would be.
    std::thread automation([&] {
        int step = 0;
        while (!done) {
            // Values step through quarters from 0 to 1: step 6 sets parameter 14 to 0.25.
            e->setParameter(e, (step * 7) % 28, float(step % 5) / 4.0f);
            if (step % 3 == 0) {
                void* captured = nullptr;
                e->dispatcher(e, effGetChunk, 0, 0, &captured, 0.0f);
            }
            ++step;
        }
    });
    int round = 0;
    // The audio thread's 400 blocks set how long both writers run.
    while (!done) {
        const float x = float(round % 11) / 10.0f;
        e->setParameter(e, round % 28, x);
        if (round % 7 == 0) e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
        if (round % 5 == 0) e->dispatcher(e, effSetChunk, 0, size, chunk.data(), 0.0f);
        ++round;
    }
    // Both threads hold references to these locals, so they must end before the test returns.
    audio.join();
    automation.join();
    EXPECT_TRUE(finite);
    // Fails if rendering finished before this thread wrote anything.
    EXPECT_GT(round, 0);
}

}  // namespace
