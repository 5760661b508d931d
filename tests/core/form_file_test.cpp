/*
 * Feeds small text files to the form reader and checks the names and components that end up in the
 * bank. A preset line moves on to the next preset, and the component lines after it fill that
 * preset's four components. A file that is read later starts again at preset 0 and changes just
 * what it lists. Malformed, oversized or missing input must leave the rest of the bank as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "form_bank.h"
#include "form_file.h"
#include "patch_fixture.h"

namespace {

// The bank starts zeroed, so a component that no line reached reads as kind 0 and an unused name
// as empty.
struct FormFileTest : ::testing::Test {
    TempFolder folder;
    FormBank bank{};

    // Reads into the same bank on each call, so a second call lays its file over the first one's
    // result.
    void read(const std::string& text, const char* name = "form.txt") {
        folder.writeText(name, text);
        bank.readFormFile((folder.root / name).string().c_str());
    }
    const FormComponent& component(int preset, int c) const { return bank.forms[preset].components[c]; }
};

TEST_F(FormFileTest, PresetWithItsFourComponents) {
    // A component line carries eleven numbers: component index, kind, repeat, volume and seven
    // shape values. The lines mix both newline styles, blanks after commas, signs, a bare decimal
    // point and an exponent, and they must all be accepted.
    read("[PRESET],Organ\r\n"
         "[FORM],0,4,1,0.5,1,1,3,0,0,0,0\r\n"
         "[FORM],1, 1, -2, -1.0, 2.5, 0.25,0,0,0,0,1e-1\r\n"
         "[FORM],2,257,-1,+1,1,1,1,1,1,1,1\n"
         "[FORM],3,5,3,.75,1,0,2,0,0,0,0");   // no final newline
    EXPECT_STREQ(bank.formNames[0], "Organ");
    EXPECT_EQ(component(0, 0).kind, 4);
    EXPECT_EQ(component(0, 0).shape[2], 3.0f);
    EXPECT_EQ(component(0, 1).repeat, -2);
    EXPECT_EQ(component(0, 1).volume, -1.0f);
    EXPECT_EQ(component(0, 1).shape[0], 2.5f);
    EXPECT_FLOAT_EQ(component(0, 1).shape[6], 0.1f);
    EXPECT_EQ(component(0, 2).kind, 1);     // low byte of 257
    EXPECT_EQ(component(0, 2).repeat, -1);
    EXPECT_EQ(component(0, 3).volume, 0.75f);
    EXPECT_EQ(component(0, 3).shape[2], 2.0f);
    EXPECT_STREQ(bank.formNames[1], "");
    EXPECT_EQ(component(1, 0).kind, 0);
}

TEST_F(FormFileTest, LinesThatDoNotApplyAreIgnored) {
    // Several rejected lines name component 0 or 1 with kind 2, so a line applied before its last
    // number was checked would leave a kind other than 0 behind.
    read("[FORM],0,1,1,1,1,0,0,0,0,0,0\n"       // before any preset
         "[PRESET],Keys and more words\n"
         "[FORM],4,1,1,1,1,0,0,0,0,0,0\n"       // component 4
         "[FORM],-1,1,1,1,1,0,0,0,0,0,0\n"
         "[FORM],0,2,1,1,1,1,1,1,1,1\n"         // ten numbers: stops early
         "[FORM],0,2,1,1 ,1,1,1,1,1,1,1\n"      // blank before a comma
         "[FORM],1,2,1,x,1,1,1,1,1,1,1\n"
         "[form],2,2,1,1,1,1,1,1,1,1,1\n"       // tags are case-sensitive
         " [FORM],3,2,1,1,1,1,1,1,1,1,1\n"      // and start the line
         "random text\n");
    // The name ends at the first blank.
    EXPECT_STREQ(bank.formNames[0], "Keys");
    for (int c = 0; c < 4; ++c) EXPECT_EQ(component(0, c).kind, 0) << c;
}

TEST_F(FormFileTest, LaterLinesWinAndASecondFileIsLaidOver) {
    std::string first;
    for (int i = 0; i < 10; ++i)
        first += "[PRESET],P" + std::to_string(i) + "\n[FORM],0,1,1,0." + std::to_string(i) + ",1,0,0,0,0,0,0\n" +
                 "[FORM],1,2,1,1,1,1,1,1,1,1,1\n";
    // Preset 10 lists component 0 twice, with kind 1 and then kind 3, and the later line must win.
    first += "[PRESET],P10\n[FORM],0,1,1,0.9,1,0,0,0,0,0,0\n[FORM],0,3,1,0.8,1,0,0,0,0,0,0\n";
    read(first);
    EXPECT_EQ(component(10, 0).kind, 3);
    read("[PRESET],D0\n[FORM],1,5,1,1,1,0,1,0,0,0,0\n[PRESET],D1\n", "form_debug.txt");
    EXPECT_STREQ(bank.formNames[0], "D0");
    EXPECT_STREQ(bank.formNames[1], "D1");
    EXPECT_STREQ(bank.formNames[2], "P2");
    EXPECT_EQ(component(0, 0).kind, 1);   // not listed by the second file
    EXPECT_EQ(component(0, 1).kind, 5);
    EXPECT_EQ(component(1, 1).kind, 2);
    EXPECT_FLOAT_EQ(component(9, 0).volume, 0.9f);
}

TEST_F(FormFileTest, SixtyFourPresetsAtMost) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "[PRESET],N" + std::to_string(i) + "\n[FORM],0,1,1,1,1,0,0,0,0,0,0\n";
    bank.formNames[0][0] = 'x';
    read(text);
    EXPECT_STREQ(bank.formNames[0], "N0");
    EXPECT_STREQ(bank.formNames[63], "N63");
    // The 65th preset line ends the reading: its component goes nowhere.
    FormBank fresh{};
    EXPECT_EQ(0, std::memcmp(&bank.forms[63].components[1], &fresh.forms[63].components[1], sizeof(FormComponent)));
}

// A preset line without a name still uses up an index, which is why "Third" lands at 2 and not at
// 0.
TEST_F(FormFileTest, EmptyPresetLineStartsAnUnnamedPreset) {
    read("[PRESET],\n[PRESET],   \r\n[PRESET],Third\n[FORM],0,2,1,1,1,1,1,1,1,1,1\n");
    EXPECT_STREQ(bank.formNames[0], "");
    EXPECT_STREQ(bank.formNames[1], "");
    EXPECT_STREQ(bank.formNames[2], "Third");
    EXPECT_EQ(component(2, 0).kind, 2);
}

TEST_F(FormFileTest, HostileLinesNeverOverrunAndKeepNamesShort) {
    std::string longWord(400, 'W');
    std::string junk;
    // 7919 is odd, so the low byte runs through all 256 values every 256 steps, zero bytes and
    // newlines included.
    for (int i = 0; i < 2000; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
    // 259 characters of padding put the component line at the start of the
    // second piece of that line.
    std::string padded = "[PRESET],Padded" + std::string(259 - 15, ' ') + "[FORM],0,2,1,1,1,1,1,1,1,1,1\n";
    read("[PRESET]," + longWord + "\n" + junk + "\n" + padded +
         "[FORM],0,99999999999999999999,1,1e99,1e-99,nan,inf,1,1,1,1\n" + std::string(300, ',') + "\n");
    EXPECT_EQ(std::string(bank.formNames[0]), std::string(31, 'W'));
    EXPECT_STREQ(bank.formNames[1], "Padded");
    // 10^20 is a multiple of 256, so the number, one less, has 0xFF as its low byte, which is -1
    // when signed. Clamping to the largest signed integer first gives the same byte.
    EXPECT_EQ(component(1, 0).kind, -1);        // the low byte of the huge number
    EXPECT_EQ(component(1, 0).volume, 0.0f);    // out of float range reads as 0
    EXPECT_EQ(component(1, 0).shape[0], 0.0f);
    EXPECT_TRUE(std::isnan(component(1, 0).shape[1]));   // stored as read; the wave builder copes
}

// The mark in an otherwise empty bank shows that neither a missing file nor a null path clears
// what was there.
TEST_F(FormFileTest, MissingFileChangesNothing) {
    bank.formNames[5][0] = 'k';
    bank.readFormFile((folder.root / "absent.txt").string().c_str());
    bank.readFormFile(nullptr);
    EXPECT_EQ(bank.formNames[5][0], 'k');
}

}  // namespace
