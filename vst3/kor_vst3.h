#pragma once
// The VST3 plug-in: one object that is component, audio processor and edit
// controller at once (the single-component form), over the same core the
// other shells drive. The module's entry and factory live in vst3_entry.cpp,
// the object in kor_vst3_instance.h: its component and processor sides in
// kor_vst3.cpp, its controller side in vst3_controller.cpp.
#include "vst3_abi.h"

// The class this module offers.
extern const vst3::Uid korVst3ClassId;

// The path the core takes as the module's, for finding the presets: inside
// the bundle's Resources folder when the presets lie there.
const char* vst3ModulePath();

// A new instance, holding one reference, as FUnknown*; null when it cannot be made.
vst3::FUnknown* createKorVst3();

// Parameter ids beyond the settings (0..28).
constexpr vst3::ParamID kProgramParamId = 1000;
// The hidden targets of the MIDI mapping: kMidiParamBase + channel * 16 + slot.
constexpr vst3::ParamID kMidiParamBase = 2000;
