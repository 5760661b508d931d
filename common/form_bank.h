#pragma once
#include "patch_record.h"

constexpr int kFormPresets = 64;

// The 64 waveform presets read from the form file, with their names.
struct FormBank {
    FormPreset forms[kFormPresets];
    char formNames[kFormPresets][kNameCapacity];
    char formDebugText[128];

    // Reads a form file over the presets: preset lines rename presets from 0
    // on, component lines replace components; what the file does not mention
    // keeps its value. A missing file changes nothing.
    void readFormFile(const char* path);
};
