// Whole-file reads and writes refuse everything but regular files without
// waiting on them, and never read past their bound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "file_access.h"
#include "patch_fixture.h"

namespace {

// A bound below the file's size is no failure: the read succeeds with just that many bytes. Of
// 100000 bytes, a bound of 65537 yields 65537, and a bound of 0 yields an empty result.
TEST(FileAccess, ReadsRegularFilesUpToTheBound) {
    TempFolder folder;
    const std::vector<uint8_t> content(100000, 7);
    folder.write("big", content.data(), content.size());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readRegularFile((folder.root / "big").string(), 1000000, bytes));
    EXPECT_EQ(bytes, content);
    ASSERT_TRUE(readRegularFile((folder.root / "big").string(), 65537, bytes));
    EXPECT_EQ(bytes.size(), 65537u);
    ASSERT_TRUE(readRegularFile((folder.root / "big").string(), 0, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(FileAccess, RefusesWhatIsNoRegularFile) {
    TempFolder folder;
    const std::string fifo = (folder.root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Filled beforehand, so that the emptiness check in the first pass shows that a refused read
    // clears the caller's vector.
    std::vector<uint8_t> bytes{1, 2, 3};
    // An ordinary blocking open of the fifo would wait for a writer, and /dev/zero never reaches
    // an end, so a reader that did not check the file type could hang or fill up to its bound
    // here.
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null"), folder.root.string(),
                                    (folder.root / "missing").string()}) {
        EXPECT_FALSE(readRegularFile(path, 1000, bytes)) << path;
        EXPECT_TRUE(bytes.empty()) << path;
    }
    const uint8_t record[4] = {1, 2, 3, 4};
    EXPECT_FALSE(writeRegularFile(fifo, record, sizeof record)) << "no reader: refused, not waited for";
    EXPECT_FALSE(writeRegularFile("/dev/null", record, sizeof record));
    EXPECT_FALSE(writeRegularFile(folder.root.string(), record, sizeof record));
}

// The shorter content goes second: without truncation, 490 of the first write's 500 bytes would
// remain behind the new 10 and the comparison would fail.
TEST(FileAccess, WriteReplacesTheWholeFile) {
    TempFolder folder;
    const std::string path = (folder.root / "patch.bin").string();
    const std::vector<uint8_t> longer(500, 9), shorter(10, 3);
    ASSERT_TRUE(writeRegularFile(path, longer.data(), longer.size()));
    ASSERT_TRUE(writeRegularFile(path, shorter.data(), shorter.size()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readRegularFile(path, 1000, bytes));
    EXPECT_EQ(bytes, shorter);
}

}  // namespace
