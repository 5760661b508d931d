#include "program_bank_scan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "directory_listing.h"
#include "file_access.h"
#include "preset_paths.h"
#include "record_check.h"
#include "synth_core.h"

namespace {

// "*.bin", compared without regard to case as the Windows file search does.
bool isPatchFileName(const std::string& name) {
    if (name.size() <= 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'b' && (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'n';
}

// Reads the first 436 bytes of the file; false if it is no regular file or
// is shorter.
bool readRecord(const std::string& path, PatchRecord& record) {
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, sizeof record, bytes) || bytes.size() != sizeof record) return false;
    std::memcpy(&record, bytes.data(), sizeof record);
    return true;
}

}  // namespace

int32_t scanProgramBank(const char* modulePath, ProgramBank& bank) {
    std::string folder;
    if (!presetFilePath(modulePath, "", folder)) return 0;
    std::vector<DirectoryEntry> entries;
    if (!listDirectory(folder, entries)) return 0;

    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries)
        if (!entry.isDirectory && isPatchFileName(entry.name)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());

    int32_t accepted = 0;
    for (const std::string& name : names) {
        if (accepted == kMaxScannedPatches) break;
        PatchRecord record;
        if (!readRecord(folder + kPathSeparator + name, record)) continue;
        // The same test program selection applies to a slot later (436
        // bytes), so every program the host is offered can be loaded.
        if (recordProblems(reinterpret_cast<const uint8_t*>(&record), kRecordSize) != problemNone) continue;
        bank.slots[1 + accepted] = record;
        ++accepted;
    }
    return accepted;
}
