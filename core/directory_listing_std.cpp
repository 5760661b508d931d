/*
 * Walks one folder through std::filesystem's error-code overloads: failing to open it returns
 * false, while an error midway ends the walk and still returns true with the entries gathered.
 */
#include <filesystem>
#include <system_error>

#include "directory_listing.h"

bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error);
    if (error) return false;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code kindError;
        const bool isDirectory = it->is_directory(kindError);
        entries.push_back({it->path().filename().string(), isDirectory});
    }
    return true;
}
