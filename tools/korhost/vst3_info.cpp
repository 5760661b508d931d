/*
 * Prints a text report on a plug-in in three parts: the factory's first class, the buses and
 * visible parameters, and the program list. The module must be open and the instance created,
 * since the factory, component and controller are used without a null check, while the unit
 * interface may be missing.
 */
#include "vst3_info.h"

using namespace vst3;

namespace {

std::string narrow(const char16* s) {
    char out[256];
    copyText(out, 256, s);
    return out;
}

}  // namespace

void printVst3Info(const Vst3Module& module, Vst3Instance& instance, FILE* out) {
    void* object = nullptr;
    // Version and sub-categories come from the second factory interface; a factory without it gets
    // no class lines.
    if (module.factory->queryInterface(iidPluginFactory2.data(), &object) == kResultOk) {
        auto* factory = static_cast<IPluginFactory2*>(object);
        PClassInfo2 info{};
        if (factory->getClassInfo2(0, &info) == kResultOk) {
            std::fprintf(out, "format:         VST3 (%s)\n", info.sdkVersion);
            std::fprintf(out, "name:           %s\n", info.name);
            std::fprintf(out, "vendor:         %s\n", info.vendor);
            std::fprintf(out, "version:        %s\n", info.version);
            std::fprintf(out, "category:       %s, %s\n", info.category, info.subCategories);
        }
        // Gives back the reference that queryInterface added.
        factory->release();
    }
    std::fprintf(out, "outputs:        %d bus(es)\n", instance.component->getBusCount(kAudio, kOutput));
    const int32_t count = instance.controller->getParameterCount();
    std::fprintf(out, "parameters:     %d (hidden ones not listed)\n", count);
    for (int32_t i = 0; i < count; ++i) {
        ParameterInfo p{};
        // The printed count covers hidden parameters too, so it can exceed the number of lines
        // that follow.
        if (instance.controller->getParameterInfo(i, p) != kResultOk || (p.flags & kIsHidden)) continue;
        String128 shown;
        instance.controller->getParamStringByValue(p.id, p.defaultNormalizedValue, shown);
        std::fprintf(out, "  %4u  %-20s steps %-3d default %s\n", p.id, narrow(p.title).c_str(), p.stepCount,
                     narrow(shown).c_str());
    }
    std::fprintf(out, "programs:\n");
    if (!instance.units) return;
    ProgramListInfo list{};
    if (instance.units->getProgramListCount() < 1 || instance.units->getProgramListInfo(0, list) != kResultOk) return;
    for (int32_t i = 0; i < list.programCount; ++i) {
        String128 name;
        // Numbered from 1, as the program slots in prepareVst3Instance are.
        if (instance.units->getProgramName(list.id, i, name) == kResultOk)
            std::fprintf(out, "  %3d  %s\n", int(i + 1), narrow(name).c_str());
    }
}
