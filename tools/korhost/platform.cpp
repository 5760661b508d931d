/*
 * Wraps shared-library loading, path resolution, a terminal test and thread CPU time in two
 * parallel sets of definitions, of which the preprocessor keeps one. Failures come back as false,
 * null, an empty string or 0, and only open adds a message. A library goes through open, symbol
 * and close in that order, with the handle as its sole state: null means nothing is open, and
 * symbol and close accept that.
 */
#include "platform.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

bool LoadedLibrary::open(const std::string& path, std::string& error) {
    close();
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    handle = reinterpret_cast<void*>(module);
    return true;
}

void* LoadedLibrary::symbol(const char* name) const {
    if (!handle) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

void LoadedLibrary::close() {
    if (handle) FreeLibrary(reinterpret_cast<HMODULE>(handle));
    handle = nullptr;
}

std::string absolutePath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so n
    // is a text length only while it stays below the buffer size.
    if (n == 0 || n >= sizeof buffer) return std::string();
    // The path was only rewritten as text so far; asking for its attributes is what shows that
    // something exists there.
    if (GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES) return std::string();
    return std::string(buffer, n);
}

bool isTerminal(int stream) { return _isatty(stream) != 0; }

int64_t threadCpuNanoseconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    // Joins the two 32-bit halves of a FILETIME: high 1 and low 5 give 4294967301 steps.
    auto ticks = [](const FILETIME& t) {
        return (int64_t(t.dwHighDateTime) << 32) | int64_t(t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 100;   // FILETIME counts 100 ns steps
}

#else

bool LoadedLibrary::open(const std::string& path, std::string& error) {
    close();
    // RTLD_LOCAL keeps two modules that export the same names apart.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which must not reach the string concatenation.
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    return true;
}

void* LoadedLibrary::symbol(const char* name) const {
    if (!handle) return nullptr;
    return dlsym(handle, name);
}

void LoadedLibrary::close() {
    if (handle) dlclose(handle);
    handle = nullptr;
}

std::string absolutePath(const std::string& path) {
    char buffer[PATH_MAX];
    // realpath also resolves symbolic links, and it fails when a component is missing, so no
    // separate existence test follows.
    if (!realpath(path.c_str(), buffer)) return std::string();
    return std::string(buffer);
}

bool isTerminal(int stream) { return isatty(stream) != 0; }

int64_t threadCpuNanoseconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

#endif
