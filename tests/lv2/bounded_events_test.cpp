// What a host hands the plug-in's run(), made hostile: each sequence and
// each notification buffer lies in a heap block of exactly its own size, and
// this test runs against a copy of the plug-in built with AddressSanitizer,
// so a read or write past the end fails the test where it happens. Nothing
// incomplete may change the sound or play a note.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "learn_messages.h"
#include "lv2_uris.h"
#include "parameter_table.h"
#include "patch_record.h"
#include "lv2_test_host.h"

namespace {

// Atoms written byte by byte, sizes and all as the test says.
struct Bytes {
    std::vector<uint8_t> data;
    void u32(uint32_t v) { append(&v, sizeof v); }
    void i64(int64_t v) { append(&v, sizeof v); }
    void append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void pad() {
        while (data.size() % 8) data.push_back(0);
    }
};

struct HostileCase {
    const char* what;
    std::vector<uint8_t> body;   // the sequence's body: unit, pad, events
    bool taken;                  // whole, for the fixture's own check
};

class BoundedEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(world.plugin, nullptr);
        u = &world.urids;
    }

    // An event of the given atom at frame 0; `claimed` replaces the atom's
    // size when it is not UINT32_MAX, and nothing is padded after.
    void event(Bytes& b, uint32_t type, const std::vector<uint8_t>& atomBody, uint32_t claimed = UINT32_MAX) {
        b.pad();
        b.i64(0);
        b.u32(claimed == UINT32_MAX ? uint32_t(atomBody.size()) : claimed);
        b.u32(type);
        b.append(atomBody.data(), atomBody.size());
    }
    void property(Bytes& b, LV2_URID key, uint32_t size, uint32_t type, const void* value, size_t present) {
        b.pad();
        b.u32(key);
        b.u32(0);
        b.u32(size);
        b.u32(type);
        b.append(value, present);
    }
    // A patch:Set's object body: the key, then the record's first `present`
    // bytes under a value header that says `claimed`.
    std::vector<uint8_t> recordSet(const PatchRecord& record, uint32_t claimed, size_t present) {
        Bytes o;
        o.u32(0);
        o.u32(id(LV2_PATCH__Set));
        const LV2_URID key = id(KOR_LV2_PATCH_URI);
        property(o, id(LV2_PATCH__property), sizeof key, id(LV2_ATOM__URID), &key, sizeof key);
        property(o, id(LV2_PATCH__value), claimed, id(LV2_ATOM__Chunk), &record, present);
        return o.data;
    }
    LV2_URID id(const char* uri) { return u->id(uri); }

    Lv2World world;
    UridMap* u = nullptr;
};

// Runs the instance once on exactly these bytes (atom header included).
void runOnExactly(Lv2Instance& lv2, const std::vector<uint8_t>& sequenceBytes) {
    std::vector<uint8_t> input(sequenceBytes);
    lv2.runOn(input.data(), lv2.notifyBuffer, lv2.notifyRoom, 256);
}

