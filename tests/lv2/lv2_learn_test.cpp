// MIDI learning through the plug-in's ports alone, as a UI and a host drive
// it: the UI's learn and forget messages on the MIDI input, the controller
// in the same sequence, the map and the learned values on the notification
// output, the UI's report of a value coming back as a port write.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "learn_messages.h"
#include "lv2_test_host.h"
#include "lv2_uris.h"
#include "parameter_table.h"

namespace {

struct Lv2Learning : ::testing::Test {
    Lv2World world;
    void SetUp() override { ASSERT_NE(world.plugin, nullptr) << "the bundle in " KOR_LV2_BUNDLE_DIR " is not loaded"; }
};

constexpr int32_t kBlock = 256;

// One run of a script: the UI's learning messages first (a parameter to
// learn, or to forget when negated minus one), a port the host sets, then
// the MIDI.
struct Step {
    std::vector<int32_t> learn;
    int32_t frames = kBlock;
    std::vector<MidiAt> midi;
    int32_t port = -1;
    float portValue = 0.0f;
};

int32_t forgetting(int32_t parameter) { return -1 - parameter; }

struct Played {
    std::vector<float> left;
    std::vector<LearnedMapMessage> maps;
    std::vector<LearnedMoveMessage> moves;
    int32_t stateChanges = 0;
    std::vector<uint8_t> record;   // the sound the instance saves at the end
};

Played play(Lv2World& world, const std::vector<Step>& steps, bool realTime = false,
            const std::vector<uint8_t>& awaited = {}) {
    Played played;
    Lv2Instance lv2(world);
    EXPECT_TRUE(lv2.create(44100.0, kBlock));
    if (realTime) lv2.freeWheeling = 0.0f;
    for (const Step& s : steps) {
        for (int32_t p : s.learn) {
            const int32_t parameter = p < 0 ? -1 - p : p;
            lv2.queuePatchSet(p < 0 ? KOR_LV2_FORGET_URI : KOR_LV2_LEARN_URI, LV2_ATOM__Int, &parameter,
                              sizeof parameter);
        }
        if (s.port >= 0) lv2.controls[uint32_t(s.port)] = s.portValue;
        lv2.run(s.frames, s.midi);
        played.left.insert(played.left.end(), lv2.left.begin(), lv2.left.begin() + s.frames);
        for (const std::vector<uint8_t>& m : lv2.notifiedValues(KOR_LV2_LEARNED_URI)) {
            EXPECT_EQ(m.size(), sizeof(LearnedMapMessage));
            if (m.size() != sizeof(LearnedMapMessage)) continue;
            LearnedMapMessage map;
            std::memcpy(&map, m.data(), sizeof map);
            played.maps.push_back(map);
        }
        for (const std::vector<uint8_t>& m : lv2.notifiedValues(KOR_LV2_LEARNED_MOVE_URI)) {
            EXPECT_EQ(m.size(), sizeof(LearnedMoveMessage));
            if (m.size() != sizeof(LearnedMoveMessage)) continue;
            LearnedMoveMessage move;
            std::memcpy(&move, m.data(), sizeof move);
            played.moves.push_back(move);
        }
        for (const std::vector<uint8_t>& atom : lv2.notifications) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom.data());
            if (object->body.otype == world.urids.id(LV2_STATE__StateChanged)) ++played.stateChanges;
        }
    }
    // In real time a writer brings the sound the instance saves along in
    // its own time: up to two seconds for it to become `awaited`.
    for (int i = 0; realTime && i < 400 && lv2.savedPatch() != awaited; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    played.record = lv2.savedPatch();
    return played;
}

// The first frame at which the two differ, or -1.
int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return int64_t(i);
    return a.size() == b.size() ? -1 : int64_t(std::min(a.size(), b.size()));
}

const MidiAt kNote{0, 0x90, 57, 110};
MidiAt cc(int64_t frame, uint8_t controller, uint8_t value) { return {frame, 0xB0, controller, value}; }

float portUnitsOf(int32_t parameter, uint8_t value) {
    const ConversionLaw& law = parameterTable[parameter].law();
    const float x = float(value) / 127.0f;
    return law.unitsOf(law.whole ? float(law.wholeSettingFor(x)) : law.settingFor(x));
}

int32_t lpf() { return int32_t(paramLowPass); }

