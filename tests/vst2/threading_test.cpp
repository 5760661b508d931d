// Setting changes from a host thread while the audio thread renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor_commands.h"
#include "editor_session.h"
#include "headless/headless_editor.h"
#include "input.h"
#include "parameter_table.h"
#include "shell_test_support.h"

namespace {

TEST(Threading, WritersAndTheRendererNeverOverlap) {
    std::unique_ptr<korVst> fx(makeInstance());
    AEffect* e = fx->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        StereoBuffer out(256);
        for (int block = 0; block < 400; ++block) {
            MidiBatch batch;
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
        while (!done || step < 40) {
            e->setParameter(e, (step * 7) % 28, float(step % 5) / 4.0f);
            if (step % 3 == 0) {
                void* captured = nullptr;
                e->dispatcher(e, effGetChunk, 0, 0, &captured, 0.0f);
            }
            ++step;
        }
    });
    // Both writers make a few dozen calls at least, however soon the audio
    // thread is done.
    int round = 0;
    while (!done || round < 40) {
        const float x = float(round % 11) / 10.0f;
        e->setParameter(e, round % 28, x);
        if (round % 7 == 0) e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f);
        if (round % 5 == 0) e->dispatcher(e, effSetChunk, 0, size, chunk.data(), 0.0f);
        ++round;
    }
    audio.join();
    automation.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(round, 0);
}

// Tunings change from a host thread (states) and the editor (files, exact
// pitch) while the audio thread renders and applies tuning messages; host
// threads write the state, which reads the notes the audio thread retuned.
TEST(Threading, TuningsAndTuningMessagesWhileTheAudioThreadRenders) {
    std::unique_ptr<korVst> fx(makeInstance());
    AEffect* e = fx->getAeffect();
    SynthCore& core = fx->synthCore();
    const std::filesystem::path scale = std::filesystem::temp_directory_path() / "kor-threading-seven.scl";
    {
        std::FILE* f = std::fopen(scale.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("seven\n7\n171.4\n342.9\n514.3\n685.7\n857.1\n1028.6\n2/1\n", f);
        std::fclose(f);
    }
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        StereoBuffer out(256);
        for (int block = 0; block < 400; ++block) {
            MidiBatch batch;
            batch.add(block % 200, uint8_t(block % 2 ? 0x80 : 0x90), uint8_t(48 + block % 24), 100);
            batch.send(fx.get());
            char dump[] = {char(0xF0), 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, char(48 + block % 24), char(50 + block % 7), 0x10, 0x00, char(0xF7)};
            VstMidiSysexEvent sysex{};
            sysex.type = kVstSysExType;
            sysex.byteSize = sizeof sysex;
            sysex.deltaFrames = block % 256;
            sysex.dumpBytes = int32_t(sizeof dump);
            sysex.sysexDump = dump;
            std::vector<uint8_t> storage(sizeof(VstEvents) + sizeof(VstEvent*));
            auto* list = reinterpret_cast<VstEvents*>(storage.data());
            list->numEvents = 1;
            reinterpret_cast<VstEvent**>(storage.data() + offsetof(VstEvents, events))[0] =
                reinterpret_cast<VstEvent*>(&sysex);
            e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
            out.render(fx.get(), 256);
            for (float v : out.left)
                if (!std::isfinite(v)) finite = false;
        }
        done = true;
    });
    std::thread editor([&] {
        int step = 0;
        while (!done || step < 20) {
            if (step % 3 == 0) loadTuningFrom(core, false, scale.string().c_str());
            if (step % 3 == 1) toggleExactPitch(core);
            if (step % 3 == 2) useEqualTemperament(core);
            ++step;
        }
    });
    int round = 0;
    while (!done || round < 20) {
        void* data = nullptr;
        const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
        std::vector<uint8_t> state(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        if (round % 4 == 0) e->dispatcher(e, effSetChunk, 0, size, state.data(), 0.0f);
        ++round;
    }
    audio.join();
    editor.join();
    std::filesystem::remove(scale);
    EXPECT_TRUE(finite);
}

std::string patchFileForLoad;

bool answerWithPatchFile(const FileDialogRequest& request, char* path, int32_t capacity) {
    if (request.forSaving || patchFileForLoad.size() >= size_t(capacity)) return false;
    std::memcpy(path, patchFileForLoad.c_str(), patchFileForLoad.size() + 1);
    return true;
}

