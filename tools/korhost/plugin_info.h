#pragma once
// What a host can learn about a module without playing it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "plugin_host.h"

struct ParameterInfo {
    std::string name, label, display;
    float value;
    // From effGetParameterProperties, where the module answers it.
    bool hasProperties = false;
    std::string fullLabel, shortLabel, categoryLabel;
    int32_t flags = 0, category = 0, minInteger = 0, maxInteger = 0, stepInteger = 0;
};

struct CanDoAnswer {
    std::string feature;
    VstIntPtr answer;
};

struct PluginInfo {
    std::string effectName, vendor, product;
    VstIntPtr vendorVersion = 0, vstVersion = 0, category = 0;
    int32_t uniqueID = 0, version = 0, flags = 0;
    int32_t numPrograms = 0, numParams = 0, numInputs = 0, numOutputs = 0, initialDelay = 0;
    std::vector<CanDoAnswer> canDo;
    std::vector<ParameterInfo> parameters;
    std::vector<std::string> programNames;
    bool programNamesByIndex = true;   // false: read by switching programs
    VstIntPtr chunkSize = 0;
    std::vector<std::string> overruns;  // texts the module wrote past the host's buffer

    // Asks an opened instance everything above; the current program is left
    // as it was.
    void gather(PluginInstance& instance);
    void print(FILE* out) const;
};

// Names of the set flag bits, e.g. "has-editor can-replacing is-synth".
std::string describeFlags(int32_t flags);
const char* categoryName(VstIntPtr category);
