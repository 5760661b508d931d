// A host's modulation of a parameter: the engine plays the parameter's stored
// setting moved by an offset, while everything a host or a saved state reads
// (the writers' copy of the sound) keeps the stored setting, which the engine
// gets back exactly when the offset returns to 0. Only the settings that need
// no table are modulated: the audio thread makes the change itself, between
// two slices, and a table is built by writers only.
#include <type_traits>

#include "numeric.h"
#include "parameter_table.h"
#include "synth_core.h"

namespace {

// visit(field) on the engine's field of a modulatable parameter, the one
// engineParameter sets.
template <typename Visit>
void withEngineField(EngineState& e, int32_t index, Visit&& visit) {
    const ParameterRow& row = parameterTable[index];
    switch (row.conversion) {
    case convRange: visit(e.editBuffer.range); return;
    case convLevel: visit((e.*row.envelope).*row.level); return;
    case convTime2000:
    case convTime5000: visit((e.*row.envelope).*row.time); return;
    case convHighPass: visit(e.hpf.cutoff); return;
    case convLowPass: visit(e.lpf.cutoff); return;
    case convChorusRate: visit(e.chorus.chorusRate); return;
    case convChorusDepth: visit(e.chorus.chorusDepth); return;
    default: return;
    }
}

float engineSetting(EngineState& e, int32_t index) {
    float setting = 0.0f;
    withEngineField(e, index, [&](const auto& field) { setting = static_cast<float>(field); });
    return setting;
}

}  // namespace

bool SynthCore::modulatable(int32_t index) {
    if (index < 0 || index >= kParams) return false;
    switch (parameterTable[index].conversion) {
    case convRange:
    case convLevel:
    case convTime2000:
    case convTime5000:
    case convHighPass:
    case convLowPass:
    case convChorusRate:
    case convChorusDepth: return true;
    default: return false;
    }
}

bool SynthCore::modulateParameter(int32_t index, float offset) {
    if (!engine || !modulatable(index)) return false;
    modulation.wanted[index] = offset;
    modulation.waiting |= 1u << index;
    // The engine is the audio thread's between its render calls unless a
    // writer holds it; then the offset waits for the next render call.
    if (!beginRender()) return true;
    applyWaitingModulation();
    endRender();
    return true;
}

void SynthCore::applyWaitingModulation() {
    EngineModulation& m = modulation;
    EngineState& e = *engine;
    for (int32_t i = 0; i < kParams && m.waiting; ++i) {
        const uint32_t bit = 1u << i;
        if (!(m.waiting & bit)) continue;
        m.waiting &= ~bit;
        const float offset = m.wanted[i];
        const bool wasModulated = (m.active & bit) != 0;
        if (!wasModulated && offset != 0.0f) {
            m.storedSetting[i] = engineSetting(e, i);
            m.storedValue[i] = (m.known & bit) ? m.commandValue[i] : parameterTable[i].law().normalisedOf(m.storedSetting[i]);
        }
        m.offset[i] = offset;
        if (offset != 0.0f) {
            m.active |= bit;
            engineParameter(i, clampUnit(m.storedValue[i] + offset), nullptr);
            continue;
        }
        if (!wasModulated) continue;
        m.active &= ~bit;
        // The stored setting itself goes back, not one derived from its
        // normalised value: the two differ for a setting a record brought.
        withEngineField(e, i, [&](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(m.storedSetting[i]); });
        const Conversion conversion = parameterTable[i].conversion;
        if (conversion == convHighPass) e.hpf.designFilter(sampleRate);
        if (conversion == convLowPass) e.lpf.designFilter(sampleRate);
        if (conversion == convChorusRate || conversion == convChorusDepth) e.chorus.setUpChorus(sampleRate);
    }
}

void SynthCore::modulateAfterCommand(const SoundCommand& command) {
    EngineModulation& m = modulation;
    EngineState& e = *engine;
    if (command.kind == CommandKind::parameter) {
        const int32_t i = command.index;
        if (i < 0 || i >= kParams) return;
        const uint32_t bit = 1u << i;
        m.commandValue[i] = clampUnit(command.value);
        m.known |= bit;
        if (!(m.active & bit)) return;
        // The command set the new stored setting; the offset goes on top.
        m.storedSetting[i] = engineSetting(e, i);
        m.storedValue[i] = m.commandValue[i];
        engineParameter(i, clampUnit(m.storedValue[i] + m.offset[i]), nullptr);
        return;
    }
    if (command.kind != CommandKind::record) return;
    m.known = 0;
    for (int32_t i = 0; i < kParams && m.active; ++i) {
        if (!(m.active & (1u << i))) continue;
        m.storedSetting[i] = engineSetting(e, i);
        m.storedValue[i] = parameterTable[i].law().normalisedOf(m.storedSetting[i]);
        engineParameter(i, clampUnit(m.storedValue[i] + m.offset[i]), nullptr);
    }
}
