#pragma once
// Helpers shared by the Windows test programs: a private copy of the module
// in a folder of its own, loaded with LoadLibraryA as a Windows host loads it.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "vst2_abi.h"

namespace wintest {

namespace fs = std::filesystem;

// Paths compiled in by CMake are Unix paths; Wine shows the Unix root as Z:.
inline fs::path fromBuildPath(const char* path) {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return fs::path(p);
}

inline int32_t hostVersionAnswer = kVstVersion;

inline VstIntPtr hostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? hostVersionAnswer : 0;
}

using Entry = AEffect* (*)(AudioMasterCallback);

// The module copied into <temp>\<tag> with an empty preset folder beside it.
class ModuleFolder {
public:
    explicit ModuleFolder(const std::string& tag) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        folder = fs::path(temp) / ("kor041 test " + tag + " " + std::to_string(GetCurrentProcessId()));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder / "preset");
        modulePath = folder / "kor041_x64.dll";
        fs::copy_file(fromBuildPath(KOR_MODULE_PATH), modulePath);
    }
    ~ModuleFolder() {
        unload();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

    bool load() {
        if (!module) module = LoadLibraryA(modulePath.string().c_str());
        return module != nullptr;
    }
    void unload() {
        if (module) FreeLibrary(module);
        module = nullptr;
    }
    Entry entry(const char* name) const {
        return module ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    }
    // A new instance through the entry point, opened as hosts open one.
    AEffect* createInstance() {
        if (!load()) return nullptr;
        Entry main = entry("VSTPluginMain");
        AEffect* effect = main ? main(hostCallback) : nullptr;
        if (effect) {
            effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
            effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
        }
        return effect;
    }
    static void destroyInstance(AEffect* effect) {
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    fs::path folder, modulePath;
    HMODULE module = nullptr;
};

}  // namespace wintest
