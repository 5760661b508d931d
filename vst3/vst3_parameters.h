#pragma once
// The plug-in's parameters as a VST3 host numbers them: the settings by
// their index (0..28) through the core's one law per setting, the program,
// and the hidden targets of the MIDI mapping, one per channel and mapped
// controller.
#include <cmath>
#include <cstdint>

#include "kor_vst3.h"
#include "numeric.h"
#include "parameter_table.h"

namespace korvst3 {

// The controllers the engine takes, each a hidden parameter per channel.
constexpr int16_t kMappedControllers[] = {vst3::kPitchBend, 1, 7, 10, 11, 76, 77, 120, 123};
constexpr int32_t kMappedCount = int32_t(sizeof kMappedControllers / sizeof kMappedControllers[0]);
constexpr int32_t kMidiSlots = 16;   // ids per channel
static_assert(kMappedCount <= kMidiSlots, "a channel's ids in its block of 16");
// Every other controller has one hidden parameter for all channels, so that
// a controller learned in the editor reaches the instance: hosts pass on
// only the controllers a plug-in maps. Its ids follow the channels' blocks.
constexpr vst3::ParamID kLearnableParamBase = kMidiParamBase + vst3::ParamID(kChannels * kMidiSlots);
constexpr int32_t kLearnableCount = 128 - (kMappedCount - 1);   // the mapped list holds the bend too
constexpr int32_t kParameterCount = kParams + 1 + kChannels * kMappedCount + kLearnableCount;

inline bool isMappedController(int32_t controller) {
    for (int16_t c : kMappedControllers)
        if (c == controller) return true;
    return false;
}

// The n-th controller that is not mapped, in order.
inline int16_t learnableController(int32_t n) {
    for (int16_t c = 0; c < 128; ++c)
        if (!isMappedController(c) && n-- == 0) return c;
    return -1;
}

inline const ConversionLaw& lawOfParam(vst3::ParamID id) { return parameterTable[id].law(); }
inline bool isSetting(vst3::ParamID id) {
    return id < vst3::ParamID(kParams) && parameterTable[id].conversion != convNone;
}

inline float settingOf(const ConversionLaw& law, float x) {
    return law.whole ? float(law.wholeSettingFor(x)) : law.settingFor(x);
}

// The hidden parameter of a mapped controller, as channel and controller.
inline bool midiTarget(vst3::ParamID id, int32_t& channel, int16_t& controller) {
    if (id < kMidiParamBase) return false;
    if (id >= kLearnableParamBase) {
        if (id >= kLearnableParamBase + 128 || isMappedController(int32_t(id - kLearnableParamBase))) return false;
        channel = 0;
        controller = int16_t(id - kLearnableParamBase);
        return true;
    }
    const vst3::ParamID n = id - kMidiParamBase;
    channel = int32_t(n / kMidiSlots);
    const int32_t slot = int32_t(n % kMidiSlots);
    if (channel >= kChannels || slot >= kMappedCount) return false;
    controller = kMappedControllers[slot];
    return true;
}

inline vst3::ParamID midiParamId(int32_t channel, int32_t slot) {
    return kMidiParamBase + vst3::ParamID(channel * kMidiSlots + slot);
}

inline uint8_t midiByteOf(double x, double scale) {
    const double v = std::floor(double(clampUnit(float(x))) * scale + 0.5);
    return uint8_t(v);
}

}  // namespace korvst3
