/*
 * Covers the text form of a patch in both directions and the report on why a record is refused.
 * Text is parsed on top of a record that the caller has filled in, with form names looked up in an
 * optional form bank. The report separates faults that stop loading from odd values that merely
 * earn a warning.
 */
#include <gtest/gtest.h>

#include <string>

#include "record_check.h"
#include "patch_fixture.h"
#include "patch_text.h"
#include "record_report.h"

namespace {

// Matches on a fragment, so the tests do not depend on the full wording of a message.
bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(PatchText, DumpReadsBackToTheSameRecord) {
    // The name holds outer blanks and a '#', which elsewhere in the text starts a comment, so the
    // dump has to protect both.
    PatchRecord r = validRecord(" Any # Name ");
    r.range = 0.123456789f;
    r.modMode = 3;
    r.ampReleaseMs = 1999;
    r.modEndLevel = -7;
    r.lpfCutoff = 15680.0f;
    r.components[3] = FormComponent{4, -2, {0, 0}, -0.25f, {1, 2.5f, 3, 0, 0, 0, 1e-7f}};
    std::snprintf(r.formName, kNameCapacity, "Organ");
    // Parsing starts from the defaults, so a changed field that the dump left out would differ in
    // the comparison.
    PatchRecord back = defaultPatchRecord();
    std::string error;
    ASSERT_TRUE(parsePatchText(formatPatchText(r), nullptr, back, error)) << error;
    // A bytewise comparison, so floats such as 1e-7 and 0.123456789 must be written with enough
    // digits to come back exactly.
    EXPECT_EQ(0, std::memcmp(&r, &back, sizeof r));
}

TEST(PatchText, FormLinesTakeAPresetAndErrorsNameTheLine) {
    FormBank forms{};
    std::snprintf(forms.formNames[7], kNameCapacity, "Bell");
    forms.forms[7].components[2].kind = 4;
    forms.forms[7].components[2].volume = 0.5f;
    PatchRecord r = defaultPatchRecord();
    std::string error;
    // Line order matters: the form line copies the preset's components, volume 0.5 included, and
    // the volume line then overrides component C with -0.5.
    ASSERT_TRUE(parsePatchText("program Chime\nform Bell   # comment\nvolume c -0.5\n", &forms, r, error)) << error;
    EXPECT_STREQ(r.programName, "Chime");
    EXPECT_STREQ(r.formName, "Bell");
    EXPECT_EQ(r.form, 7);
    EXPECT_EQ(r.components[2].kind, 4);
    EXPECT_EQ(r.components[2].volume, -0.5f);
    EXPECT_EQ(recordProblems(bytesOf(r), kRecordSize), problemNone);

    // In order: an unknown form, a value out of range on the second line, a word in place of a
    // number, an unknown key, a component past D and a name that is too long.
    const char* bad[] = {"form Nothing\n", "\nalias 300\n", "lpf fast\n", "colour red\n", "volume E 1\n",
                         "program 0123456789012345678901234567890123\n"};
    for (const char* text : bad) {
        EXPECT_FALSE(parsePatchText(text, &forms, r, error)) << text;
        // Searching backwards from position 0 can match only there, so this tests for a prefix.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    EXPECT_FALSE(parsePatchText("form 3\n", nullptr, r, error));   // no form file given
}

TEST(RecordReport, SaysWhyARecordIsRefused) {
    PatchRecord r = validRecord();
    RecordReport ok = reportRecord(bytesOf(r), kRecordSize);
    EXPECT_TRUE(ok.loadable && ok.bankable);
    EXPECT_TRUE(ok.reasons.empty());
    EXPECT_TRUE(ok.warnings.empty());

    EXPECT_TRUE(contains(reportRecord(bytesOf(r), 100).reasons, "wrong length"));
    // Three faults at once: the report must list them all and not stop at the first.
    r.zeroWord = 5;
    r.recordSizeCheck = 0;
    r.magic[1] = 'x';
    const RecordReport bad = reportRecord(bytesOf(r), kRecordSize);
    EXPECT_FALSE(bad.loadable || bad.bankable);
    EXPECT_TRUE(contains(bad.reasons, "first word"));
    EXPECT_TRUE(contains(bad.reasons, "size/complement"));
    EXPECT_TRUE(contains(bad.reasons, "magic"));

    // A record followed by extra bytes can go into the bank, which uses its first 436 bytes, but
    // loading demands the exact length.
    std::vector<uint8_t> longer(500, 0);
    r = validRecord();
    std::memcpy(longer.data(), &r, sizeof r);
    const RecordReport bankOnly = reportRecord(longer.data(), 500);
    EXPECT_TRUE(bankOnly.bankable);
    EXPECT_FALSE(bankOnly.loadable);

    // Field values outside their ranges leave the record loadable and show up as warnings. The
    // record was made valid again above, so no earlier fault interferes.
    r.modMode = 4;
    r.ampAttackMs = 3000;
    r.components[1].kind = 9;
    const RecordReport warned = reportRecord(bytesOf(r), kRecordSize);
    EXPECT_TRUE(warned.loadable);
    EXPECT_TRUE(contains(warned.warnings, "mode is 4"));
    EXPECT_TRUE(contains(warned.warnings, "amp.attack is 3000"));
    EXPECT_TRUE(contains(warned.warnings, "component B has kind 9"));
}

}  // namespace
