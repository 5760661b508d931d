// The module's entry point, as hosts find it by name.
#include <new>

#include "kor_vst.h"

VST_EXPORT AEffect* VSTPluginMain(AudioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    korVst* instance = new (std::nothrow) korVst(audioMaster);
    return instance ? instance->getAeffect() : nullptr;
}

#if !defined(_WIN32) && !defined(KOR_ENTRY_WITHOUT_MAIN_ALIAS)
// Some Linux hosts look the entry up under the name "main". C++ does not let
// a function of this signature be called main, so the alias gets its symbol
// name from the assembler. (A program with a main of its own that links the
// entry point, such as a fuzzer, defines KOR_ENTRY_WITHOUT_MAIN_ALIAS.)
extern "C" __attribute__((visibility("default"), alias("VSTPluginMain")))
AEffect* vstPluginMainAlias(AudioMasterCallback audioMaster) __asm__("main");
#endif
