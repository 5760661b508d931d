// The module's entry: its path, the plug-in factory with one plug-in and the
// preset-discovery factory.
#include <cstdio>
#include <cstring>
#include <string>

#include "kor_clap.h"
#include "parameter_table.h"
#include "synth_core.h"

namespace {

std::string modulePath;

const char* const features[] = {"instrument", "synthesizer", "stereo", nullptr};

uint32_t pluginCount(const clap_plugin_factory*) { return 1; }

const clap_plugin_descriptor* pluginDescriptor(const clap_plugin_factory*, uint32_t index) {
    return index == 0 ? &korClapDescriptor : nullptr;
}

const clap_plugin* createPlugin(const clap_plugin_factory*, const clap_host* host, const char* id) {
    if (!host || !id || std::strcmp(id, korClapDescriptor.id) != 0) return nullptr;
    if (!clapVersionIsCompatible(host->version)) return nullptr;
    return createKorClap(host);
}

const clap_plugin_factory pluginFactory = {pluginCount, pluginDescriptor, createPlugin};

// Installed, the module lies among other plug-ins in the host's CLAP folder,
// with its presets in a folder of its own name beside it; in the build tree
// (and in the release archives) they lie in preset/ beside the module, as the
// VST module's do. The core is given a path inside the folder that holds
// preset/.
std::string dataPathFor(const std::string& path) {
    const size_t cut = path.find_last_of(kPathSeparator == '/' ? "/" : "/\\");
    if (cut == std::string::npos) return path;
    const std::string own = path.substr(0, cut + 1) + "kor041" + kPathSeparator;
    if (FILE* forms = std::fopen((own + "preset" + kPathSeparator + "form.txt").c_str(), "rb")) {
        std::fclose(forms);
        return own + path.substr(cut + 1);
    }
    return path;
}

bool entryInit(const char* path) {
    modulePath = dataPathFor(path ? path : "");
    return true;
}

void entryDeinit() {}

const void* entryFactory(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &pluginFactory;
    if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 || std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &presetDiscoveryFactory;
    return nullptr;
}

}  // namespace

const clap_plugin_descriptor korClapDescriptor = {
    CLAP_VERSION_1_2, "org.kor041.velum-k", kProductName, kVendorName, "", "", "", KOR_VERSION_TEXT,
    "A 16-voice phase-modulation wavetable instrument", features};

const char* clapModulePath() { return modulePath.c_str(); }

CLAP_ENTRY_EXPORT const clap_plugin_entry clap_entry = {CLAP_VERSION_1_2, entryInit, entryDeinit, entryFactory};