std::vector<Step> tail(std::vector<Step> steps, int32_t blocks = 6) {
    for (int32_t i = 0; i < blocks; ++i) steps.push_back({});
    return steps;
}

// The learned controller moves the cut-off at its frame, mid-block, as the
// same controller at the start of a block cut there does; the same message
// unlearned (or forgotten) changes nothing. The UI hears the binding, the
// value in the port's units, and the host that its state changed.
TEST_F(Lv2Learning, ALearnedControllerMovesItsParameterAtItsFrameUntilForgotten) {
    const Played learned = play(world, tail({{{lpf()}, kBlock, {kNote}}, {{}, kBlock, {cc(100, 20, 5)}}}));
    const Played cut = play(world, tail({{{lpf()}, kBlock, {kNote}}, {{}, 100, {}}, {{}, kBlock - 100, {cc(0, 20, 5)}}}));
    const Played unlearned = play(world, tail({{{}, kBlock, {kNote}}, {{}, kBlock, {cc(100, 20, 5)}}}));
    EXPECT_EQ(firstDifference(learned.left, cut.left), -1);
    EXPECT_EQ(firstDifference(learned.left, unlearned.left), kBlock + 100) << "the change starts at its frame";

    ASSERT_FALSE(learned.maps.empty());
    const LearnedMapMessage& bound = learned.maps.back();
    EXPECT_EQ(bound.parameterOf[20], lpf());
    EXPECT_EQ(bound.armed, LearnedControllers::none);
    ASSERT_EQ(learned.moves.size(), 1u);
    EXPECT_EQ(learned.moves[0].parameter, lpf());
    EXPECT_EQ(learned.moves[0].portValue, portUnitsOf(lpf(), 5));
    EXPECT_EQ(learned.stateChanges, 1);

    // Forgotten, the controller moves nothing: a later message of it sounds
    // as none.
    const auto forgotten = [&](bool again) {
        std::vector<Step> s = {{{lpf()}, kBlock, {kNote}}, {{}, kBlock, {cc(10, 20, 5)}}, {{forgetting(lpf())}}};
        s.push_back({{}, kBlock, again ? std::vector<MidiAt>{cc(30, 20, 120)} : std::vector<MidiAt>{}});
        return play(world, tail(s));
    };
    const Played withAgain = forgotten(true), withoutAgain = forgotten(false);
    EXPECT_EQ(firstDifference(withAgain.left, withoutAgain.left), -1);
    EXPECT_EQ(withAgain.maps.back().parameterOf[20], LearnedControllers::none);
    EXPECT_EQ(withAgain.moves.size(), 1u);
    EXPECT_EQ(withAgain.stateChanges, 2) << "the binding and the forget";
}

// In real time the engine takes the learned value at its frame as offline,
// and a writer brings the instance's saved sound along after.
TEST_F(Lv2Learning, InRealTimeItSoundsAsOfflineAndTheSavedSoundFollows) {
    const std::vector<Step> steps = tail({{{lpf()}, kBlock, {kNote}}, {{}, kBlock, {cc(100, 20, 5)}}});
    const Played offline = play(world, steps);
    const Played realTime = play(world, steps, true, offline.record);
    EXPECT_EQ(firstDifference(offline.left, realTime.left), -1);
    EXPECT_EQ(realTime.record, offline.record);
    const Played untouched = play(world, {});
    EXPECT_NE(offline.record, untouched.record) << "the learned value is the saved sound's";
}

// All sound off and all notes off stay what they are while learning waits;
// the next other controller binds, the wheel and the vibrato's own too.
TEST_F(Lv2Learning, OnlyControllersThatDoNotEndNotesAreLearned) {
    for (uint8_t controller : {1, 76, 77, 0, 119, 121, 127}) {
        SCOPED_TRACE(int(controller));
        const Played p = play(world, {{{lpf()}, kBlock, {cc(0, 123, 9), cc(5, 120, 9)}}, {{}, kBlock, {cc(3, controller, 9)}}});
        ASSERT_GE(p.maps.size(), 2u);
        const LearnedMapMessage& waiting = p.maps[p.maps.size() - 2];
        EXPECT_EQ(waiting.armed, lpf()) << "still waiting after 120 and 123";
        EXPECT_EQ(waiting.parameterOf[120], LearnedControllers::none);
        EXPECT_EQ(waiting.parameterOf[123], LearnedControllers::none);
        EXPECT_EQ(p.maps.back().parameterOf[controller], lpf());
        EXPECT_EQ(p.maps.back().armed, LearnedControllers::none);
    }
}

