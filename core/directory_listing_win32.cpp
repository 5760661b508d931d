#include <windows.h>

#include "directory_listing.h"

bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
    // The search takes a pattern, not a folder; "*" lists everything, and the
    // caller picks what it wants by name.
    const std::string pattern = folder + "\\*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        // An empty folder still has "." and "..", so this is a missing or unreadable one.
        return false;
    do {
        const char* name = found.cFileName;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}
