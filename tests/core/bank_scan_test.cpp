/*
 * Fills a temporary preset folder with patch files, runs the program bank scan over it and checks
 * which files land in which slots. The fixture's bank starts zeroed, so a recordSize of 0 marks a
 * slot that the scan did not fill. Two tests build a whole core on the same folder instead, so
 * that the program count, which includes slot 0, is checked along with the slots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_bank_scan.h"
#include "patch_fixture.h"

namespace {

struct BankScanTest : ::testing::Test {
    TempFolder folder;
    ProgramBank bank{};

    // Bytes past the record are 0x55 filler and a size below the record's cuts it short, so one
    // helper makes exact, long and short files.
    void writePatch(const std::string& name, const PatchRecord& r, size_t size = sizeof(PatchRecord)) {
        std::vector<uint8_t> bytes(size, 0x55);
        std::memcpy(bytes.data(), &r, std::min(size, sizeof r));
        folder.write("preset/" + name, bytes.data(), bytes.size());
    }
    int32_t scan() { return scanProgramBank(folder.modulePath().c_str(), bank); }
};

TEST_F(BankScanTest, ValidFilesFillSlotsInNameOrder) {
    // Written out of name order and with one extension in capitals, so passing needs a sort and a
    // match that ignores case.
    writePatch("b-second.bin", validRecord("Second"));
    writePatch("a-first.BIN", validRecord("First"));
    writePatch("c-third.bin", validRecord("Third"), 500);   // longer: its first 436 bytes count
    writePatch("d-notes.txt", validRecord("Not a patch"));
    ASSERT_EQ(scan(), 3);
    EXPECT_STREQ(bank.slots[1].programName, "First");
    EXPECT_STREQ(bank.slots[2].programName, "Second");
    EXPECT_STREQ(bank.slots[3].programName, "Third");
    EXPECT_EQ(bank.slots[0].recordSize, 0);   // the user slot is not the scan's
    EXPECT_EQ(bank.slots[4].recordSize, 0);
}

TEST_F(BankScanTest, FilesThatCannotBeLoadedTakeNoSlot) {
    PatchRecord badMagic = validRecord("Bad magic");
    badMagic.magic[2] = 'x';
    PatchRecord badSize = validRecord("Bad size");
    badSize.recordSize = 500;   // consistent complement, but program selection loads 436 bytes
    badSize.recordSizeCheck = ~500;
    writePatch("1.bin", badMagic);
    writePatch("2.bin", validRecord("Short"), 435);
    writePatch("3.bin", badSize);
    writePatch("4.bin", validRecord("Good"));
    folder.write("preset/empty.bin", "", 0);
    // This folder sorts before the good file, so counting it as a patch would push "Good" out of
    // slot 1.
    std::filesystem::create_directories(folder.presetFolder() / "0-folder.bin");
    ASSERT_EQ(scan(), 1);
    EXPECT_STREQ(bank.slots[1].programName, "Good");
    for (int i = 2; i < kProgramSlots; ++i) ASSERT_EQ(bank.slots[i].recordSize, 0) << i;
}

TEST_F(BankScanTest, AtMost127FilesAreTaken) {
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d.bin", i);
        writePatch(name, validRecord(name));
    }
    CoreFixture f(folder.modulePath());
    // Slot 0 plus 127 files; the zero-padded names make name order number order, so file 126 is
    // the last one taken.
    EXPECT_EQ(f.core.numPrograms, 128);
    EXPECT_STREQ(f.core.programSlot(1).programName, "000.bin");
    EXPECT_STREQ(f.core.programSlot(127).programName, "126.bin");
}

TEST_F(BankScanTest, MissingFolderOrUnusablePathsFindNothing) {
    EXPECT_EQ(scan(), 0);
    EXPECT_EQ(scanProgramBank(nullptr, bank), 0);
    EXPECT_EQ(scanProgramBank("no-separator", bank), 0);
}

TEST_F(BankScanTest, SetUpCountsThePrograms) {
    for (int i = 0; i < 3; ++i) writePatch("p" + std::to_string(i) + ".bin", validRecord());
    writePatch("x.bin", validRecord(), 100);
    CoreFixture f(folder.modulePath());
    EXPECT_EQ(f.core.numPrograms, 4);
    // Every slot the host is offered loads.
    for (int i = 1; i < f.core.numPrograms; ++i)
        EXPECT_EQ(f.core.loadPatch(bytesOf(f.core.programSlot(i)), kRecordSize), kRecordSize) << i;
}

}  // namespace