// A host that, like most, reads the value and its text back whenever the
// editor reports an edit or a changed display, on the editor's thread, from
// inside the report.
std::atomic<int> hostReadBacks{0};

VstIntPtr readingHost(AEffect* e, int32_t opcode, int32_t index, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (e && (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterUpdateDisplay)) {
        ++hostReadBacks;
        char text[kVstMaxProgNameLen];
        e->getParameter(e, index);
        e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.0f);
        e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f);
    }
    return 0;
}

// Everything that may reach one instance at once: eight host threads reading
// and writing parameters, programs and chunks, the editor's knobs and
// commands, and the audio thread rendering notes. Run under ThreadSanitizer,
// every reader and writer must be ordered with the others.
TEST(Threading, HostThreadsTheEditorAndTheAudioThreadTogether) {
    std::unique_ptr<korVst> fx(new korVst(readingHost));
    fx->getAeffect()->dispatcher(fx->getAeffect(), effMainsChanged, 0, 1, nullptr, 0.0f);
    AEffect* e = fx->getAeffect();
    SynthCore& core = fx->synthCore();
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // Envelope levels out of range (amp sustain, mod hold): loading clamps
    // them, and the notes the audio thread starts must not.
    chunk[offsetof(PatchRecord, ampSustainLevel)] = 0x7F;
    chunk[offsetof(PatchRecord, modHoldLevel)] = 0x80;
    // Three programs to switch between, each a little different, in a bank
    // of the test's own (the factory programs are shared and read-only).
    static ProgramBank programs{};
    for (int slot = 1; slot <= 3; ++slot) {
        PatchRecord record;
        std::memcpy(&record, chunk.data(), sizeof record);
        std::snprintf(record.programName, sizeof record.programName, "program %d", slot);
        record.ampAttackMs = 100 * slot;
        programs.slots[slot] = record;
    }
    core.factoryPrograms = &programs;
    e->numPrograms = core.numPrograms = 4;
    patchFileForLoad = (std::filesystem::temp_directory_path() / "kor041-threading.bin").string();
    if (std::FILE* f = std::fopen(patchFileForLoad.c_str(), "wb")) {
        std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
    }
    fileDialogHook = answerWithPatchFile;

    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::atomic<int> badChunks{0};
    std::thread audio([&] {
        StereoBuffer out(256);
        for (int block = 0; block < 300; ++block) {
            MidiBatch batch;
            batch.add(block % 256, uint8_t(block % 2 ? 0x80 : 0x90), uint8_t(48 + block % 24), 100);
            batch.send(fx.get());
            out.render(fx.get(), 256);
            for (float v : out.left)
                if (!std::isfinite(v)) finite = false;
        }
        done = true;
    });
    // Every thread makes a few dozen calls at least, however soon the audio
    // thread is done.
    std::vector<std::thread> hosts;
    for (int t = 0; t < 8; ++t)
        hosts.emplace_back([&, t] {
            char text[kVstMaxProgNameLen];
            for (int step = t; !done || step < 8 * 40; step += 8) {
                const int32_t index = step % 29;
                switch (step % 9) {
                case 0: e->setParameter(e, index, float(step % 5) / 4.0f); break;
                case 1: e->getParameter(e, index); break;
                case 2: e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.0f); break;
                case 3: e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f); break;
                case 4: e->dispatcher(e, effGetProgramNameIndexed, step % 4, 0, text, 0.0f); break;
                case 5: e->dispatcher(e, effSetProgram, 0, step % 4, nullptr, 0.0f); break;
                case 6: e->dispatcher(e, effSetChunk, 0, size, chunk.data(), 0.0f); break;
                default: {
                    // Each thread copies the chunk it asked for, while the
                    // others ask for theirs; each must hold a whole record.
                    void* captured = nullptr;
                    const VstIntPtr n = e->dispatcher(e, effGetChunk, 0, 0, &captured, 0.0f);
                    PatchRecord copy;
                    std::memcpy(&copy, captured, size_t(n));
                    if (n != kRecordSize || copy.recordSize != kRecordSize || copy.ampSustainLevel > 100 ||
                        copy.modHoldLevel < -100)
                        ++badChunks;
                    break;
                }
                }
            }
        });
    std::thread editor([&] {
        EditorSession session;
        session.core = &core;
        session.ownerConstructed = fx->constructedFlag();
        ControlNode knob{};
        knob.kind = kindKnob;   // an edit the host hears of
        for (int step = 0; !done || step < 60; ++step) {
            knob.index = step % 28;
            editControlValue(session, &knob, float(step % 7) / 6.0f);
            if (step % 5 == 0) core.editorCommand(&core, cmdKeep, eventRelease);
            if (step % 11 == 0) core.editorCommand(&core, cmdLoadPatch, eventRelease);
        }
    });
    audio.join();
    for (std::thread& h : hosts) h.join();
    editor.join();
    fileDialogHook = nullptr;
    std::filesystem::remove(patchFileForLoad);
    EXPECT_TRUE(finite);
    EXPECT_EQ(badChunks, 0);
    EXPECT_GT(hostReadBacks, 0);
}

