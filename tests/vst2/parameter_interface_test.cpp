// The host's parameter, program and chunk requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "shell_test_support.h"
#include "learned_binding.h"

namespace {

class ParameterInterface : public ::testing::Test {
protected:
    void SetUp() override { fx.reset(makeInstance()); }
    VstIntPtr dispatch(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        AEffect* e = fx->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    std::string text(int32_t opcode, int32_t index = 0, VstIntPtr value = 0) {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        buffer[255] = 0;
        dispatch(opcode, index, value, buffer);
        return buffer;
    }
    EngineState& engine() { return *fx->synthCore().engine; }
    SynthCore& core() { return fx->synthCore(); }
    // Puts a valid record named `name` with the given attack time into a bank slot.
    void fillSlot(int slot, const char* name, int32_t attackMs) {
        fx->synthCore().capturePatch();
        PatchRecord record = core().sound;
        std::memset(record.programName, 0, sizeof record.programName);
        std::strncpy(record.programName, name, sizeof record.programName);
        record.ampAttackMs = attackMs;
        programs.slots[slot] = record;
        core().factoryPrograms = &programs;
    }

    // The test's own programs: the factory ones are shared by every
    // instance and read-only. Declared first, so it outlives the instance.
    ProgramBank programs{};
    std::unique_ptr<korVst> fx;
};

TEST_F(ParameterInterface, GetParameterAndDisplayShareOneRead) {
    AEffect* e = fx->getAeffect();
    const float first = e->getParameter(e, 5);
    core().sound.modMode = 3;   // visible only to a fresh read
    EXPECT_EQ(e->getParameter(e, 5), first);   // consumes the cache
    EXPECT_EQ(e->getParameter(e, 5), 1.0f);    // reads the engine again

    e->getParameter(e, 3);
    const float before = e->getParameter(e, 3) ;  // empties the cache again
    e->getParameter(e, 3);                        // fills it
    e->setParameter(e, 3, 0.0f);
    EXPECT_EQ(e->getParameter(e, 3), before) << "a write leaves the cache alone";

    EXPECT_EQ(text(effGetParamDisplay, 5), "3:Tri");
    core().sound.modMode = 2;
    EXPECT_EQ(e->getParameter(e, 5), 1.0f) << "display then value reads once";
}

TEST_F(ParameterInterface, NamesLabelsAndTexts) {
    EXPECT_EQ(text(effGetParamName, 0), "Form");
    EXPECT_EQ(text(effGetParamName, 26), "Chorus");
    EXPECT_EQ(text(effGetParamLabel, 26), "%");
    EXPECT_EQ(text(effGetParamLabel, 9), "ms");
    EXPECT_EQ(text(effGetParamLabel, 0), "");
    EXPECT_EQ(text(effGetParamName, 29), "");
    EXPECT_EQ(text(effGetParamName, -1), "");
    EXPECT_EQ(text(effGetParamDisplay, 24), "20000");
    EXPECT_EQ(text(effGetParamDisplay, 99), "");
    AEffect* e = fx->getAeffect();
    EXPECT_EQ(e->getParameter(e, 29), 0.0f);
    EXPECT_EQ(e->getParameter(e, -5), 0.0f);
    e->setParameter(e, 40, 0.5f);   // ignored
    // Every setting can be automated; "Names", which changes no sound,
    // cannot, and its text is the sound's name, not what the query before
    // it left behind.
    for (int32_t i = 0; i < 28; ++i) EXPECT_EQ(dispatch(effCanBeAutomated, i), 1) << i;
    EXPECT_EQ(dispatch(effCanBeAutomated, 28), 0);
    EXPECT_EQ(dispatch(effCanBeAutomated, 29), 0);
    std::strcpy(core().sound.programName, "A rather long name");
    EXPECT_EQ(text(effGetParamDisplay, 24), "20000");
    EXPECT_EQ(text(effGetParamDisplay, 28), "A rathe") << "cut to the standard's 8-byte text";
    EXPECT_EQ(text(effGetParamDisplay, 28), "A rathe") << "a second query, from the cache";
}

TEST_F(ParameterInterface, HostValuesOutsideTheRangeAreClamped) {
    AEffect* e = fx->getAeffect();
    e->setParameter(e, 0, 7.5f);
    EXPECT_EQ(core().sound.form, 63);
    EXPECT_EQ(fx->synthCore().paramValues[0], 1.0f);
    e->setParameter(e, 5, -3.0f);
    EXPECT_EQ(core().sound.modMode, 1);
    e->setParameter(e, 27, std::nanf(""));
    EXPECT_GE(core().sound.alias, 0);
    EXPECT_LE(core().sound.alias, 100);
}

TEST_F(ParameterInterface, EveryProgramRequestLoadsTheProgramAskedFor) {
    fillSlot(5, "five", 1200);
    fillSlot(3, "three", 40);
    fx->synthCore().numPrograms = 6;
    fx->getAeffect()->numPrograms = 6;

    // The first request after start-up as well as every later one.
    for (int32_t program : {5, 3, 5}) {
        dispatch(effSetProgram, 0, program);
        EXPECT_EQ(core().sound.ampAttackMs, program == 5 ? 1200 : 40) << program;
        EXPECT_EQ(dispatch(effGetProgram), program);
        EXPECT_EQ(text(effGetProgramName), program == 5 ? "five" : "three");
        EXPECT_NEAR(fx->synthCore().paramValues[9], std::sqrt((program == 5 ? 1200 : 40) * 0.0005f), 1e-6f);
    }
    dispatch(effSetProgram, 0, 9);   // beyond the program count: ignored
    EXPECT_EQ(dispatch(effGetProgram), 5);
}

TEST_F(ParameterInterface, TheUserProgramChangesOnlyByAChunkAndKeepsItsName) {
    fillSlot(5, "five", 1200);
    fillSlot(3, "three", 40);
    fx->synthCore().numPrograms = 6;
    fx->getAeffect()->numPrograms = 6;
    EXPECT_EQ(text(effGetProgramNameIndexed, 0), "[user]") << "nothing stored yet";
    dispatch(effSetProgram, 0, 0);   // an empty user slot loads nothing
    EXPECT_EQ(dispatch(effGetProgram), 0);

    // A host's chunk becomes the user program, with its own name, and the
    // current program: the host is told to read both again.
    fillSlot(1, "restored", 777);
    PatchRecord chunk = core().programSlot(1);
    dispatch(effSetProgram, 0, 5);
    const int updatesBefore = hostDisplayUpdates();
    ASSERT_EQ(dispatch(effSetChunk, 0, kRecordSize, &chunk), kRecordSize);
    EXPECT_EQ(text(effGetProgramNameIndexed, 0), "restored");
    EXPECT_EQ(dispatch(effGetProgram), 0);
    EXPECT_EQ(text(effGetProgramName), "restored");
    EXPECT_EQ(hostDisplayUpdates(), updatesBefore + 1);
    PatchRecord refused = chunk;
    refused.zeroWord = 1;
    dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(dispatch(effSetChunk, 0, kRecordSize, &refused), 0);
    EXPECT_EQ(dispatch(effGetProgram), 5) << "a refused chunk changes nothing";
    EXPECT_EQ(hostDisplayUpdates(), updatesBefore + 1);
    for (int32_t program : {5, 3, 1, 5}) dispatch(effSetProgram, 0, program);
    EXPECT_EQ(core().sound.ampAttackMs, 1200);
    EXPECT_STREQ(core().userProgram.programName, "restored") << "browsing leaves the user program";
    dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(core().sound.ampAttackMs, 777);
    EXPECT_EQ(text(effGetProgramName), "restored");

    // A sound without a name is the "[user]" program.
    chunk.programName[0] = 0;
    ASSERT_EQ(dispatch(effSetChunk, 0, kRecordSize, &chunk), kRecordSize);
    EXPECT_EQ(text(effGetProgramNameIndexed, 0), "[user]");
    EXPECT_EQ(text(effGetProgramName), "[user]");
}

TEST_F(ParameterInterface, ProgramNamesFitTheHostsBuffer) {
    fillSlot(1, "", 10);
    std::memset(programs.slots[1].programName, 'n', kNameCapacity);   // no NUL at all
    EXPECT_EQ(text(effGetProgramNameIndexed, 1), std::string(kVstMaxProgNameLen - 1, 'n'));
    char name[kVstMaxProgNameLen];
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 128, 0, name), 0);
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, -1, 0, name), 0);
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 0, 0, name), 1);
}

