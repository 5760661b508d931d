// The module's entry points and its factory of one class.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "kor_vst3.h"
#include "parameter_table.h"
#include "synth_core.h"
#include "vst3_module_path.h"

#ifdef _WIN32
// C linkage keeps the exported names unmangled, since the host looks them up by name.
#define KOR_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define KOR_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace vst3;

// Hosts store this identifier in projects to find the plug-in again; changing it would make saved
// projects lose it.
const Uid korVst3ClassId = makeUid(0x6B6F7230, 0x34315633, 0x9A1E4C2D, 0x5F7B0E31);

namespace {

constexpr const char* kSdkVersion = "VST 3.7.7";
constexpr const char* kSubCategories = "Instrument|Synth";
// The category by which hosts recognise an audio plug-in class; another text would have them pass
// it over.
constexpr const char* kCategory = "Audio Module Class";

std::string dataPath;
std::once_flag dataPathOnce;

// In a bundle the module lies in Contents/<architecture>/ and the presets in
// Contents/Resources/preset; the core looks for preset/ beside the path it is
// given, so it is given one inside Resources. A module without them there (a
// bare build) keeps its own path.
void findDataPath() {
    // For /p/Contents/arch/m.so the last separator is at 16 and the one before at 11. Keeping 12
    // characters leaves /p/Contents/, and the result is /p/Contents/Resources/m.so. No file of
    // that name has to exist; only its folder matters.
    const std::string path = pathOfThisModule();
    const size_t file = path.find_last_of("/\\");
    if (file != std::string::npos) {
        const size_t arch = path.find_last_of("/\\", file - 1);
        // With the only separator at position 0, file - 1 wraps round and the search covers the
        // whole path, finding the same separator again; the second test rejects that.
        if (arch != std::string::npos && file > 0) {
            const std::string resources = path.substr(0, arch + 1) + "Resources" + kPathSeparator;
            if (FILE* forms = std::fopen((resources + "preset" + kPathSeparator + "form.txt").c_str(), "rb")) {
                std::fclose(forms);
                dataPath = resources + path.substr(file + 1);
                return;
            }
        }
    }
    dataPath = path;
}

// Cuts what does not fit and terminates it, so a field of 64 keeps 63 characters. The fixed format
// keeps a percent sign in the text from being interpreted.
void copyChars(char* to, size_t capacity, const char* from) { std::snprintf(to, capacity, "%s", from); }

class Factory final : public IPluginFactory3 {
public:
    tresult queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        // The four interfaces form one line of inheritance, so the same pointer is right for each
        // of them.
        if (iidFUnknown.matches(iid) || iidPluginFactory.matches(iid) || iidPluginFactory2.matches(iid) ||
            iidPluginFactory3.matches(iid)) {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module; the count only answers.
    uint32_t addRef() override { return ++refs; }
    // A release at 1 leaves the count at 1, so surplus releases cannot wrap it below zero, and
    // nothing is ever deleted.
    uint32_t release() override { return refs > 1 ? --refs : (refs = 1, 1u); }

    tresult getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        *info = {};
        copyChars(info->vendor, sizeof info->vendor, kVendorName);
        // Tells the host that getClassInfoUnicode is worth calling. The address fields stay empty
        // from the clearing above.
        info->flags = kFactoryUnicode;
        return kResultOk;
    }
    int32_t countClasses() override { return 1; }
    tresult getClassInfo(int32_t index, PClassInfo* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, korVst3ClassId.bytes, 16);
        info->cardinality = kManyInstances;
        copyChars(info->category, sizeof info->category, kCategory);
        copyChars(info->name, sizeof info->name, kProductName);
        return kResultOk;
    }
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, korVst3ClassId.bytes, 16);
        info->cardinality = kManyInstances;
        copyChars(info->category, sizeof info->category, kCategory);
        copyChars(info->name, sizeof info->name, kProductName);
        copyChars(info->subCategories, sizeof info->subCategories, kSubCategories);
        copyChars(info->vendor, sizeof info->vendor, kVendorName);
        copyChars(info->version, sizeof info->version, KOR_VERSION_TEXT);
        copyChars(info->sdkVersion, sizeof info->sdkVersion, kSdkVersion);
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, korVst3ClassId.bytes, 16);
        info->cardinality = kManyInstances;
        copyChars(info->category, sizeof info->category, kCategory);
        // The capacity counts characters, not bytes: sizeof would give 128 for this array of 64
        // and allow writing past its end.
        copyText(info->name, 64, kProductName);
        copyChars(info->subCategories, sizeof info->subCategories, kSubCategories);
        copyText(info->vendor, 64, kVendorName);
        copyText(info->version, 64, KOR_VERSION_TEXT);
        copyText(info->sdkVersion, 64, kSdkVersion);
        return kResultOk;
    }
    // Accepted without being used or kept, so no reference is taken.
    tresult setHostContext(FUnknown*) override { return kResultOk; }

    tresult createInstance(FIDString cid, FIDString iid, void** object) override {
        if (!object) return kInvalidArgument;
        *object = nullptr;
        // A null cid does not match either and gets the same answer; object is already null by
        // then.
        if (!korVst3ClassId.matches(cid)) return kNoInterface;
        FUnknown* instance = createKorVst3();
        if (!instance) return kOutOfMemory;
        // The caller's reference is the one queryInterface adds; the
        // creation's own goes again, so a refused interface frees it.
        const tresult result = instance->queryInterface(iid, object);
        // Must follow queryInterface: released earlier, the creation's reference would be the last
        // and the object would be gone before it was asked.
        instance->release();
        return result;
    }

private:
    std::atomic<uint32_t> refs{1};
};

// A static object, so its address stays the same for as long as the module is loaded.
Factory factory;

}  // namespace

const char* vst3ModulePath() {
    // Runs the search once even when several threads ask together. The text is not changed
    // afterwards, so the returned pointer stays usable while the module is loaded.
    std::call_once(dataPathOnce, findDataPath);
    return dataPath.c_str();
}

KOR_VST3_EXPORT IPluginFactory* GetPluginFactory() {
    // The host gets a reference of its own to release, as with any object handed out.
    factory.addRef();
    return &factory;
}

#ifdef _WIN32
// Nothing to prepare or undo: the factory is static and the path is looked up on first request.
KOR_VST3_EXPORT bool InitDll() { return true; }
KOR_VST3_EXPORT bool ExitDll() { return true; }
#else
// The library handle passed by the host is ignored.
KOR_VST3_EXPORT bool ModuleEntry(void*) { return true; }
KOR_VST3_EXPORT bool ModuleExit() { return true; }
#endif