TEST_F(BoundedEvents, HeadersAndValuesReachingPastTheirBoundsAreNotRead) {
    Lv2Instance probe(world);
    ASSERT_TRUE(probe.create(48000.0, 256));
    PatchRecord record;
    std::memcpy(&record, probe.savedPatch().data(), sizeof record);
    std::strcpy(record.programName, "Hostile");
    const uint8_t note[3] = {0x90, 60, 100};
    const std::vector<uint8_t> noteBytes(note, note + 3);
    const uint32_t object = id(LV2_ATOM__Object);
    const uint32_t midi = id(LV2_MIDI__MidiEvent);

    std::vector<HostileCase> cases;
    const auto add = [&](const char* what, bool taken, auto build) {
        Bytes b;
        b.u32(0);
        b.u32(0);   // the sequence body: unit and pad
        build(b);
        cases.push_back({what, b.data, taken});
    };
    add("a whole patch:Set of the record", true,
        [&](Bytes& b) { event(b, object, recordSet(record, kRecordSize, kRecordSize)); });
    add("a whole note", true, [&](Bytes& b) { event(b, midi, noteBytes); });
    add("a record value claiming 436 bytes with 8 present, the event claiming the rest", false,
        [&](Bytes& b) { event(b, object, recordSet(record, kRecordSize, 8), 8 + 24 + 16 + kRecordSize); });
    add("a record value claiming 436 bytes with 8 present in a whole event", false,
        [&](Bytes& b) { event(b, object, recordSet(record, kRecordSize, 8)); });
    add("an event header straddling the end", false, [&](Bytes& b) { b.i64(0); });
    add("a note whose body lies past the end", false, [&](Bytes& b) {
        event(b, midi, {}, 3);
    });
    add("an event claiming 4 GB", false, [&](Bytes& b) { event(b, midi, noteBytes, 0xFFFFFFF8u); });
    add("a property header straddling the end of its object", false, [&](Bytes& b) {
        std::vector<uint8_t> body = recordSet(record, kRecordSize, kRecordSize);
        body.resize(8 + 24 + 8);
        event(b, object, body);
    });
    add("a patch:property holding no URID", false, [&](Bytes& b) {
        Bytes o;
        o.u32(0);
        o.u32(id(LV2_PATCH__Set));
        property(o, id(LV2_PATCH__value), kRecordSize, id(LV2_ATOM__Chunk), &record, kRecordSize);
        property(o, id(LV2_PATCH__property), 0, id(LV2_ATOM__URID), nullptr, 0);
        event(b, object, o.data);
    });
    add("an object too short for its own header", false, [&](Bytes& b) {
        event(b, object, {0, 0, 0, 0});
    });

    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2Instance lv2(world);
        ASSERT_TRUE(lv2.create(48000.0, 256));
        const std::vector<uint8_t> before = lv2.savedPatch();
        Bytes sequence;
        sequence.u32(uint32_t(c.body.size()));
        sequence.u32(id(LV2_ATOM__Sequence));
        sequence.append(c.body.data(), c.body.size());
        runOnExactly(lv2, sequence.data);
        float loudest = 0.0f;
        for (float s : lv2.left) loudest = std::max(loudest, std::fabs(s));
        const bool changed = lv2.savedPatch() != before;
        EXPECT_EQ(changed || loudest > 0.0f, c.taken);
    }

    // A sequence shorter than its own body header.
    Lv2Instance lv2(world);
    ASSERT_TRUE(lv2.create(48000.0, 256));
    Bytes shortest;
    shortest.u32(4);
    shortest.u32(id(LV2_ATOM__Sequence));
    shortest.u32(0);
    runOnExactly(lv2, shortest.data);
}

