// The Windows module as a host sees it: loaded with LoadLibraryA from a folder
// of its own, reached through its exported entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "patch_record.h"
#include "windows_test_support.h"

using namespace wintest;

namespace {

PatchRecord validRecord(const char* name) {
    PatchRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.magic, "kor041", 7);
    r.recordSize = kRecordSize;
    r.recordSizeCheck = ~kRecordSize;
    std::snprintf(r.programName, sizeof r.programName, "%s", name);
    r.modMode = 1;
    return r;
}

void writeBytes(const fs::path& path, const void* bytes, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(bytes), std::streamsize(n));
}

std::string programName(AEffect* e, int32_t index) {
    char text[256] = {};
    e->dispatcher(e, effGetProgramNameIndexed, index, 0, text, 0.0f);
    return text;
}

}  // namespace

TEST(WindowsModule, EntryNamesShareOneFunctionAndRefuseAVersionlessHost) {
    ModuleFolder folder("entry");
    ASSERT_TRUE(folder.load());
    Entry vstMain = folder.entry("VSTPluginMain");
    ASSERT_NE(vstMain, nullptr);
    EXPECT_EQ(folder.entry("main"), vstMain);
    hostVersionAnswer = 0;
    EXPECT_EQ(vstMain(hostCallback), nullptr);
    hostVersionAnswer = kVstVersion;
    AEffect* effect = vstMain(hostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    ModuleFolder::destroyInstance(effect);
}

// The module finds the preset folder beside itself from its own file path
// (backslashes, a folder name with spaces) and scans it with the Win32 file
// search: directories, other extensions and invalid records take no slot, and
// the programs come in the order of their file names.
TEST(WindowsModule, ScansThePresetFolderBesideTheModule) {
    ModuleFolder folder("bank");
    const fs::path preset = folder.folder / "preset";
    struct File { const char* fileName; const char* programName; };
    const File files[] = {{"b.bin", "Second"}, {"a.bin", "First"}, {"C.BIN", "Upper case"}, {"notes.txt", "Text"}};
    for (const File& f : files) {
        PatchRecord r = validRecord(f.programName);
        writeBytes(preset / f.fileName, &r, sizeof r);
    }
    PatchRecord bad = validRecord("Bad magic");
    bad.magic[0] = 'K';
    writeBytes(preset / "bad.bin", &bad, sizeof bad);
    fs::create_directories(preset / "folder.bin");

    AEffect* effect = folder.createInstance();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->numPrograms, 4);
    // Names compare byte by byte, so the upper-case name sorts first.
    EXPECT_EQ(programName(effect, 1), "Upper case");
    EXPECT_EQ(programName(effect, 2), "First");
    EXPECT_EQ(programName(effect, 3), "Second");
    ModuleFolder::destroyInstance(effect);
}

TEST(WindowsModule, UnloadsAndLoadsAgain) {
    ModuleFolder folder("reload");
    PatchRecord r = validRecord("Kept across loads");
    writeBytes(folder.folder / "preset" / "one.bin", &r, sizeof r);
    for (int round = 0; round < 3; ++round) {
        AEffect* effect = folder.createInstance();
        ASSERT_NE(effect, nullptr) << "round " << round;
        EXPECT_EQ(effect->numPrograms, 2);
        EXPECT_EQ(programName(effect, 1), "Kept across loads");
        ModuleFolder::destroyInstance(effect);
        folder.unload();
    }
}
