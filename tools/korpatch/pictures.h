#pragma once
#include <string>
#include <vector>

// PNG pictures for the documentation (Cairo).

// An 8 x 8 grid of the 64 form presets of a form file, each drawn as the
// single-cycle table it builds (without the end taper).
bool drawForms(const std::string& formFile, const std::string& pngPath, std::string& error);

// One cell per patch file: its playing wave table and the spectrum of a
// note (middle C) rendered through the engine.
bool drawPatches(const std::vector<std::string>& patchFiles, const std::string& pngPath, std::string& error);
