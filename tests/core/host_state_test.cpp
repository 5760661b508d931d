/*
 * Checks what a host state holds: the fixed patch record, followed by a trailer of extras once a
 * tuning, exact pitch, learned controllers or note retunes are set. One core writes a state and
 * another loads it; the tests then compare the bytes written back and the engine's step for each
 * note. Damaged trailers are made by changing a good state, and a refused trailer or tuning file
 * must leave the earlier extras as they were.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "patch_fixture.h"
#include "learned_binding.h"

namespace {

// A file that cannot be opened gives an empty vector and no error; the tests notice it when the
// size or the contents do not match.
std::vector<uint8_t> readData(const std::string& name) {
    std::ifstream in(std::string(KOR_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives writeState room for the largest state, then cuts the vector to the length it returns, so
// two states can be compared with ==.
std::vector<uint8_t> stateOf(SynthCore& core) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kMaxHostStateBytes));
    bytes.resize(size_t(core.writeState(bytes.data())));
    return bytes;
}

// Returns a copy, so that steps taken before a change can still be compared after it.
std::vector<float> stepsOf(SynthCore& core) {
    return std::vector<float>(core.engine->noteIncrement, core.engine->noteIncrement + kNotes);
}

// The common reflected CRC-32, worked out bit by bit: it starts from all ones, uses the polynomial
// 0xEDB88320 and inverts the result. The tests compute it here themselves, so a changed trailer
// can be given a matching check without the core's help.
uint32_t crc32(const uint8_t* bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Stores the lowest byte first whatever the machine's own order, so 0x11223344 becomes 44 33 22
// 11.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The trailer's check written again after a test changed its bytes.
void recheck(std::vector<uint8_t>& state) {
    // The check is the last four bytes and covers the trailer up to itself. The state must
    // therefore have its final size and contents before this runs.
    const size_t trailer = state.size() - kRecordSize;
    put32(state.data() + state.size() - 4, crc32(state.data() + kRecordSize, trailer - 4));
}

// The octave in 19 equal parts: note n lies at n * 1200 / 19 cents, so the first is 63.15789, and
// the last is the octave written as the ratio 2/1.
const char* const kNineteen =
    "! nineteen.scl\n19 equal steps\n19\n"
    "63.15789\n126.31579\n189.47368\n252.63158\n315.78947\n378.94737\n442.10526\n505.26316\n568.42105\n"
    "631.57895\n694.73684\n757.89474\n821.05263\n884.21053\n947.36842\n1010.52632\n1073.68421\n1136.84211\n2/1\n";
// A Scala keyboard map of 12 keys that starts at key 60, tunes key 69 to 432 Hz and takes scale
// degree 19 as its octave. The twelfth entry, x, leaves key 60 + 11 = 71 without a note.
const char* const kShiftedMap = "12\n0\n127\n60\n69\n432.0\n19\n0\n2\n4\n6\n8\n10\n12\n13\n15\n17\n18\nx\n";

// The base class is built before the member folder exists, so its module path comes from a
// separate temporary TempFolder; folder holds just the tuning files.
struct TunedCore : CoreFixture {
    TempFolder folder;
    TunedCore() : CoreFixture(TempFolder().modulePath()) {}
    // A failed ASSERT here leaves load alone, and the calling test goes on with its next line.
    void load(bool map, const char* name, const std::string& text) {
        folder.writeText(name, text);
        TuningMessage message;
        ASSERT_TRUE(core.loadTuningFile(map, (folder.root / name).string().c_str(), message)) << message.text;
    }
};

// States the module wrote before it had extras: the record alone.
TEST(HostState, StatesOfTheRecordAloneLoadAsTheyAlwaysDid) {
    TunedCore plain;
    const std::vector<float> designSteps = stepsOf(plain.core);
    for (const char* name : {"state-default.bin", "state-edited.bin"}) {
        const std::vector<uint8_t> golden = readData(name);
        ASSERT_EQ(golden.size(), size_t(kRecordSize)) << name;
        TunedCore fresh;
        EXPECT_EQ(fresh.core.changeState(golden.data(), kRecordSize, ChangeBy::host).used, kRecordSize);
        EXPECT_EQ(stateOf(fresh.core), golden) << name;
        EXPECT_EQ(stepsOf(fresh.core), designSteps);
        // On an instance with a tuning it changes the sound alone, as a
        // preset does: the tuning stays.
        TunedCore tuned;
        tuned.load(false, "n.scl", kNineteen);
        tuned.core.setExactPitch(true);
        const std::vector<float> tunedSteps = stepsOf(tuned.core);
        EXPECT_NE(tunedSteps, designSteps);
        EXPECT_EQ(tuned.core.changeState(golden.data(), kRecordSize, ChangeBy::host).used, kRecordSize);
        const std::vector<uint8_t> after = stateOf(tuned.core);
        ASSERT_GT(after.size(), size_t(kRecordSize));
        // The first 28 bytes are left out because the size fields are among them, and on this
        // instance those count the trailer too.
        EXPECT_EQ(std::memcmp(after.data() + 28, golden.data() + 28, kRecordSize - 28), 0) << name;
        EXPECT_EQ(stepsOf(tuned.core), tunedSteps);
        EXPECT_TRUE(tuned.core.exactPitchOn());
    }
}

TEST(HostState, ExtrasRoundTripAfterTheRecord) {
    TunedCore a;
    const std::vector<uint8_t> plain = stateOf(a.core);
    EXPECT_EQ(plain.size(), size_t(kRecordSize));   // nothing set: no trailer
    a.load(false, "nineteen.scl", kNineteen);
    a.load(true, "shifted.kbm", kShiftedMap);
    a.core.setExactPitch(true);
    bindController(a.core, 1, 7);
    bindController(a.core, 77, 0);
    // A tuning message retunes note 70 on top of the scale.
    const uint8_t retune[] = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 70, 69, 0x20, 0x00, 0xF7};
    a.core.handleSystemExclusive(retune, sizeof retune);
    const std::vector<uint8_t> state = stateOf(a.core);
    ASSERT_GT(state.size(), size_t(kRecordSize));
    // The record as it was, its size counting the trailer in.
    PatchRecord head;
    std::memcpy(&head, state.data(), sizeof head);
    EXPECT_EQ(head.recordSize, int32_t(state.size()));
    // The complement goes with the size, so a writer that changes one has to change both.
    EXPECT_EQ(head.recordSizeCheck, ~int32_t(state.size()));
    EXPECT_EQ(std::memcmp(state.data() + 28, plain.data() + 28, kRecordSize - 28), 0);

    TunedCore b;
    EXPECT_EQ(b.core.changeState(state.data(), int32_t(state.size()), ChangeBy::host).used, int32_t(state.size()));
    EXPECT_EQ(stateOf(b.core), state);
    EXPECT_EQ(stepsOf(b.core), stepsOf(a.core));
    ASSERT_TRUE(b.core.extras.hasFiles());
    EXPECT_STREQ(b.core.extras.files->scale.name, "nineteen.scl");
    EXPECT_STREQ(b.core.extras.files->keyboardMap.name, "shifted.kbm");
    EXPECT_TRUE(b.core.exactPitchOn());
    EXPECT_EQ(b.core.extras.learned.parameterOf[1], 7);
    EXPECT_EQ(b.core.extras.learned.parameterOf[77], 0);
    EXPECT_EQ(b.core.extras.learned.parameterOf[2], LearnedControllers::none);
    EXPECT_TRUE(b.core.extras.retunes.retuned[70]);
    // The message gives key 70 the pitch of semitone 69 plus 0x20 * 128 / 16384 = 0.25 of a
    // semitone. Semitone 69 is 440 Hz, so the key sounds a quarter semitone above that, whatever
    // the scale and map say.
    EXPECT_NEAR(b.core.engine->tunedFrequency[70], 440.0 * std::exp2(0.25 / 12.0), 1e-3);
    EXPECT_TRUE(b.core.engine->silentNote[71]);   // the map's x

    // A state the instrument wrote with every extra set reads and writes back whole.
    const std::vector<uint8_t> golden = readData("state-tuned.bin");
    TunedCore d;
    EXPECT_EQ(d.core.changeState(golden.data(), int32_t(golden.size()), ChangeBy::host).used, int32_t(golden.size()));
    EXPECT_EQ(stateOf(d.core), golden);
    EXPECT_TRUE(d.core.exactPitchOn());
    EXPECT_EQ(d.core.extras.learned.parameterOf[1], 5);

    // A module that knows no extras takes the record from the state.
    TunedCore old;
    // changeSound reports the whole length as used but takes just the record, and the state
    // written afterwards has its size fields back at the record's own length.
    EXPECT_EQ(old.core.changeSound(state.data(), int32_t(state.size()), ChangeBy::host).used, int32_t(state.size()));
    EXPECT_EQ(stateOf(old.core), plain);
    // A trailer after a record that counts itself alone is read as well.
    std::vector<uint8_t> alone = state;
    // Laying the plain record over the front sets its size back to kRecordSize while the trailer
    // stays behind it. The trailer then has to be found from the length passed in, and writing the
    // state counts it in again.
    std::memcpy(alone.data(), plain.data(), kRecordSize);
    TunedCore c;
    EXPECT_EQ(c.core.changeState(alone.data(), int32_t(alone.size()), ChangeBy::host).used, int32_t(alone.size()));
    EXPECT_EQ(stateOf(c.core), state);
}

// Each damaged trailer: the record is taken, the extras stay as they were.
TEST(HostState, ATrailerThatDoesNotCheckLeavesTheExtras) {
    TunedCore source;
    source.load(false, "nineteen.scl", kNineteen);
    bindController(source.core, 3, 4);
    // The states to be damaged carry a sound of their own, which shows that the record was taken
    // even where the extras were refused.
    PatchRecord other = validRecord("Other sound");
    source.core.changeSound(bytesOf(other), kRecordSize, ChangeBy::host);
    const std::vector<uint8_t> good = stateOf(source.core);
    ASSERT_GT(good.size(), size_t(kRecordSize + 40));
    const size_t trailerAt = kRecordSize;
    // t is the offset of the trailer in s. Damages to a field or a section call recheck
    // afterwards, since otherwise the wrong check alone would be reason enough to refuse them and
    // the rule they aim at would go untested.
    struct Damage {
        const char* what;
        void (*apply)(std::vector<uint8_t>& s, size_t t);
    };
    const Damage damages[] = {
        {"a flipped check", [](std::vector<uint8_t>& s, size_t) { s.back() ^= 1; }},
        {"a flipped scale byte", [](std::vector<uint8_t>& s, size_t t) { s[t + 60] ^= 0x20; }},
        {"one byte short", [](std::vector<uint8_t>& s, size_t) { s.pop_back(); }},
        {"one byte more", [](std::vector<uint8_t>& s, size_t) { s.push_back(0); }},
        {"another magic", [](std::vector<uint8_t>& s, size_t t) { s[t] = 'Q'; recheck(s); }},
        {"a later version", [](std::vector<uint8_t>& s, size_t t) { s[t + 4] = 2; recheck(s); }},
        {"a length that does not match", [](std::vector<uint8_t>& s, size_t t) { s[t + 8] -= 4; recheck(s); }},
        {"a section longer than the trailer", [](std::vector<uint8_t>& s, size_t t) { s[t + 20] = 0xFF; s[t + 21] = 0xFF; recheck(s); }},
        {"more sections than it holds", [](std::vector<uint8_t>& s, size_t t) { s[t + 6] += 1; recheck(s); }},
        {"a scale that no longer reads", [](std::vector<uint8_t>& s, size_t t) {
             // The note count line "19" becomes "x9".
             for (size_t i = t; i + 3 < s.size(); ++i)
                 if (s[i] == '\n' && s[i + 1] == '1' && s[i + 2] == '9' && s[i + 3] == '\n') {
                     // The newline on each side makes the match hit the count line and not the 19
                     // in "19 equal steps".
                     s[i + 1] = 'x';
                     break;
                 }
             recheck(s);
         }},
        {"a learned controller beyond the parameters", [](std::vector<uint8_t>& s, size_t) {
             // The learned table is the 128 bytes just before the four check bytes, one byte for
             // each controller, so this is the entry of controller 3. kParams is one past the
             // highest parameter index.
             s[s.size() - 4 - 128 + 3] = uint8_t(kParams);
             recheck(s);
         }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> state = good;
        d.apply(state, trailerAt);
        // The target gets extras that differ from the source's, so that a trailer which was partly
        // applied, or which cleared them, does not pass for a refused one.
        TunedCore target;
        target.core.setExactPitch(true);
        bindController(target.core, 9, 1);
        const std::vector<uint8_t> before = stateOf(target.core);
        const std::vector<float> steps = stepsOf(target.core);
        // The full length counts as used even with the trailer refused; the refusal shows in the
        // extras alone.
        EXPECT_EQ(target.core.changeState(state.data(), int32_t(state.size()), ChangeBy::host).used,
                  int32_t(state.size()))
            << d.what;
        const std::vector<uint8_t> after = stateOf(target.core);
        EXPECT_STREQ(target.core.sound.programName, "Other sound") << d.what;
        ASSERT_EQ(after.size(), before.size()) << d.what;
        // Just the trailers are compared, because the record in front has changed to the other
        // sound.
        EXPECT_EQ(std::memcmp(after.data() + kRecordSize, before.data() + kRecordSize, before.size() - kRecordSize), 0)
            << d.what;
        EXPECT_EQ(stepsOf(target.core), steps) << d.what;
    }
    // The undamaged state does change them.
    TunedCore target;
    target.core.setExactPitch(true);
    target.core.changeState(good.data(), int32_t(good.size()), ChangeBy::host);
    // The source never turned exact pitch on, so equal states also show that a good trailer
    // replaces the extras the target had and does not add to them.
    EXPECT_EQ(stateOf(target.core), good);
}

TEST(HostState, BadTuningFilesChangeNothing) {
    TunedCore c;
    // A good scale is in place first, so that a failed load which dropped or replaced it would
    // show in the state and the steps.
    c.load(false, "good.scl", kNineteen);
    const std::vector<uint8_t> before = stateOf(c.core);
    const std::vector<float> steps = stepsOf(c.core);
    struct Case {
        bool map;
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {false, "bad.scl", "d\n2\n100.0\n", "ends after 1 of its 2 notes"},
        {false, "empty.scl", "", "empty"},
        {false, "huge.scl", std::string(kTuningTextCapacity + 1, '!'), "larger than"},
        {true, "bad.kbm", "12\n0\n127\n60\n69\n", "ends before the reference frequency"},
        // Reads, but its reference key is silent.
        {true, "silent.kbm", "12\n0\n127\n60\n69\n440\n19\nx\n", "reference note 69"},
    };
    for (const Case& k : cases) {
        c.folder.writeText(k.name, k.text);
        TuningMessage message;
        EXPECT_FALSE(c.core.loadTuningFile(k.map, (c.folder.root / k.name).string().c_str(), message)) << k.name;
        EXPECT_NE(std::string(message.text).find(k.message), std::string::npos) << k.name << ": " << message.text;
    }
    TuningMessage message;
    EXPECT_FALSE(c.core.loadTuningFile(false, (c.folder.root / "missing.scl").string().c_str(), message));
    EXPECT_STRNE(message.text, "");
    EXPECT_EQ(stateOf(c.core), before);
    EXPECT_EQ(stepsOf(c.core), steps);
    // Equal temperament drops the scale; the design's steps come back.
    c.core.dropTuning();
    TunedCore plain;
    EXPECT_EQ(stepsOf(c.core), stepsOf(plain.core));
    // The scale was the sole extra set here, so without it no trailer is written.
    EXPECT_EQ(stateOf(c.core).size(), size_t(kRecordSize));
}

}  // namespace
