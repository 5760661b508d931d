#pragma once
#include <string>

// Files of the preset folder that sits beside the module: the module path is
// cut at its last separator and "preset<sep><fileName>" appended. A path
// without a separator has no folder to derive, and gives false.
bool presetFilePath(const char* modulePath, const char* fileName, std::string& path);
