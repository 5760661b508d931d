// MIDI controllers learned for a parameter: each message moves it at its
// frame as a host's automation at that frame would, the controllers that end
// notes keep their meaning, the designed ones give theirs up, and the host
// hears of the edits it did not make itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "parameter_table.h"
#include "shell_test_support.h"

namespace {

constexpr int32_t kBlock = 1024;

struct Take {
    std::vector<float> left, right;
};

Take playBlock(korVst* fx, int32_t frames = kBlock) {
    StereoBuffer out(frames);
    out.render(fx, frames);
    return {out.left, out.right};
}

void append(Take& take, const Take& more) {
    take.left.insert(take.left.end(), more.left.begin(), more.left.end());
    take.right.insert(take.right.end(), more.right.begin(), more.right.end());
}

// What the engine got while the next block played.
std::vector<EngineCall> engineCallsOfBlock(korVst* fx) {
    recordEngineCalls(true);
    playBlock(fx);
    std::vector<EngineCall> seen = engineCalls();
    recordEngineCalls(false);
    return seen;
}

bool got(const std::vector<EngineCall>& calls, const EngineCall& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void sendOne(korVst* fx, int32_t offset, uint8_t status, uint8_t d1, uint8_t d2) {
    MidiBatch batch;
    batch.add(offset, status, d1, d2);
    batch.send(fx);
}

// The same change a host's automation makes: offline (as here, on the
// thread that renders) at once, for the next slice.
TEST(LearnedController, MovesItsParameterAtItsFrameAsTheHostsAutomationDoes) {
    struct Case {
        int32_t parameter;
        bool atItsFrame;   // false: the change needs a table and is heard from the next block
    };
    for (const Case& c : {Case{paramLowPass, true}, Case{paramAmpDecay, true}, Case{paramForm, false}}) {
        SCOPED_TRACE(parameterTable[c.parameter].fullName);
        std::unique_ptr<korVst> learned(makeInstance()), automated(makeInstance());
        ASSERT_TRUE(learned->synthCore().learnController(c.parameter));
        Take a, b;
        for (korVst* fx : {learned.get(), automated.get()}) sendOne(fx, 0, 0x90, 57, 110);
        append(a, playBlock(learned.get()));
        append(b, playBlock(automated.get()));
        // Two moves in one block: 300 frames in, then the whole travel's end.
        for (const auto& [frame, value] : {std::pair<int32_t, uint8_t>{300, 30}, {700, 127}}) {
            MidiBatch batch;
            batch.add(frame, 0xB5, 74, value);   // any channel
            batch.send(learned.get());
        }
        append(a, playBlock(learned.get()));
        if (c.atItsFrame) {
            append(b, playBlock(automated.get(), 300));
            automated->getAeffect()->setParameter(automated->getAeffect(), c.parameter, 30.0f / 127.0f);
            append(b, playBlock(automated.get(), 400));
            automated->getAeffect()->setParameter(automated->getAeffect(), c.parameter, 1.0f);
            append(b, playBlock(automated.get(), 324));
        } else {
            append(b, playBlock(automated.get()));
            automated->getAeffect()->setParameter(automated->getAeffect(), c.parameter, 1.0f);
        }
        append(a, playBlock(learned.get()));
        append(b, playBlock(automated.get()));
        ASSERT_EQ(a.left.size(), b.left.size());
        EXPECT_TRUE(a.left == b.left && a.right == b.right);
        EXPECT_EQ(learned->synthCore().learning.controllerOf(c.parameter), 74);
        EXPECT_EQ(learned->getAeffect()->getParameter(learned->getAeffect(), c.parameter), 1.0f);
    }
}

TEST(LearnedController, AllSoundAndNotesOffStayWhatTheyAre) {
    std::unique_ptr<korVst> fx(makeInstance());
    SynthCore& core = fx->synthCore();
    ASSERT_TRUE(core.learnController(paramLowPass));
    for (uint8_t controller : {120, 123}) {
        sendOne(fx.get(), 0, 0x90, 60, 100);
        sendOne(fx.get(), 10, 0xB0, controller, 64);
        EXPECT_TRUE(got(engineCallsOfBlock(fx.get()), {EngineCall::note, 0x80, 60, 0}));
        EXPECT_EQ(core.learning.controllerOf(paramLowPass), -1);
    }
    // Still armed: the next other controller is the one learned.
    sendOne(fx.get(), 0, 0xB0, 2, 64);
    playBlock(fx.get());
    EXPECT_EQ(core.learning.controllerOf(paramLowPass), 2);

    // A stored map keeps what may be learned: not 120 or 123, not a
    // parameter the host cannot see, one controller per parameter.
    LearnedControllers map;
    map.forgetAll();
    map.parameterOf[120] = paramForm;
    map.parameterOf[123] = paramForm;
    map.parameterOf[5] = paramNames;
    map.parameterOf[6] = 200;
    map.parameterOf[7] = paramAlias;
    map.parameterOf[8] = paramAlias;
    map.parameterOf[64] = paramRange;
    core.restoreLearned(map);
    LearnedControllers kept;
    core.captureLearned(kept);
    LearnedControllers expected;
    expected.forgetAll();
    expected.parameterOf[7] = paramAlias;
    expected.parameterOf[64] = paramRange;
    EXPECT_TRUE(std::equal(std::begin(kept.parameterOf), std::end(kept.parameterOf), std::begin(expected.parameterOf)));
}

// The wheel (1) and the engine's own controllers (76, 77) move the learned
// control in place of their designed target, until forgotten.
TEST(LearnedController, DesignedControllersGiveUpTheirTarget) {
    for (uint8_t controller : {1, 76, 77}) {
        SCOPED_TRACE(int(controller));
        std::unique_ptr<korVst> fx(makeInstance());
        SynthCore& core = fx->synthCore();
        ASSERT_TRUE(core.learnController(paramChorusDepth));
        sendOne(fx.get(), 0, 0xB0, controller, 127);
        for (const EngineCall& call : engineCallsOfBlock(fx.get()))
            EXPECT_FALSE(call.kind == EngineCall::note && call.a == 0xB0);
        EXPECT_EQ(core.channels[0].modWheel, 0.0f);
        EXPECT_EQ(fx->getAeffect()->getParameter(fx->getAeffect(), paramChorusDepth), 1.0f);

        EXPECT_TRUE(core.forgetController(paramChorusDepth));
        EXPECT_FALSE(core.forgetController(paramChorusDepth));
        sendOne(fx.get(), 0, 0xB0, controller, 64);
        EXPECT_TRUE(got(engineCallsOfBlock(fx.get()), {EngineCall::note, 0xB0, controller, 64}));
    }
}

// Every automate call the host gets, from whichever thread.
struct AutomateCalls {
    std::mutex lock;
    std::vector<std::pair<int32_t, float>> calls;
    std::vector<std::pair<int32_t, float>> taken() {
        std::lock_guard<std::mutex> held(lock);
        return calls;
    }
};
AutomateCalls automateCalls;

VstIntPtr recordingHost(AEffect*, int32_t opcode, int32_t index, VstIntPtr, void*, float value) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterAutomate) {
        std::lock_guard<std::mutex> held(automateCalls.lock);
        automateCalls.calls.push_back({index, value});
    }
    return 0;
}

