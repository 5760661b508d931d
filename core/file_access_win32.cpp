#include <windows.h>

#include "file_access.h"

namespace {

// Device names (CON, COM1, NUL...) and folders are refused before anything
// is opened, since opening a device may wait on it; an opened handle must
// then be a disk file, not a pipe or a character device.
bool namesAFileOrNothing(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;   // missing: the open decides
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

bool readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!namesAFileOrNothing(path)) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileType(file) == FILE_TYPE_DISK;
    constexpr size_t kPiece = 64 * 1024;
    while (ok && bytes.size() < maxBytes) {
        const size_t at = bytes.size();
        const size_t want = maxBytes - at < kPiece ? maxBytes - at : kPiece;
        bytes.resize(at + want);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + at, DWORD(want), &got, nullptr)) ok = false;
        bytes.resize(at + got);
        if (!ok || got == 0) break;
    }
    CloseHandle(file);
    if (!ok) bytes.clear();
    return ok;
}

bool writeRegularFile(const std::string& path, const uint8_t* data, size_t size) {
    if (!namesAFileOrNothing(path)) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileType(file) == FILE_TYPE_DISK && SetEndOfFile(file) != 0;
    size_t done = 0;
    while (ok && done < size) {
        const size_t piece = size - done < 0x40000000u ? size - done : 0x40000000u;
        DWORD put = 0;
        if (!WriteFile(file, data + done, DWORD(piece), &put, nullptr) || put == 0) ok = false;
        done += put;
    }
    if (!CloseHandle(file)) ok = false;
    return ok;
}