// The UI writes each learned value to the host's port; those writes come
// back as port changes after the controller moved on, and must not set the
// sound back. A value the host sets itself still wins.
TEST_F(Lv2Learning, TheUisReportComingBackThroughThePortLeavesTheSound) {
    const float first = portUnitsOf(lpf(), 5), second = portUnitsOf(lpf(), 90);
    const std::vector<Step> moves = {{{lpf()}, kBlock, {kNote}}, {{}, kBlock, {cc(10, 20, 5)}},
                                     {{}, kBlock, {cc(10, 20, 90)}}};
    std::vector<Step> echoed = moves;
    echoed.push_back({{}, kBlock, {}, lpf(), first});    // late: the controller is at 90 by now
    echoed.push_back({{}, kBlock, {}, lpf(), second});
    const Played quiet = play(world, tail(moves, 8));
    const Played withEchoes = play(world, tail(echoed));
    EXPECT_EQ(firstDifference(quiet.left, withEchoes.left), -1);
    ASSERT_EQ(withEchoes.moves.size(), 2u);
    EXPECT_EQ(withEchoes.moves[0].portValue, first);
    EXPECT_EQ(withEchoes.moves[1].portValue, second);

    std::vector<Step> hostWins = echoed;
    hostWins.push_back({{}, kBlock, {}, lpf(), first});
    const Played host = play(world, tail(hostWins, 5));
    EXPECT_EQ(firstDifference(quiet.left, host.left), int64_t(5 * kBlock)) << "the host's own value, at its run";
}

// The learned map is kept in the plug-in's state: restored into another
// instance, the controller moves the same parameter there.
TEST_F(Lv2Learning, TheLearnedMapComesBackWithTheState) {
    Lv2Instance learner(world);
    ASSERT_TRUE(learner.create(44100.0, kBlock));
    const int32_t parameter = lpf();
    learner.queuePatchSet(KOR_LV2_LEARN_URI, LV2_ATOM__Int, &parameter, sizeof parameter);
    learner.run(kBlock, {});
    learner.run(kBlock, {cc(0, 20, 64)});   // binds controller 20
    EXPECT_GT(learner.savedPatch().size(), size_t(kRecordSize)) << "the map after the record";
    LilvState* state = learner.save();
    ASSERT_NE(state, nullptr);

    const auto moved = [&](bool restored) {
        Lv2Instance lv2(world);
        EXPECT_TRUE(lv2.create(44100.0, kBlock));
        if (restored) lv2.restore(state);
        std::vector<float> left;
        for (const std::vector<MidiAt>& midi : {std::vector<MidiAt>{kNote}, std::vector<MidiAt>{cc(0, 20, 5)},
                                                std::vector<MidiAt>{}, std::vector<MidiAt>{}}) {
            lv2.run(kBlock, midi);
            left.insert(left.end(), lv2.left.begin(), lv2.left.begin() + kBlock);
        }
        return left;
    };
    const std::vector<float> restored = moved(true), again = moved(true);
    EXPECT_EQ(firstDifference(restored, again), -1);
    // The same state with the controller forgotten: it then moves nothing.
    std::vector<float> unmapped;
    {
        Lv2Instance lv2(world);
        ASSERT_TRUE(lv2.create(44100.0, kBlock));
        lv2.restore(state);
        const int32_t none = lpf();
        lv2.queuePatchSet(KOR_LV2_FORGET_URI, LV2_ATOM__Int, &none, sizeof none);
        for (const std::vector<MidiAt>& midi : {std::vector<MidiAt>{kNote}, std::vector<MidiAt>{cc(0, 20, 5)},
                                                std::vector<MidiAt>{}, std::vector<MidiAt>{}}) {
            lv2.run(kBlock, midi);
            unmapped.insert(unmapped.end(), lv2.left.begin(), lv2.left.begin() + kBlock);
        }
    }
    EXPECT_EQ(firstDifference(restored, unmapped), kBlock) << "the restored map moves the cut-off at the controller";
    lilv_state_free(state);
}

}  // namespace
