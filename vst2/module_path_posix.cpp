// Where the module file lies, read from the dynamic loader.
#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "kor_vst.h"

namespace {

char modulePathBuffer[kPathCapacity];
std::once_flag modulePathOnce;

void readModulePath() {
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    if (dladdr(reinterpret_cast<void*>(&readModulePath), &info) == 0 || !info.dli_fname) return;
    const size_t n = std::strlen(info.dli_fname);
    if (n >= sizeof modulePathBuffer) return;   // a cut path would name another folder
    std::memcpy(modulePathBuffer, info.dli_fname, n + 1);
}

}  // namespace

const char* modulePathOfThisModule() {
    std::call_once(modulePathOnce, readModulePath);
    return modulePathBuffer;
}