TEST_F(ParameterInterface, ChunkRoundTripRestoresTheSound) {
    AEffect* e = fx->getAeffect();
    e->setParameter(e, 9, 0.5f);    // attack 500 ms
    e->setParameter(e, 24, 0.5f);   // lpf 5000 Hz
    e->setParameter(e, 26, 1.0f);   // chorus depth 2
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    ASSERT_EQ(size, kRecordSize);
    std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(std::memcmp(saved.data() + 4, "kor041", 7), 0);

    std::unique_ptr<korVst> other(makeInstance());
    AEffect* o = other->getAeffect();
    EXPECT_EQ(o->dispatcher(o, effSetChunk, 0, size, saved.data(), 0.0f), size);
    const PatchRecord& restored = other->synthCore().sound;
    EXPECT_EQ(restored.ampAttackMs, 500);
    EXPECT_FLOAT_EQ(restored.lpfCutoff, 5000.0f);
    EXPECT_FLOAT_EQ(restored.chorusDepth, 2.0f);
    EXPECT_FLOAT_EQ(other->synthCore().paramValues[9], 0.5f) << "values are refreshed";
    EXPECT_EQ(o->getParameter(o, 0), 0.0f) << "Form reads 0 after a load";

    void* again = nullptr;
    o->dispatcher(o, effGetChunk, 0, 0, &again, 0.0f);
    EXPECT_EQ(std::memcmp(again, saved.data(), size_t(size)), 0);
}

