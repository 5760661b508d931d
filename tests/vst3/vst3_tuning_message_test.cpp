// Tuning messages (system exclusive) reaching kor041.vst3 as data events of
// the host's event list, played at their offsets among the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vst3_host.h"

using namespace vst3;

namespace {

using Bytes = std::vector<uint8_t>;

// A real-time single-note tuning change: `key` plays `semitone` plus
// `fraction` sixteen-thousandths of a semitone.
Bytes noteChange(uint8_t key, uint8_t semitone, uint16_t fraction = 0) {
    return {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, key, semitone, uint8_t(fraction >> 7), uint8_t(fraction & 0x7F),
            0xF7};
}

// One single-note change of the keys from `first` to before `end`, each
// `shift` semitones above its own.
Bytes shiftedKeys(int32_t first, int32_t end, int32_t shift) {
    Bytes b = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, uint8_t(end - first)};
    for (int32_t key = first; key < end; ++key)
        b.insert(b.end(), {uint8_t(key), uint8_t(std::min(127, key + shift)), 0, 0});
    b.push_back(0xF7);
    return b;
}

// A bulk tuning dump (non-real-time) that plays every key `shift` semitones
// above its own.
Bytes bulkDump(int32_t shift) {
    Bytes b = {0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
    for (char c : std::string("shifted tuning  ")) b.push_back(uint8_t(c));
    for (int32_t key = 0; key < 128; ++key) {
        const int32_t to = std::min(127, key + shift);
        b.insert(b.end(), {uint8_t(to), 0x00, 0x00});
    }
    uint8_t sum = 0;
    for (size_t i = 1; i < b.size(); ++i) sum ^= b[i];
    b.push_back(sum & 0x7F);
    b.push_back(0xF7);
    return b;
}

struct Session {
    Vst3Module module;
    Vst3Instance instance;
    std::vector<float> left;

    Session() {
        std::string error;
        EXPECT_TRUE(module.open(KOR_VST3_PATH, error) && instance.create(module, error)) << error;
        EXPECT_TRUE(instance.activate(48000.0, 512));
        instance.startProcessing();
    }
    ~Session() {
        instance.destroy();
        module.close();
    }
    void play(int32_t frames) {
        std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
        EXPECT_TRUE(instance.process(l.data(), r.data(), frames));
        left.insert(left.end(), l.begin(), l.end());
    }
    void note(int32_t offset, int16_t pitch) {
        instance.events.events.push_back(vst3NoteEvent(true, offset, 0, pitch, 0.8f));
    }
    void message(int32_t offset, const Bytes& bytes) {
        instance.events.events.push_back(vst3SysexEvent(offset, bytes.data(), uint32_t(bytes.size())));
    }
    void playOn() {
        for (int i = 0; i < 8; ++i) play(512);
    }
};

// A held note retuned inside a block sounds from the message's frame on as
// the block cut there by the host with the message at the second part's
// start; before the frame it sounds untuned.
TEST(Vst3TuningMessages, ANoteChangeRetunesAHeldNoteFromItsFrame) {
    const Bytes change = noteChange(69, 70, 5000);
    Session inside, cut, untuned;
    for (Session* s : {&inside, &cut, &untuned}) {
        s->note(0, 69);
        s->play(512);
    }
    inside.message(300, change);
    inside.play(512);
    cut.play(300);
    cut.message(0, change);
    cut.play(212);
    untuned.play(512);
    for (Session* s : {&inside, &cut, &untuned}) s->playOn();
    EXPECT_EQ(inside.left, cut.left);
    EXPECT_TRUE(std::equal(untuned.left.begin(), untuned.left.begin() + 812, inside.left.begin()));
    EXPECT_NE(untuned.left, inside.left);
}

// A dump retunes every key at its frame, as the same retunes made by
// single-note changes: notes struck with it play the shifted keys.
TEST(Vst3TuningMessages, ABulkDumpRetunesEveryKeyAtItsFrame) {
    const Bytes dump = bulkDump(2), low = shiftedKeys(0, 64, 2), high = shiftedKeys(64, 128, 2);
    Session dumped, single, untuned;
    dumped.message(100, dump);
    single.message(100, low);
    single.message(100, high);
    for (Session* s : {&dumped, &single, &untuned}) {
        s->note(100, 60);
        s->note(100, 64);
        s->playOn();
    }
    EXPECT_EQ(dumped.left, single.left);
    EXPECT_NE(dumped.left, untuned.left);
    std::vector<uint8_t> state;
    ASSERT_TRUE(dumped.instance.saveState(state));
    EXPECT_GT(state.size(), 436u);   // the instance keeps what it heard
}

// Each block has its own storage for messages: blocks full of messages do
// not crowd out a later block's.
TEST(Vst3TuningMessages, EveryBlockTakesItsMessagesAfresh) {
    const Bytes idle = noteChange(100, 100), change = noteChange(60, 61);
    Session busy, quiet;
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < 16; ++i) busy.message(i, idle);
        busy.play(64);
        quiet.play(64);
    }
    for (Session* s : {&busy, &quiet}) {
        s->message(0, change);
        s->note(0, 60);
        s->playOn();
    }
    EXPECT_EQ(busy.left, quiet.left);
}

// Data events against the rules, or of no message the instrument takes,
// change nothing: each row sounds as the same note without them (and reads
// nothing beyond what it gave, under AddressSanitizer too).
TEST(Vst3TuningMessages, HostileDataEventsAreIgnored) {
    const Bytes change = noteChange(60, 61);
    Bytes huge(4096, 0x01);
    std::copy(change.begin(), change.end() - 1, huge.begin());
    huge.back() = 0xF7;
    struct Row {
        const char* what;
        std::function<void(Session&)> send;
    } rows[] = {
        {"no bytes", [&](Session& s) { s.instance.events.events.push_back(vst3SysexEvent(0, nullptr, 12)); }},
        {"a size of 0", [&](Session& s) { s.instance.events.events.push_back(vst3SysexEvent(0, change.data(), 0)); }},
        {"a size beyond any message",
         [&](Session& s) { s.instance.events.events.push_back(vst3SysexEvent(0, change.data(), 0xFFFFFFFFu)); }},
        {"a size just under 2^31",
         [&](Session& s) { s.instance.events.events.push_back(vst3SysexEvent(0, change.data(), 0x7FFFFFFFu)); }},
        {"a message larger than a block keeps", [&](Session& s) { s.message(0, huge); }},
        {"data of another type",
         [&](Session& s) {
             Event e = vst3SysexEvent(0, change.data(), uint32_t(change.size()));
             e.data.type = 1;
             s.instance.events.events.push_back(e);
         }},
        {"another bus",
         [&](Session& s) {
             Event e = vst3SysexEvent(0, change.data(), uint32_t(change.size()));
             e.busIndex = 1;
             s.instance.events.events.push_back(e);
         }},
        {"a message cut short",
         [&](Session& s) { s.instance.events.events.push_back(vst3SysexEvent(0, change.data(), 8)); }},
    };
    Session plain;
    plain.note(0, 60);
    plain.playOn();
    for (const Row& row : rows) {
        Session s;
        row.send(s);
        s.note(0, 60);
        s.playOn();
        EXPECT_EQ(s.left, plain.left) << row.what;
    }
    // The same message whole is heard.
    Session heard;
    heard.message(0, change);
    heard.note(0, 60);
    heard.playOn();
    EXPECT_NE(heard.left, plain.left);
}

}  // namespace