// Learned controllers played on the audio thread while the editor learns
// and forgets, a host thread saves and restores the map and sets the same
// parameters, and the edits are reported from the worker.
TEST(Threading, LearnedControllersWhileTheEditorLearnsAndTheHostRestores) {
    std::unique_ptr<korVst> fx(new korVst(readingHost));
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    SynthCore& core = fx->synthCore();
    const int32_t learnable[] = {paramForm, paramRange, paramLowPass, paramChorusDepth, paramAlias};
    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        StereoBuffer out(128);
        for (int block = 0; block < 400; ++block) {
            MidiBatch batch;
            if (block % 40 == 0) batch.add(0, 0x90, uint8_t(48 + block % 24), 100);
            for (int i = 0; i < 4; ++i) batch.add(30 * i, 0xB0, uint8_t(1 + (block + i) % 8), uint8_t((block * 7 + i) % 128));
            batch.send(fx.get());
            out.render(fx.get(), 128);
            for (float v : out.left)
                if (!std::isfinite(v)) finite = false;
        }
        done = true;
    });
    std::thread editor([&] {
        EditorSession session;
        session.core = &core;
        for (int step = 0; !done || step < 60; ++step) {
            const int32_t parameter = learnable[step % 5];
            if (step % 3 == 2) core.forgetController(parameter);
            else core.learnController(parameter);
            int32_t controller = 0, bound = 0;
            core.learning.takeBinding(controller, bound);
            std::this_thread::yield();
        }
    });
    std::thread host([&] {
        LearnedControllers map;
        for (int step = 0; !done || step < 60; ++step) {
            core.captureLearned(map);
            if (step % 4 == 0) map.parameterOf[1 + step % 8] = uint8_t(learnable[step % 5]);
            core.restoreLearned(map);
            e->setParameter(e, learnable[step % 5], float(step % 9) / 8.0f);
        }
    });
    audio.join();
    editor.join();
    host.join();
    EXPECT_TRUE(finite);
    LearnedControllers map;
    core.captureLearned(map);
    for (uint8_t p : map.parameterOf) {
        if (p != LearnedControllers::none) {
            EXPECT_LT(p, kParams);
        }
    }
}

// The open editor paints from the settings on its own thread while host
// threads load programs and chunks and move parameters: painting reads the
// settings as the host's queries do, so it must be ordered with the writers.
TEST(Threading, TheEditorPaintsWhileHostThreadsChangeTheSound) {
    std::unique_ptr<korVst> fx(makeInstance());
    AEffect* e = fx->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    HeadlessEditor editor(fx->synthCore());

    std::atomic<bool> done{false};
    std::thread audio([&] {
        StereoBuffer out(256);
        for (int block = 0; block < 200; ++block) {
            MidiBatch batch;
            batch.add(0, uint8_t(block % 2 ? 0x80 : 0x90), uint8_t(60 + block % 12), 100);
            batch.send(fx.get());
            out.render(fx.get(), 256);
        }
        done = true;
    });
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t)
        hosts.emplace_back([&, t] {
            for (int step = t; !done || step < 4 * 30; step += 4) {
                switch (step % 4) {
                case 0: e->setParameter(e, step % 28, float(step % 5) / 4.0f); break;
                case 1: e->dispatcher(e, effSetProgram, 0, 0, nullptr, 0.0f); break;
                case 2: e->dispatcher(e, effSetChunk, 0, size, chunk.data(), 0.0f); break;
                default: e->getParameter(e, step % 28); break;
                }
            }
        });
    // The editor's own thread: it opens while the host threads write (the
    // first open builds the layout the writers mark), paints, drags a knob
    // now and then, and closes and opens again.
    editor.open();
    for (int step = 0; !done || step < 30; ++step) {
        editor.paint();
        if (step % 3 == 0) editor.drag(107, 91, 107, 60 + step % 40);
        if (step % 10 == 9) {
            editor.close();
            editor.open();
        }
    }
    audio.join();
    for (std::thread& h : hosts) h.join();
    editor.close();
}

