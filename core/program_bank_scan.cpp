#include "program_bank_scan.h"

#include <algorithm>
#include <mutex>
#include <new>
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

namespace {

// Instances are set up and torn down on whatever threads a host likes, so
// the list and every count in it are kept under this guard; the scan runs
// under it too, so a second instance waits for the first one's scan rather
// than reading a half-filled bank. Neither is ever destroyed: a host may
// close its last instance while the module's statics go away.
std::mutex& factoryGuard() {
    static std::mutex* guard = new std::mutex;
    return *guard;
}
FactoryPrograms* factoryList = nullptr;

}  // namespace

const FactoryPrograms* holdFactoryPrograms(const char* modulePath) {
    const char* key = modulePath ? modulePath : "";
    std::lock_guard<std::mutex> lock(factoryGuard());
    for (FactoryPrograms* p = factoryList; p; p = p->next)
        if (std::strcmp(p->modulePath, key) == 0) {
            ++p->users;
            return p;
        }
    auto* programs = new (std::nothrow) FactoryPrograms();
    const size_t keyLength = std::strlen(key);
    char* path = new (std::nothrow) char[keyLength + 1];
    if (!programs || !path) {
        delete programs;
        delete[] path;
        return nullptr;
    }
    std::memcpy(path, key, keyLength + 1);
    programs->modulePath = path;
    programs->users = 1;
    programs->count = scanProgramBank(modulePath, programs->bank);
    programs->next = factoryList;
    factoryList = programs;
    return programs;
}

void letGoFactoryPrograms(const FactoryPrograms* programs) {
    if (!programs) return;
    std::lock_guard<std::mutex> lock(factoryGuard());
    for (FactoryPrograms** link = &factoryList; *link; link = &(*link)->next) {
        if (*link != programs) continue;
        FactoryPrograms* held = *link;
        if (--held->users > 0) return;
        *link = held->next;
        delete[] held->modulePath;
        delete held;
        return;
    }
}
