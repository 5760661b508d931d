#pragma once
// The CLAP plug-in: one instance over the same core the VST and LV2 shells
// drive. The entry (clap_entry.cpp) owns the module's path and the plug-in
// factory; the instance lives in kor_clap.cpp, the preset-discovery factory
// in preset_discovery.cpp.
#include "clap_abi.h"

extern const clap_plugin_descriptor korClapDescriptor;
extern const clap_preset_discovery_factory presetDiscoveryFactory;

// The path the core takes as the module's: the host's path of the module
// file, or one inside its installed data folder (clap_entry.cpp); the core
// finds its preset folder beside it.
const char* clapModulePath();

// A new, uninitialised instance for `host`, or null when it cannot be made.
const clap_plugin* createKorClap(const clap_host* host);
