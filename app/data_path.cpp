/*
 * Asks the system for the running program's own path, then looks for preset/form.txt beside it and
 * under the shared folder. The program's path is the answer when neither has it.
 */
#include "data_path.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string programPath() {
#ifdef _WIN32
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so it counts as unknown.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
#else
    char path[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
#endif
}

bool hasPresets(const std::string& folder) {
    FILE* forms = std::fopen((folder + "preset" + kSeparator + "form.txt").c_str(), "rb");
    if (forms) std::fclose(forms);
    return forms != nullptr;
}

}  // namespace

std::string applicationDataPath() {
    const std::string program = programPath();
    const size_t cut = program.find_last_of("/\\");
    if (cut == std::string::npos) return program;
    const std::string folder = program.substr(0, cut + 1);
    if (hasPresets(folder)) return program;
    // For /usr/bin/kor041 this gives /usr/bin/../share/kor041/, and the returned path adds one
    // more kor041 as its file part.
    const std::string shared = folder + ".." + kSeparator + "share" + kSeparator + "kor041" + kSeparator;
    return hasPresets(shared) ? shared + "kor041" : program;
}
