// Where the module file lies, asked of the system's loader.
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "vst3_module_path.h"

// The loader looks up this function's own address, so the answer is the binary holding this code,
// not the process's executable; empty on failure.
std::string pathOfThisModule() {
#ifdef _WIN32
    HMODULE module = nullptr;
    // The lookup takes no reference on the module, so none is released.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&pathOfThisModule), &module))
        return {};
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A length equal to the buffer size means a truncated path.
    if (n == 0 || n >= sizeof path) return {};
    return std::string(path, n);
#else
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&pathOfThisModule), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
#endif
}