// The UI's learn and forget messages, made hostile: a value that is no
// whole atom:Int, or an index that names no parameter a controller can move
// (also one that names one only when cut to a byte), arms nothing and
// unbinds nothing; controller 20 in the same run tells.
TEST_F(BoundedEvents, LearningMessagesThatNameNoLearnableParameterChangeNothing) {
    const int32_t lpf = int32_t(paramLowPass);
    const auto learning = [&](const char* key, uint32_t claimed, uint32_t type, const void* value, size_t present) {
        Bytes o;
        o.u32(0);
        o.u32(id(LV2_PATCH__Set));
        const LV2_URID k = id(key);
        property(o, id(LV2_PATCH__property), sizeof k, id(LV2_ATOM__URID), &k, sizeof k);
        property(o, id(LV2_PATCH__value), claimed, type, value, present);
        return o.data;
    };
    const auto learn = [&](int32_t parameter) {
        return learning(KOR_LV2_LEARN_URI, 4, id(LV2_ATOM__Int), &parameter, 4);
    };
    const float asFloat = float(lpf);
    const int32_t beyondByte = lpf + 256, byteNone = 255;
    const uint32_t intType = id(LV2_ATOM__Int);
    struct LearnCase {
        const char* what;
        std::vector<std::vector<uint8_t>> objects;
        bool bound;
    };
    const std::vector<LearnCase> cases = {
        {"a whole learn of the cut-off", {learn(lpf)}, true},
        {"a learn of the program name", {learn(int32_t(paramNames))}, false},
        {"a learn of -1", {learn(-1)}, false},
        {"a learn of the parameter count", {learn(kParams)}, false},
        {"a learn of 255", {learn(255)}, false},
        {"a learn of the cut-off plus 256", {learn(lpf + 256)}, false},
        {"a learn of INT32_MIN", {learn(INT32_MIN)}, false},
        {"a learn holding a float", {learning(KOR_LV2_LEARN_URI, 4, id(LV2_ATOM__Float), &asFloat, 4)}, false},
        {"a learn of an Int of no bytes", {learning(KOR_LV2_LEARN_URI, 0, intType, nullptr, 0)}, false},
        {"a learn whose Int lies past its object", {learning(KOR_LV2_LEARN_URI, 4, intType, nullptr, 0)}, false},
        {"a learn, then a forget of the cut-off plus 256",
         {learn(lpf), learning(KOR_LV2_FORGET_URI, 4, intType, &beyondByte, 4)}, true},
        {"a learn, then a forget of 255", {learn(lpf), learning(KOR_LV2_FORGET_URI, 4, intType, &byteNone, 4)},
         true},
    };
    const uint8_t controller[3] = {0xB0, 20, 64};
    for (const LearnCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2Instance lv2(world);
        ASSERT_TRUE(lv2.create(48000.0, 256));
        Bytes body;
        body.u32(0);
        body.u32(0);
        for (const std::vector<uint8_t>& o : c.objects) event(body, id(LV2_ATOM__Object), o);
        event(body, id(LV2_MIDI__MidiEvent), std::vector<uint8_t>(controller, controller + 3));
        Bytes sequence;
        sequence.u32(uint32_t(body.data.size()));
        sequence.u32(id(LV2_ATOM__Sequence));
        sequence.append(body.data.data(), body.data.size());
        runOnExactly(lv2, sequence.data);
        const std::vector<std::vector<uint8_t>> maps = lv2.notifiedValues(KOR_LV2_LEARNED_URI);
        ASSERT_EQ(maps.size(), 1u);
        ASSERT_EQ(maps[0].size(), sizeof(LearnedMapMessage));
        LearnedMapMessage map;
        std::memcpy(&map, maps[0].data(), sizeof map);
        EXPECT_EQ(map.armed, LearnedControllers::none);
        for (int32_t n = 0; n < 128; ++n)
            EXPECT_EQ(map.parameterOf[n], n == 20 && c.bound ? lpf : LearnedControllers::none) << n;
    }
}

// The notification output within the room the host gave: a sequence as long
// as fits, the record only when it fits whole, and then in a later run.
TEST_F(BoundedEvents, TheNotificationStaysWithinTheRoomAndWaitsForEnough) {
    constexpr uint32_t kWhole = sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event) + 8 + 24 + 16 + 440;
    struct Room {
        uint32_t bytes;
        bool sequence;   // an empty sequence fits
        bool record;
    };
    const Room rooms[] = {{0, false, false},          {4, false, false},         {8, true, false},
                          {100, true, false},         {kWhole - 1, true, false}, {kWhole, true, true}};
    for (const Room& r : rooms) {
        SCOPED_TRACE(r.bytes);
        Lv2Instance lv2(world);
        ASSERT_TRUE(lv2.create(48000.0, 256));
        std::vector<uint8_t> input(lv2.sequence, lv2.sequence + sizeof(LV2_Atom) + sizeof(LV2_Atom_Sequence_Body));
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(input.data());
        seq->atom = {sizeof(LV2_Atom_Sequence_Body), id(LV2_ATOM__Sequence)};
        seq->body = {0, 0};
        // Exactly the room: a heap block of its own for the sanitizer.
        auto* exact = static_cast<uint8_t*>(::operator new(sizeof(LV2_Atom) + r.bytes));
        lv2.runOn(input.data(), exact, r.bytes, 256);
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*>(exact);
        if (r.sequence) {
            EXPECT_EQ(out->atom.type, id(LV2_ATOM__Sequence));
            EXPECT_EQ(out->atom.size, r.record ? kWhole : sizeof(LV2_Atom_Sequence_Body));
        } else {
            EXPECT_EQ(out->atom.size, 0u);
        }
        EXPECT_EQ(lv2.notifiedRecords().size(), r.record ? 1u : 0u);
        ::operator delete(exact);
        lv2.run(16, {});
        EXPECT_EQ(lv2.notifiedRecords().size(), r.record ? 0u : 1u) << "owed to the next run";
    }
}

}  // namespace
