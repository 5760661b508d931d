/*
 * Derives the path of the preset folder, or of a file in it, from the module's path.
 */
#include "preset_paths.h"

#include <cstring>

#include "synth_core.h"

bool presetFilePath(const char* modulePath, const char* fileName, std::string& path) {
    path.clear();
    if (!modulePath || !fileName) return false;
    const char* cut = std::strrchr(modulePath, kPathSeparator);
    if (!cut) return false;
    path.assign(modulePath, static_cast<size_t>(cut - modulePath));
    path += kPathSeparator;
    path += "preset";
    // An empty name gives the folder itself.
    if (*fileName) {
        path += kPathSeparator;
        path += fileName;
    }
    return true;
}