// The bank's chunk is the instance's state, its extras after the record; a
// program's chunk, like a patch file, is the record alone.
TEST_F(ParameterInterface, TheBankChunkCarriesTheExtrasAndAProgramChunkDoesNot) {
    SynthCore& core = fx->synthCore();
    core.setExactPitch(true);
    bindController(core, 20, 3);
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, kRecordSize);
    const std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    void* program = nullptr;
    EXPECT_EQ(dispatch(effGetChunk, 1, 0, &program), kRecordSize);
    const std::vector<uint8_t> record(static_cast<uint8_t*>(program), static_cast<uint8_t*>(program) + kRecordSize);

    std::unique_ptr<korVst> other(makeInstance());
    AEffect* o = other->getAeffect();
    // A program chunk leaves the extras alone; the bank's brings them.
    EXPECT_EQ(o->dispatcher(o, effSetChunk, 1, size, const_cast<uint8_t*>(state.data()), 0.0f), size);
    EXPECT_FALSE(other->synthCore().exactPitchOn());
    EXPECT_EQ(o->dispatcher(o, effSetChunk, 0, size, const_cast<uint8_t*>(state.data()), 0.0f), size);
    EXPECT_TRUE(other->synthCore().exactPitchOn());
    EXPECT_EQ(other->synthCore().extras.learned.parameterOf[20], 3);
    void* again = nullptr;
    EXPECT_EQ(o->dispatcher(o, effGetChunk, 0, 0, &again, 0.0f), size);
    EXPECT_EQ(std::memcmp(again, state.data(), size_t(size)), 0);
    EXPECT_EQ(o->dispatcher(o, effSetChunk, 1, kRecordSize, const_cast<uint8_t*>(record.data()), 0.0f), kRecordSize);
    EXPECT_TRUE(other->synthCore().exactPitchOn());
}

