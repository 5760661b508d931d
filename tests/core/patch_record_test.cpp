/*
 * Checks how the core turns its state into a 436-byte patch record and back. One test looks at the
 * bytes capturePatch leaves in core.sound, and the next carries a captured record into a second
 * core and compares parameters, form and wave table. The rest feed loadPatch damaged headers,
 * wrong lengths and out-of-range settings. loadPatch answers with the number of bytes it took, or
 * 0 for a refusal, and a refusal must leave the sound, the user program and the engine as they
 * were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "patch_fixture.h"

namespace {

// The preset file has to exist before a CoreFixture is built, because that constructor sets the
// core up. SetUp runs ahead of the test body, so the order holds. Form 0 gets one component line
// and form 1 just a name, which gives the tests two forms to move between.
struct PatchRecordTest : ::testing::Test {
    TempFolder folder;
    void SetUp() override {
        folder.writeText("preset/form.txt", "[PRESET],Sine\n[FORM],0,1,1,1,1,0,0,0,0,0,0\n[PRESET],Other\n");
    }
};

TEST_F(PatchRecordTest, CapturedRecordHeaderBytes) {
    CoreFixture f(folder.modulePath());
    f.core.capturePatch();
    const uint8_t* b = bytesOf(f.core.sound);
    const uint8_t header[] = {0, 0, 0, 0, 'k', 'o', 'r', '0', '4', '1', 0};
    EXPECT_EQ(0, std::memcmp(b, header, sizeof header));
    // Little-endian: B4 01 00 00 is 0x1B4, or 436, and the four bytes after it are its bitwise
    // complement, -437. The pair starts at offset 20.
    const uint8_t size[] = {0xB4, 0x01, 0x00, 0x00, 0x4B, 0xFE, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(b + 20, size, sizeof size));
}

TEST_F(PatchRecordTest, CaptureThenLoadRestoresTheSound) {
    CoreFixture a(folder.modulePath());
    a.core.applyParameter(0, 1.0f / 63.0f);   // form 1 "Other"...
    a.core.applyParameter(0, 0.0f);           // ...and back: the sine
    a.core.applyParameter(2, 0.75f);
    a.core.applyParameter(5, 1.0f);
    a.core.applyParameter(11, 0.3f);
    a.core.applyParameter(17, 0.4f);
    a.core.applyParameter(24, 0.5f);
    a.core.applyParameter(26, 0.5f);
    // The names go in after the parameter changes because choosing a form puts that form's own
    // name into the sound; set any earlier, "Round wave" would be overwritten.
    std::snprintf(a.core.sound.programName, kNameCapacity, "Round trip");
    std::snprintf(a.core.sound.formName, kNameCapacity, "Round wave");
    a.core.capturePatch();
    const PatchRecord saved = a.core.sound;

    CoreFixture b(folder.modulePath());
    // Moving to form 1 first makes the later check that Form reads 0 depend on the load; a core
    // still on form 0 would pass it anyway.
    b.core.applyParameter(0, 1.0f / 63.0f);
    EXPECT_EQ(b.core.loadPatch(bytesOf(saved), kRecordSize), kRecordSize);
    EXPECT_EQ(b.core.redrawCounter, 1);
    // Equality is exact: both cores must report the same float and the same text, so a setting
    // that capture or load rounded differently would show.
    for (int i = 0; i < 28; ++i) {
        char ta[16], tb[16];
        const float va = a.core.readParameter(i, ta), vb = b.core.readParameter(i, tb);
        if (i == 0) continue;   // Form reads 0 after a load, checked below
        EXPECT_EQ(va, vb) << i;
        EXPECT_STREQ(ta, tb) << i;
    }
    char text[16];
    EXPECT_EQ(b.core.readParameter(0, text), 0.0f);
    const EngineState& e = b.engine();
    EXPECT_EQ(0, std::memcmp(e.formBank.forms[0].components, saved.components, sizeof saved.components));
    EXPECT_STREQ(e.formBank.formNames[0], "Round wave");   // preset 0 is the patch's form, name and all
    EXPECT_STREQ(b.core.sound.programName, "Round trip");
    EXPECT_STREQ(b.core.parameterControls[5].text, "3:Tri");
    EXPECT_EQ(0, std::memcmp(&b.core.userProgram, &saved, sizeof saved));   // slot 0 keeps form 0 too
    // ASSERT ends the test at the first differing sample instead of reporting thousands of them.
    for (int i = 0; i < e.tableLength; ++i) ASSERT_EQ(e.waveTable[i], a.engine().waveTable[i]) << i;

    // A later sample-rate preparation rebuilds the loaded wave, not preset 0's.
    b.core.prepareSampleRate(44100.0f);
    for (int i = 0; i < e.tableLength; ++i) ASSERT_EQ(e.waveTable[i], a.engine().waveTable[i]) << i;

    // Form turned away and back: the patch's own wave under its own name.
    b.core.applyParameter(0, 1.0f / 63.0f);
    EXPECT_STREQ(b.core.sound.formName, "Other");
    b.core.applyParameter(0, 0.0f);
    EXPECT_STREQ(b.core.sound.formName, "Round wave");
    EXPECT_EQ(0, std::memcmp(b.core.sound.components, saved.components, sizeof saved.components));
    for (int i = 0; i < e.tableLength; ++i) ASSERT_EQ(e.waveTable[i], a.engine().waveTable[i]) << i;
}

struct Mutation {
    const char* what;
    std::function<void(PatchRecord&)> change;
};

TEST_F(PatchRecordTest, EachAcceptanceCheckRejectsAndChangesNothing) {
    // The size check must be ~436 = -437, so -436 is one off. The entry with 500 twice shows that
    // two equal sizes do not pass for a size and its complement. Setting byte 3 reaches the top
    // byte of the first word, so all 32 bits have to be zero, not just the low ones.
    const std::vector<Mutation> mutations = {
        {"non-zero first word", [](PatchRecord& r) { r.zeroWord = 1; }},
        {"first word high byte", [](PatchRecord& r) { reinterpret_cast<uint8_t*>(&r)[3] = 0x80; }},
        {"complement off by one", [](PatchRecord& r) { r.recordSizeCheck = -436; }},
        {"size and complement both 500", [](PatchRecord& r) { r.recordSizeCheck = 500; r.recordSize = 500; }},
        {"magic first byte", [](PatchRecord& r) { r.magic[0] = 'K'; }},
        {"magic sixth byte", [](PatchRecord& r) { r.magic[5] = '2'; }},
    };
    // A fresh core for each case keeps a record that slipped through from upsetting the snapshots
    // of the next.
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.what);
        CoreFixture f(folder.modulePath());
        f.core.applyParameter(6, 0.5f);
        const PatchRecord edit = f.core.sound, slot0 = f.core.userProgram;
        const int32_t attack = f.engine().ampEnvelope.attackTime;
        PatchRecord r = validRecord();
        // A distinctive attack time makes a partly applied record visible, since the engine's own
        // attackTime is compared with its value from before the load.
        r.ampAttackMs = 1234;
        m.change(r);
        EXPECT_EQ(f.core.loadPatch(bytesOf(r), kRecordSize), 0);
        EXPECT_EQ(0, std::memcmp(&edit, &f.core.sound, sizeof edit));
        EXPECT_EQ(0, std::memcmp(&slot0, &f.core.userProgram, sizeof slot0));
        EXPECT_EQ(f.engine().ampEnvelope.attackTime, attack);
        EXPECT_EQ(f.core.redrawCounter, 0);
    }
}

TEST_F(PatchRecordTest, LengthMustMatchTheRecordAndCoverIt) {
    CoreFixture f(folder.modulePath());
    // The buffer is longer than the largest length passed below, 500, and its filler is non-zero,
    // so bytes after the record cannot pass for zeroed settings.
    std::vector<uint8_t> bytes(600, 0xEE);
    PatchRecord r = validRecord();
    std::memcpy(bytes.data(), &r, sizeof r);
    EXPECT_EQ(f.core.loadPatch(bytes.data(), 500), 0);   // recordSize says 436
    EXPECT_EQ(f.core.loadPatch(bytes.data(), 435), 0);
    EXPECT_EQ(f.core.loadPatch(bytes.data(), 0), 0);
    EXPECT_EQ(f.core.loadPatch(bytes.data(), -436), 0);
    EXPECT_EQ(f.core.loadPatch(nullptr, 436), 0);

    r.recordSize = 500;
    r.recordSizeCheck = ~500;
    std::memcpy(bytes.data(), &r, sizeof r);
    r.ampAttackMs = 777;
    std::memcpy(bytes.data(), &r, sizeof r);
    EXPECT_EQ(f.core.loadPatch(bytes.data(), 500), 500);   // a longer record: its first 436 bytes
    PatchRecord& user = f.core.userProgram;
    EXPECT_EQ(user.recordSize, kRecordSize) << "the user slot holds 436 bytes and says so";
    EXPECT_EQ(user.recordSizeCheck, ~kRecordSize);
    // Attack is moved to 0 first, so the 777 found afterwards must come from the second load. The
    // bytes handed to that load are the user slot itself, the same storage an accepted load fills,
    // so source and destination overlap.
    f.core.applyParameter(9, 0.0f);
    EXPECT_EQ(f.core.loadPatch(bytesOf(user), kRecordSize), kRecordSize) << "and can be selected again";
    EXPECT_EQ(f.engine().ampEnvelope.attackTime, 777);

    r.recordSize = 20;
    r.recordSizeCheck = ~20;
    // With a length of 20 the size pair at offset 20 lies wholly outside the given bytes, even
    // though both values agree with that length.
    EXPECT_EQ(f.core.loadPatch(bytesOf(r), 20), 0);   // a short record is never read past its end

    r = validRecord();
    r.magic[6] = 'X';   // only six characters are compared
    EXPECT_EQ(f.core.loadPatch(bytesOf(r), kRecordSize), kRecordSize);
}

TEST_F(PatchRecordTest, HostileSettingsAreBroughtIntoRange) {
    CoreFixture f(folder.modulePath());
    // NaN compares false with every number, so a clamp made of plain comparisons can let it
    // through. Here it must end as a finite setting: range at 0 and the low-pass cutoff at 100.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    PatchRecord r = validRecord();
    std::memset(r.programName, 'N', sizeof r.programName);   // no terminator
    r.modMode = 0;
    r.alias = -5;
    r.range = kNaN;
    r.ampAttackMs = -10;
    r.modReleaseMs = 2000000000;
    r.hpfCutoff = 30000.0f;
    r.lpfCutoff = kNaN;
    r.chorusRate = -1e30f;
    r.chorusDepth = std::numeric_limits<float>::infinity();
    r.ampSustainLevel = 127;
    r.modHoldLevel = -128;
    ASSERT_EQ(f.core.loadPatch(bytesOf(r), kRecordSize), kRecordSize);
    const EngineState& e = f.engine();
    EXPECT_EQ(f.core.sound.modMode, 1);
    EXPECT_STREQ(f.core.parameterControls[5].text, "1:Mono");
    EXPECT_EQ(f.core.sound.alias, 0);
    EXPECT_EQ(f.core.sound.range, 0.0f);
    EXPECT_EQ(e.ampEnvelope.attackTime, 0);
    EXPECT_EQ(e.modEnvelope.releaseTime, 500000);
    EXPECT_EQ(e.hpf.cutoff, 1000.0f);
    EXPECT_EQ(e.lpf.cutoff, 100.0f);
    EXPECT_EQ(e.chorus.chorusRate, 0.01f);
    EXPECT_EQ(e.chorus.chorusDepth, 2.0f);
    EXPECT_EQ(e.ampEnvelope.sustainLevel, 100);
    EXPECT_EQ(e.modEnvelope.holdLevel, -100);
    EXPECT_EQ(f.core.userProgram.ampSustainLevel, 100) << "the user program keeps the clamped record";
    // The name came in without a terminator; 31 characters mean the load put one in, which also
    // keeps strlen inside the field.
    EXPECT_EQ(std::strlen(f.core.sound.programName), 31u);

    // The other end of the mode range: 9 comes down to 3, which parameter 5 reads as 1.0, where 0
    // was raised to 1.
    r.modMode = 9;
    ASSERT_EQ(f.core.loadPatch(bytesOf(r), kRecordSize), kRecordSize);
    EXPECT_EQ(f.core.sound.modMode, 3);
    char text[16];
    EXPECT_EQ(f.core.readParameter(5, text), 1.0f);
    EXPECT_EQ(f.core.readParameter(7, text), 1.0f);
    EXPECT_STREQ(text, "100");

    float peak = 0.0f;
    // renderNote gives false at the first sample that is not finite, so this shows that the
    // clamped settings do not upset the rendering over 16 blocks of 256 frames.
    EXPECT_TRUE(f.renderNote(60, 4096, peak));
}

}  // namespace
