// A host's modulation of a parameter: the engine plays the parameter's stored
// value plus an offset, and everything a host or a saved state reads keeps
// the stored value.
#include <cstring>
#include <type_traits>

#include "numeric.h"
#include "parameter_table.h"
#include "sound_settings.h"
#include "synth_core.h"

namespace {

// The record's field of parameter `index` set to the setting normalised
// value x gives, as capturePatch would have written it from the engine. The
// settings the engine keeps in records of its own are visited in the order
// of their parameters, from the amplitude sustain level to the chorus depth.
void storeSetting(PatchRecord& p, const EngineState& e, int32_t index, float x) {
    const ConversionLaw& law = parameterTable[index].law();
    switch (parameterTable[index].conversion) {
    case convVolume: p.components[index - paramVolumeA].volume = law.settingFor(x); return;
    case convRange: p.range = law.settingFor(x); return;
    case convAlias: p.alias = static_cast<int8_t>(law.wholeSettingFor(x)); return;
    case convNone:
    case convForm:
    case convModMode: return;   // a choice carries more than one field: never modulated
    default: break;
    }
    int32_t pair = paramAmpSustainLevel;
    visitSettingPairs(p, e, [&](auto& field, const auto&) {
        using Field = std::remove_reference_t<decltype(field)>;
        if (pair++ != index) return;
        if constexpr (std::is_integral_v<Field>)
            field = static_cast<Field>(law.wholeSettingFor(x));
        else
            field = law.settingFor(x);
    });
}

}  // namespace

void SynthCore::modulateParameter(int32_t index, float offset) {
    if (!engine || !paramValues || index < 0 || index >= kParams) return;
    modulationOffsets[index] = offset;
    applyParameter(index, clampUnit(paramValues[index] + offset));
}

bool SynthCore::tryCaptureUnmodulated(PatchRecord& record) {
    if (!engine || (handshake && !handshake->writers.try_lock())) return false;
    capturePatch();
    std::memcpy(&record, &engine->editBuffer, sizeof record);
    for (int32_t i = 0; i < kParams; ++i)
        if (modulationOffsets[i] != 0.0f && paramValues) storeSetting(record, *engine, i, paramValues[i]);
    if (handshake) handshake->writers.unlock();
    return true;
}