// The host copies a chunk after getChunk returns; a sound loaded meanwhile,
// from another thread or by the host itself, must not change those bytes.
TEST_F(ParameterInterface, HandedOutChunkKeepsItsBytesUntilTheNextGetChunk) {
    AEffect* e = fx->getAeffect();
    e->setParameter(e, 9, 0.5f);
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    std::vector<uint8_t> captured(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::vector<uint8_t> other = captured;
    other[28] = 'Z';   // another program name
    const int32_t attack = 1200;
    std::memcpy(other.data() + offsetof(PatchRecord, ampAttackMs), &attack, sizeof attack);
    // Loading the altered sound and then moving a parameter changes the live state twice while the
    // host still holds the first pointer.
    ASSERT_EQ(dispatch(effSetChunk, 0, size, other.data()), size);
    e->setParameter(e, 24, 0.25f);
    EXPECT_EQ(std::memcmp(data, captured.data(), size_t(size)), 0);

    void* next = nullptr;
    dispatch(effGetChunk, 0, 0, &next);
    EXPECT_EQ(static_cast<uint8_t*>(next)[28], 'Z');
}

// Host threads asking for chunks at the same time each get a copy of their
// own: the copy one thread holds survives the chunks of as many other threads
// as there are copies less one, each of them taken of another sound.
TEST_F(ParameterInterface, EachThreadsChunkSurvivesTheChunksOfOtherThreads) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    const std::vector<uint8_t> captured(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    for (int t = 1; t < ChunkCopies::kThreads; ++t) {
        std::thread([&] {
            PatchRecord other;
            std::memcpy(&other, captured.data(), sizeof other);
            other.programName[0] = char('A' + t);
            ASSERT_EQ(dispatch(effSetChunk, 0, size, &other), size);
            void* mine = nullptr;
            dispatch(effGetChunk, 0, 0, &mine);
            EXPECT_NE(mine, data);
            EXPECT_EQ(static_cast<PatchRecord*>(mine)->programName[0], 'A' + t);
        }).join();
    }
    EXPECT_EQ(std::memcmp(data, captured.data(), size_t(size)), 0);

    void* again = nullptr;
    dispatch(effGetChunk, 0, 0, &again);
    EXPECT_EQ(again, data) << "a thread that asks again gets its own copy back";
    EXPECT_EQ(static_cast<PatchRecord*>(again)->programName[0], 'A' + ChunkCopies::kThreads - 1);
}

// Envelope levels out of range in a chunk are clamped as it is loaded, on
// the host's thread: the saved chunk is the same before and after a note has
// sounded, and the sound is that of the clamped levels.
TEST_F(ParameterInterface, OutOfRangeLevelsAreClampedWhenTheChunkIsLoaded) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    std::vector<uint8_t> hostile(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::vector<uint8_t> clamped = hostile;
    const struct {
        size_t offset;
        uint8_t given, kept;
    } levels[] = {{100, 0x7F, 100}, {101, 0x80, 0x9C}, {124, 0x65, 100},
                  {125, 0x9B, 0x9C}, {126, 0x7F, 100}, {127, 0x64, 100}};
    for (const auto& l : levels) {
        hostile[l.offset] = l.given;
        clamped[l.offset] = l.kept;
    }
    ASSERT_EQ(dispatch(effSetChunk, 0, size, hostile.data()), size);
    void* before = nullptr;
    dispatch(effGetChunk, 0, 0, &before);
    EXPECT_EQ(std::memcmp(before, clamped.data(), size_t(size)), 0);

    std::unique_ptr<korVst> reference(makeInstance());
    AEffect* r = reference->getAeffect();
    ASSERT_EQ(r->dispatcher(r, effSetChunk, 0, size, clamped.data(), 0.0f), size);
    StereoBuffer out(2048), expected(2048);
    for (korVst* instance : {fx.get(), reference.get()}) {
        MidiBatch batch;
        batch.add(0, 0x90, 60, 100);
        batch.send(instance);
    }
    out.render(fx.get(), 2048);
    expected.render(reference.get(), 2048);
    EXPECT_EQ(out.left, expected.left);
    EXPECT_NE(*std::max_element(out.left.begin(), out.left.end()), 0.0f);

    void* after = nullptr;
    dispatch(effGetChunk, 0, 0, &after);
    EXPECT_EQ(std::memcmp(after, clamped.data(), size_t(size)), 0) << "a note wrote nothing back";
}

TEST_F(ParameterInterface, RejectedOrEmptyChunksChangeNothing) {
    AEffect* e = fx->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    std::vector<uint8_t> bad(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    bad[6] = 'X';
    const int32_t attack = core().sound.ampAttackMs;
    EXPECT_EQ(dispatch(effSetChunk, 0, size, bad.data()), 0);
    EXPECT_EQ(dispatch(effSetChunk, 0, 12, bad.data()), 0);   // shorter than its header
    EXPECT_EQ(core().sound.ampAttackMs, attack);

    fx->synthCore().paramValues[9] = 0.77f;
    EXPECT_EQ(dispatch(effSetChunk, 0, 0, bad.data()), 0);
    EXPECT_NE(fx->synthCore().paramValues[9], 0.77f) << "an empty chunk still refreshes the values";
    EXPECT_EQ(e->getParameter(e, 9), fx->synthCore().paramValues[9]);
}

}  // namespace
