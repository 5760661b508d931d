#pragma once
#include <string>
#include <vector>

struct DirectoryEntry {
    std::string name;   // file name only, without the folder
    bool isDirectory;
};

// Appends the entries of `folder` (never "." or "..") in whatever order the
// file system gives them. False when the folder cannot be read. Each
// platform has its own implementation file.
bool listDirectory(const std::string& folder, std::vector<DirectoryEntry>& entries);
