// Where the module file lies: the loader hands the module its handle in
// DllMain, and GetModuleFileNameA turns the handle into the file's path.
#include <windows.h>

#include <cstring>
#include <mutex>

#include "kor_vst.h"

namespace {

HINSTANCE moduleHandle = nullptr;
char modulePathBuffer[kPathCapacity];
std::once_flag modulePathOnce;

void readModulePath() {
    // Without DllMain (the shell linked into a test program) the handle is the
    // executable's own, which is what such a program wants as its folder.
    HMODULE module = moduleHandle ? HMODULE(moduleHandle) : GetModuleHandleA(nullptr);
    char buffer[kPathCapacity];
    const DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
    // 0 is a failure; a full buffer means the path was cut and names another folder.
    if (n == 0 || n >= sizeof buffer) return;
    std::memcpy(modulePathBuffer, buffer, n + 1);
}

}  // namespace

// Records the module handle on every call and always reports success.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    moduleHandle = instance;
    return TRUE;
}

const char* modulePathOfThisModule() {
    std::call_once(modulePathOnce, readModulePath);
    return modulePathBuffer;
}