TEST(LearnedController, TheHostHearsOfLearnedEditsOnlyWhenItDidNotSendTheValue) {
    automateCalls.taken();
    {
        std::lock_guard<std::mutex> held(automateCalls.lock);
        automateCalls.calls.clear();
    }
    std::unique_ptr<korVst> fx(new korVst(recordingHost));
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    SynthCore& core = fx->synthCore();
    ASSERT_TRUE(core.learnController(paramHighPass));
    ASSERT_TRUE(core.learnController(paramLowPass) && core.learnController(paramLowPass));

    // As while the editor is open: the idle reports, and the test says when.
    fx->editorIdles.store(1);
    sendOne(fx.get(), 5, 0xB0, 20, 64);   // binds the low-pass filter
    playBlock(fx.get());
    sendOne(fx.get(), 5, 0xB0, 20, 100);
    playBlock(fx.get());
    e->setParameter(e, paramHighPass, 0.25f);   // the host's own value: nothing to report
    fx->reportLearnedEdits();
    EXPECT_EQ(automateCalls.taken(), (std::vector<std::pair<int32_t, float>>{{paramLowPass, 100.0f / 127.0f}}));

    // The host's value after a learned move stands and is not answered.
    sendOne(fx.get(), 5, 0xB0, 20, 7);
    playBlock(fx.get());
    e->setParameter(e, paramLowPass, 0.5f);
    fx->reportLearnedEdits();
    EXPECT_EQ(automateCalls.taken().size(), 1u);
    EXPECT_EQ(e->getParameter(e, paramLowPass), 0.5f);

    // With the editor closed the request worker reports, off the audio thread.
    fx->editorIdles.store(0);
    sendOne(fx.get(), 5, 0xB0, 20, 127);
    playBlock(fx.get());
    for (int i = 0; i < 500 && automateCalls.taken().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(automateCalls.taken(), (std::vector<std::pair<int32_t, float>>{{paramLowPass, 100.0f / 127.0f},
                                                                             {paramLowPass, 1.0f}}));
}

// In real time the module's worker brings the writers' copy along a little
// later; the engine, moved at each message's frame, must not move again, so
// a stream of learned moves renders as offline, sample for sample.
std::atomic<std::thread::id> audioThread{};
std::atomic<VstIntPtr> audioLevel{kVstProcessLevelOffline};

VstIntPtr levelHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetCurrentProcessLevel)
        return std::this_thread::get_id() == audioThread.load() ? audioLevel.load() : VstIntPtr(kVstProcessLevelUser);
    return 0;
}

