// The settings file on Windows: %APPDATA%\kor041\settings, read and written
// through wide paths so a user name of any script works.
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/user_settings_file.h"

namespace {

// Builds the folder path that both loadSettingsFile and storeSettingsFile append the file name to;
// it creates nothing itself.
bool settingsFolder(std::wstring& folder) {
    wchar_t appData[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    // 0 means the variable is unset or empty. A value too long for the array returns the size it
    // needs, so n >= MAX_PATH means appData holds no usable path.
    if (n == 0 || n >= MAX_PATH) return false;
    folder = std::wstring(appData, n) + L"\\kor041";
    return true;
}

}  // namespace

bool loadSettingsFile(char* buffer, int32_t capacity, int32_t& length) {
    length = 0;
    if (!buffer || capacity <= 0) return false;
    buffer[0] = 0;
    std::wstring folder;
    if (!settingsFolder(folder)) return false;
    // Sharing read, write and delete keeps this handle from causing a sharing violation when
    // another instance opens the file meanwhile.
    HANDLE file = CreateFileW((folder + L"\\settings").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Only a file on a disk, and a small one: a pipe or a device is not ours.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart > kSettingsFileLimit) {
        CloseHandle(file);
        return false;
    }
    // One byte stays free for the NUL: a capacity of 256 reads at most 255 bytes and cuts off the
    // rest, and a capacity of 1 yields an empty text.
    const int32_t limit = capacity - 1 < kSettingsFileLimit ? capacity - 1 : kSettingsFileLimit;
    DWORD got = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(limit), &got, nullptr)) got = 0;
    CloseHandle(file);
    length = static_cast<int32_t>(got);
    buffer[length] = 0;
    return true;
}

bool userPatchFolder(char* folder, int32_t capacity) {
    if (!folder || capacity <= 0) return false;
    folder[0] = 0;
    char documents[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents) != S_OK) return false;
    const size_t length = std::strlen(documents);
    // The NUL must fit too: a path of 20 characters needs a capacity of at least 21.
    if (length == 0 || length >= static_cast<size_t>(capacity)) return false;
    std::memcpy(folder, documents, length + 1);
    return true;
}

bool isExistingFolder(const char* path) {
    if (!path || !path[0]) return false;
    const DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool storeSettingsFile(const char* text, int32_t length) {
    std::wstring folder;
    if (!text || length < 0 || !settingsFolder(folder)) return false;
    // Creates the last folder level only; one that already exists is fine.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    static std::atomic<unsigned> writes{0};
    const std::wstring target = folder + L"\\settings";
    // The process id keeps instances in different processes apart and the counter keeps successive
    // writes apart, as in settings.1234.0.new.
    const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                   std::to_wstring(writes.fetch_add(1)) + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) &&
                    written == static_cast<DWORD>(length);
    // The handle was opened without sharing, so the rename below would fail while it is open.
    CloseHandle(file);
    // A failed or short write never reaches the target: the temporary file is deleted and the
    // earlier settings stay.
    if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
