// Ten thousand changes of every kind reach one instance from host threads,
// the editor and the audio thread itself while it renders; the audio thread
// notes where (before which engine call) it applied each. A second instance,
// on one thread, renders the same blocks and applies the same changes at the
// same places: every sample must be the same. Run under ThreadSanitizer
// too, which sees any access the hand-over leaves unordered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "editor_commands.h"
#include "editor_session.h"
#include "headless/headless_editor.h"
#include "input.h"
#include "shell_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::thread::id> audioThreadId{};

// Answers the process level as a real-time host does: its audio thread is
// real time, every other thread a user thread.
VstIntPtr realTimeHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetCurrentProcessLevel)
        return std::this_thread::get_id() == audioThreadId.load() ? kVstProcessLevelRealtime : kVstProcessLevelUser;
    return 0;
}

struct Landed {
    int64_t call;   // engine calls (slices and notes) made before it was applied
    SoundCommand command;
    PatchRecord record;   // a record command's, which it points at only while applied
};

// Counts the engine calls of one instance and, while recording, notes each
// command with the count it was applied at; while replaying applies the
// recorded commands at the same counts.
struct Landing {
    SynthCore* core = nullptr;
    int64_t calls = 0;
    std::vector<Landed> landed;
    size_t replayed = 0;
    bool replaying = false;
    std::atomic<int> bySomeoneElse{0};

    void beforeCall() {
        if (replaying)
            while (replayed < landed.size() && landed[replayed].call == calls) {
                // Built in place: the tables a writer built are long gone,
                // and an in-place build gives the same samples.
                const Landed& l = landed[replayed++];
                SoundCommand c = l.command;
                c.wave = c.mod = nullptr;
                if (c.kind == CommandKind::record) c.record = &l.record;
                core->applyCommand(c, true);
            }
        ++calls;
    }
};

void noteSeen(void* context, int32_t, int32_t, int32_t) { static_cast<Landing*>(context)->beforeCall(); }
void sliceSeen(void* context, int32_t) { static_cast<Landing*>(context)->beforeCall(); }
void commandApplied(void* context, const SoundCommand& command, bool byAudioThread) {
    auto* landing = static_cast<Landing*>(context);
    if (landing->replaying) return;
    if (!byAudioThread) ++landing->bySomeoneElse;
    landing->landed.push_back({landing->calls, command, command.record ? *command.record : PatchRecord{}});
}

struct Watched {
    std::unique_ptr<korVst> fx;
    Landing landing;
    EngineCallWatch calls{&landing, noteSeen, sliceSeen};
    CommandWatch commands{&landing, commandApplied};

    Watched() : fx(new korVst(realTimeHost)) {
        SynthCore& core = fx->synthCore();
        landing.core = &core;
        landing.landed.reserve(1 << 15);
        AEffect* e = fx->getAeffect();
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        core.engineWatch = &calls;
        core.handOver->watch = &commands;
    }
};

constexpr int32_t kBlock = 128;

// The events of block b, the same for both instances.
void eventsOf(int64_t b, MidiBatch& batch) {
    const uint8_t note = uint8_t(40 + (b * 7) % 40);
    if (b % 3 == 0) batch.add(int32_t(b % kBlock), 0x90, note, uint8_t(60 + b % 60));
    if (b % 3 == 1) batch.add(int32_t((b * 5) % kBlock), 0x80, uint8_t(40 + ((b - 1) * 7) % 40), 0);
    if (b % 97 == 0) batch.add(3, 0xB0, 123, 0);
    if (b % 13 == 0) batch.add(64, 0xE0, uint8_t(b % 128), uint8_t(b % 100));
}