Take renderLearnedStream(VstIntPtr level, std::vector<float>& valuesRead) {
    audioLevel = level;
    Take take;
    std::thread audio([&] {
        audioThread = std::this_thread::get_id();
        std::unique_ptr<korVst> fx(new korVst(levelHost));
        AEffect* e = fx->getAeffect();
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        fx->synthCore().learnController(paramLowPass);
        fx->synthCore().learnController(paramAmpSustainLevel);
        sendOne(fx.get(), 0, 0xB0, 74, 0);   // binds the sustain level, armed last
        append(take, playBlock(fx.get(), 256));
        fx->synthCore().learnController(paramLowPass);
        sendOne(fx.get(), 0, 0xB0, 71, 0);
        sendOne(fx.get(), 3, 0x90, 57, 120);
        append(take, playBlock(fx.get(), 256));
        for (int block = 0; block < 120; ++block) {
            MidiBatch batch;
            for (int i = 0; i < 6; ++i) batch.add(40 * i + block % 7, 0xB0, i % 2 ? 71 : 74, uint8_t((block * 5 + i * 17) % 128));
            batch.send(fx.get());
            append(take, playBlock(fx.get(), 256));
            if (level == kVstProcessLevelRealtime && block % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The writers' copy ends on the last values either way (block 119,
        // message 5: controller 71 at 40).
        for (int i = 0; i < 500 && e->getParameter(e, paramLowPass) != 40.0f / 127.0f; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        valuesRead = {e->getParameter(e, paramLowPass), e->getParameter(e, paramAmpSustainLevel)};
        audioThread = std::thread::id();
    });
    audio.join();
    return take;
}

TEST(LearnedController, RealTimeRendersAsOffline) {
    std::vector<float> offlineValues, liveValues;
    const Take offline = renderLearnedStream(kVstProcessLevelOffline, offlineValues);
    const Take live = renderLearnedStream(kVstProcessLevelRealtime, liveValues);
    ASSERT_EQ(live.left.size(), offline.left.size());
    EXPECT_TRUE(live.left == offline.left && live.right == offline.right);
    EXPECT_EQ(liveValues, offlineValues);
    EXPECT_EQ(offlineValues[0], 40.0f / 127.0f);
}

}  // namespace
