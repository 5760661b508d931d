#pragma once
#include <cstddef>
#include <string>

// Files of the preset folder that sits beside the module: the module path is
// cut at its last separator and "preset<sep><fileName>" appended. A path
// without a separator has no folder to derive, and gives false.
bool presetFilePath(const char* modulePath, const char* fileName, std::string& path);

// The same into a fixed buffer; false (and an empty buffer) when the path
// does not fit in `capacity` bytes with its NUL.
bool presetFilePath(const char* modulePath, const char* fileName, char* out, size_t capacity);