// Records: valid ones, one with envelope levels out of range, one whose
// header is wrong, one too short.
std::vector<std::vector<uint8_t>> chunksFor(korVst* fx) {
    AEffect* e = fx->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> base(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::vector<std::vector<uint8_t>> chunks(4, base);
    PatchRecord r;
    std::memcpy(&r, base.data(), sizeof r);
    r.ampAttackMs = 300;
    r.modMode = 3;
    r.components[1] = r.components[0];
    r.components[1].kind = 3;
    r.alias = 20;
    std::memcpy(chunks[0].data(), &r, sizeof r);
    for (int at : {100, 101, 124, 125, 126, 127}) chunks[1][size_t(at)] = 0x7F;
    chunks[2][0] = 1;
    chunks[3].resize(100);
    return chunks;
}

TEST(Threading, EveryChangeLandsWhereTheReplayPutsIt) {
    Watched live;
    korVst* fx = live.fx.get();
    AEffect* e = fx->getAeffect();
    SynthCore& core = fx->synthCore();
    const std::vector<std::vector<uint8_t>> chunks = chunksFor(fx);
    static ProgramBank programs{};   // the test's own: the factory programs are shared and read-only
    for (int slot = 1; slot <= 3; ++slot) {
        PatchRecord record;
        std::memcpy(&record, chunks[0].data(), sizeof record);
        record.ampReleaseMs = 200 * slot;
        record.hpfCutoff = 50.0f * float(slot);
        programs.slots[slot] = record;
    }
    core.factoryPrograms = &programs;
    e->numPrograms = core.numPrograms = 4;

    // Opened before the other threads start: building the layout is not one
    // of the changes under test.
    HeadlessEditor editor(core, fx->constructedFlag());
    editor.open();
    std::atomic<int> writersLeft{5};
    std::atomic<int> changes{0};
    std::vector<float> played;
    played.reserve(size_t(kBlock) * 40000);
    std::thread audio([&] {
        audioThreadId = std::this_thread::get_id();
        StereoBuffer out(kBlock);
        int64_t quietBlocks = 0;
        for (int64_t b = 0; quietBlocks < 8 && b < 40000; ++b) {
            if (writersLeft.load() == 0) ++quietBlocks;
            // The host's own automation, on its audio thread in real time.
            if (b % 5 == 0 && writersLeft.load() > 0) {
                e->setParameter(e, int32_t(b % 28), float(b % 9) / 8.0f);
                changes.fetch_add(1);
            }
            if (b % 211 == 0 && writersLeft.load() > 0) {
                e->dispatcher(e, effSetProgram, 0, b % 4, nullptr, 0.0f);
                changes.fetch_add(1);
            }
            MidiBatch batch;
            eventsOf(b, batch);
            batch.send(fx);
            out.render(fx, kBlock);
            played.insert(played.end(), out.left.begin(), out.left.end());
            // Blocks of a real-time host come at their own pace.
            if (b % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::vector<std::thread> hosts;
    for (int t = 0; t < 3; ++t)
        hosts.emplace_back([&, t] {
            char text[kVstMaxProgNameLen];
            for (int step = 0; step < 4000; ++step) {
                const int32_t index = (step * 7 + t) % 29;
                switch ((step + t) % 8) {
                case 0: e->dispatcher(e, effSetProgram, 0, step % 4, nullptr, 0.0f); break;
                case 1: {
                    const std::vector<uint8_t>& c = chunks[size_t(step / 8 + t) % chunks.size()];
                    e->dispatcher(e, effSetChunk, 0, VstIntPtr(c.size()), const_cast<uint8_t*>(c.data()), 0.0f);
                    break;
                }
                case 2: e->getParameter(e, index); break;
                case 3: e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.0f); break;
                case 4:
                    if (t == 0) {   // one thread asks for chunks: a host's save
                        void* data = nullptr;
                        e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
                    } else {
                        e->dispatcher(e, effGetProgramNameIndexed, 0, step % 4, text, 0.0f);
                    }
                    break;
                default: e->setParameter(e, index, float((step * 13 + t) % 17) / 16.0f); break;
                }
                if ((step + t) % 8 < 2 || (step + t) % 8 > 4) changes.fetch_add(1);
            }
            writersLeft.fetch_sub(1);
        });
    double longestPaint = 0.0;
    std::thread editorThread([&] {
        EditorSession session;
        session.core = &core;
        session.ownerConstructed = fx->constructedFlag();
        ControlNode knob{};
        knob.kind = kindKnob;
        for (int step = 0; step < 1200; ++step) {
            const Clock::time_point start = Clock::now();
            editor.paint();
            longestPaint = std::max(longestPaint, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            knob.index = step % 28;
            editControlValue(session, &knob, float(step % 7) / 6.0f);
            if (step % 50 == 0) core.editorCommand(&core, cmdKeep, eventRelease);
            changes.fetch_add(1);
        }
        writersLeft.fetch_sub(1);
    });
    // A second editor-like writer: the editor's knobs on another thread.
    std::thread second([&] {
        for (int step = 0; step < 1000; ++step) {
            core.changeParameter(step % 28, float(step % 11) / 10.0f, ChangeBy::editor);
            changes.fetch_add(1);
        }
        writersLeft.fetch_sub(1);
    });
    for (std::thread& h : hosts) h.join();
    editorThread.join();
    second.join();
    audio.join();
    editor.close();

    EXPECT_GE(changes.load(), 10000);
    EXPECT_EQ(live.landing.bySomeoneElse.load(), 0) << "every change the audio thread's own";
    EXPECT_EQ(core.handOver->claimsWhileProcessing.load(), 0u);
    EXPECT_EQ(live.fx->audioRequests().dropped.load(), 0u);
    // The writers take turns, so the editor's paint waits for the changes
    // queued before it and never for a writer that keeps coming back.
    RecordProperty("longestPaintMs", std::to_string(longestPaint));
    EXPECT_LT(longestPaint, 50.0) << "the editor waited for its turn";
    ASSERT_GT(live.landing.landed.size(), 1000u);

    // The same blocks on one thread, each change applied where it landed.
    Watched replay;
    replay.landing.landed = live.landing.landed;
    replay.landing.replaying = true;
    const int64_t blocks = int64_t(played.size()) / kBlock;
    StereoBuffer out(kBlock);
    for (int64_t b = 0; b < blocks; ++b) {
        MidiBatch batch;
        eventsOf(b, batch);
        batch.send(replay.fx.get());
        out.render(replay.fx.get(), kBlock);
        ASSERT_EQ(0, std::memcmp(out.left.data(), played.data() + b * kBlock, sizeof(float) * kBlock))
            << "block " << b << " of " << blocks;
    }
    EXPECT_EQ(replay.landing.replayed, replay.landing.landed.size());
}

}  // namespace
