// A host's modulation of a parameter: the engine plays the parameter's stored
// setting moved by an offset, while everything a host or a saved state reads
// keeps the stored setting, which comes back exactly when the offset returns
// to 0.
#include <cstring>
#include <type_traits>

#include "editor_nodes.h"
#include "numeric.h"
#include "parameter_table.h"
#include "sound_settings.h"
#include "synth_core.h"

namespace {

bool modulatable(int32_t index) {
    return index >= 0 && index < kParams && parameterTable[index].conversion != convNone &&
           !parameterTable[index].law().choice;
}

// visit(field) on the record's field of a continuous parameter. The settings
// the engine keeps in records of its own are visited in the order of their
// parameters, from the amplitude sustain level to the chorus depth.
template <typename Record, typename Visit>
void withRecordField(Record& p, const EngineState& e, int32_t index, Visit&& visit) {
    switch (parameterTable[index].conversion) {
    case convVolume: visit(p.components[index - paramVolumeA].volume); return;
    case convRange: visit(p.range); return;
    case convAlias: visit(p.alias); return;
    default: break;
    }
    int32_t pair = paramAmpSustainLevel;
    visitSettingPairs(p, e, [&](auto& field, const auto&) {
        if (pair++ == index) visit(field);
    });
}

// A field set to the setting normalised value x gives, as applyParameter
// would set it.
template <typename Field>
void setFromNormalised(Field& field, const ConversionLaw& law, float x) {
    if constexpr (std::is_integral_v<Field>)
        field = static_cast<Field>(law.wholeSettingFor(x));
    else
        field = law.settingFor(x);
}

void copyField(PatchRecord& to, const PatchRecord& from, const EngineState& e, int32_t index) {
    withRecordField(to, e, index, [&](auto& target) {
        withRecordField(from, e, index, [&](const auto& source) {
            target = static_cast<std::remove_reference_t<decltype(target)>>(source);
        });
    });
}

}  // namespace

void SynthCore::modulateParameter(int32_t index, float offset) {
    if (!engine || !paramValues || !modulatable(index)) return;
    EngineState& e = *engine;
    const bool wasModulated = modulationOffsets[index] != 0.0f;
    if (!wasModulated && offset != 0.0f) {
        capturePatch();
        copyField(modulationBase, e.editBuffer, e, index);
    }
    modulationOffsets[index] = offset;
    if (offset != 0.0f) {
        applyParameter(index, clampUnit(paramValues[index] + offset));
        return;
    }
    if (!wasModulated) return;
    // The stored setting itself goes back, not one derived from its
    // normalised value: the two differ for a setting a record brought.
    const Conversion conversion = parameterTable[index].conversion;
    if (conversion == convVolume || conversion == convRange || conversion == convAlias) {
        copyField(e.editBuffer, modulationBase, e, index);
        if (conversion != convRange) {
            e.rebuildWaveform();
            panelNodes[kWaveViewNode].dirty = 1;
        }
        return;
    }
    int32_t pair = paramAmpSustainLevel;
    visitSettingPairs(modulationBase, e, [&](const auto& stored, auto& setting) {
        if (pair++ == index) setting = stored;
    });
    if (conversion == convHighPass) e.hpf.designFilter(sampleRate);
    if (conversion == convLowPass) e.lpf.designFilter(sampleRate);
    if (conversion == convChorusRate || conversion == convChorusDepth) e.chorus.setUpChorus(sampleRate);
}

void SynthCore::storeModulatedValue(int32_t index, float value) {
    if (!engine || !paramValues || index < 0 || index >= kParams) return;
    const float x = clampUnit(value);
    if (!modulatable(index) || modulationOffsets[index] == 0.0f) {
        applyParameter(index, x);
        paramValues[index] = x;
        return;
    }
    paramValues[index] = x;
    withRecordField(modulationBase, *engine, index,
                    [&](auto& field) { setFromNormalised(field, parameterTable[index].law(), x); });
    applyParameter(index, clampUnit(x + modulationOffsets[index]));
}

float SynthCore::unmodulatedSetting(int32_t index) const {
    if (!engine || index < 0 || index >= kParams) return 0.0f;
    if (!modulatable(index) || modulationOffsets[index] == 0.0f) return parameterSetting(*engine, index);
    float setting = 0.0f;
    withRecordField(modulationBase, *engine, index, [&](const auto& field) { setting = static_cast<float>(field); });
    return setting;
}

bool SynthCore::tryCaptureUnmodulated(PatchRecord& record) {
    if (!engine || (handshake && !handshake->writers.try_lock())) return false;
    capturePatch();
    std::memcpy(&record, &engine->editBuffer, sizeof record);
    for (int32_t i = 0; i < kParams; ++i)
        if (modulatable(i) && modulationOffsets[i] != 0.0f) copyField(record, modulationBase, *engine, i);
    if (handshake) handshake->writers.unlock();
    return true;
}