// A host thread that changes the sound back to back, parameters, chunks and
// programs without a pause, must not keep the editor out: the writers take
// turns, so the editor's idle waits for one change at most. With a plain
// mutex the writer won nearly every time and the idle waited seconds.
TEST(Threading, AWriterBackToBackLeavesTheEditorItsTurn) {
    std::unique_ptr<korVst> fx(makeInstance());
    AEffect* e = fx->getAeffect();
    SynthCore& core = fx->synthCore();
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    static ProgramBank programs{};
    for (int slot = 1; slot <= 3; ++slot) {
        std::memcpy(&programs.slots[slot], chunk.data(), sizeof(PatchRecord));
        programs.slots[slot].ampAttackMs = 100 * slot;
    }
    core.factoryPrograms = &programs;
    e->numPrograms = core.numPrograms = 4;

    std::atomic<bool> done{false};
    std::atomic<int> writes{0};
    std::thread host([&] {
        for (int step = 0; !done; ++step, ++writes) {
            switch (step % 3) {
            case 0: e->setParameter(e, step % 28, float(step % 5) / 4.0f); break;
            case 1: e->dispatcher(e, effSetChunk, 0, size, chunk.data(), 0.0f); break;
            default: e->dispatcher(e, effSetProgram, 0, step % 4, nullptr, 0.0f); break;
            }
        }
    });
    while (writes < 10) std::this_thread::yield();
    // The editor's idle: it takes the writers' lock and reads every control's
    // setting, as painting does.
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{0};
    char text[sizeof core.scratchText];
    for (int idle = 0; idle < 100; ++idle) {
        const Clock::time_point asked = Clock::now();
        {
            WriterLock writers(core.handshake);
            longest = std::max(longest, Clock::now() - asked);
            for (int32_t i = 0; i < kParams; ++i) core.readParameter(i, text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    host.join();
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    EXPECT_LT(longestMs, 50.0);
    EXPECT_GT(writes, 100) << "the host thread wrote on while the editor took its turns";
}

// Instances made, played and closed on several threads at once, at two
// rates: what they share (the factory programs, the sine table of each
// length) is set up and let go under its guard, and each instance plays what
// one made alone at its rate plays.
TEST(Threading, InstancesOnSeveralThreadsShareTheirTables) {
    const auto play = [](float rate) {
        std::unique_ptr<korVst> fx(new korVst(readingHost));
        AEffect* e = fx->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        char name[kVstMaxProgNameLen];
        e->dispatcher(e, effGetProgramNameIndexed, 0, 1, name, 0.0f);
        e->setParameter(e, 25, 0.8f);   // the chorus sweeps, so its rate's tables play
        MidiBatch batch;
        batch.add(0, 0xB0, 1, 127);     // the wheel up: the vibrato reads the sine table
        batch.add(0, 0x90, 60, 100);
        batch.send(fx.get());
        std::vector<float> played;
        StereoBuffer out(256);
        for (int block = 0; block < 8; ++block) {
            out.render(fx.get(), 256);
            played.insert(played.end(), out.left.begin(), out.left.end());
        }
        return played;
    };
    const float rates[2] = {44100.0f, 48000.0f};
    const std::vector<float> alone[2] = {play(rates[0]), play(rates[1])};
    constexpr int kThreads = 4, kRounds = 3;
    std::vector<std::vector<float>> played(kThreads * kRounds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) played[size_t(t * kRounds + round)] = play(rates[t % 2]);
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(played[size_t(t * kRounds + round)], alone[t % 2]) << "thread " << t << ", round " << round;
}

}  // namespace
