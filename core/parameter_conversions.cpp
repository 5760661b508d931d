// applyParameter and readParameter: the normalised values of the host and
// the editor on one side, the engine's settings on the other.
#include <cstring>

#include "editor_nodes.h"
#include "parameter_table.h"
#include "synth_core.h"
#include "numeric.h"

namespace {

// Copies a full kNameCapacity bytes whatever the name's length, so both buffers must be at least
// that large. The last byte is then set to NUL, which cuts a name that fills the whole buffer.
void copyName(char* dest, const char* source) {
    std::memcpy(dest, source, kNameCapacity);
    dest[kNameCapacity - 1] = 0;
}

// The form, mode, alias and levels are held in a byte.
int8_t byteSetting(const ConversionLaw& law, float x) { return static_cast<int8_t>(law.wholeSettingFor(x)); }

}  // namespace

void SynthCore::storeParameter(int32_t index, float value) {
    if (!engine || index < 0 || index >= kParams) return;
    PatchRecord& patch = sound;
    const ParameterRow& row = parameterTable[index];
    const ConversionLaw& law = row.law();
    // The conversions index 64 presets, three modes and the alias range with
    // the value, so whatever the host sends is brought into 0..1 first.
    const float x = clampUnit(value);

    switch (row.conversion) {
    case convNone:
        return;
    case convForm: {
        patch.form = byteSetting(law, x);
        const int f = patch.form;
        std::memcpy(patch.components, engine->formBank.forms[f].components, sizeof patch.components);
        copyName(patch.formName, engine->formBank.formNames[f]);
        // A form preset brings its own four volumes; the sliders follow them.
        for (int i = paramVolumeA; i <= paramVolumeD; ++i) {
            const float v = readParameter(i, scratchText);
            if (paramValues) paramValues[i] = v;
            parameterControls[i].dirty = 1;
        }
        panelNodes[kFormNameNode].dirty = 1;
        panelNodes[kWaveViewNode].dirty = 1;
        return;
    }
    case convVolume:
        patch.components[index - paramVolumeA].volume = law.settingFor(x);
        panelNodes[kWaveViewNode].dirty = 1;
        return;
    case convAlias:
        patch.alias = byteSetting(law, x);
        panelNodes[kWaveViewNode].dirty = 1;
        return;
    case convModMode:
        patch.modMode = byteSetting(law, x);
        // The button only shows its caption; it never writes through it.
        parameterControls[paramModMode].text = const_cast<char*>(law.nameOf(patch.modMode));
        return;
    case convLevel:
    case convTime2000:
    case convTime5000:
        storeRecordSetting(patch, index, static_cast<float>(law.wholeSettingFor(x)));
        return;
    case convRange:
    case convHighPass:
    case convLowPass:
    case convChorusRate:
    case convChorusDepth:
        storeRecordSetting(patch, index, law.settingFor(x));
        return;
    }
}

void SynthCore::engineParameter(int32_t index, float value, const FormComponent* formComponents) {
    if (!engine || index < 0 || index >= kParams) return;
    EngineState& e = *engine;
    PatchRecord& patch = e.editBuffer;
    const ParameterRow& row = parameterTable[index];
    const ConversionLaw& law = row.law();
    const float x = clampUnit(value);

    switch (row.conversion) {
    case convNone:
        return;
    case convForm:
        patch.form = byteSetting(law, x);
        std::memcpy(patch.components, formComponents, sizeof patch.components);
        e.rebuildWaveform();
        return;
    case convVolume:
        patch.components[index - paramVolumeA].volume = law.settingFor(x);
        e.rebuildWaveform();
        return;
    case convAlias:
        patch.alias = byteSetting(law, x);
        e.rebuildWaveform();
        return;
    case convModMode:
        patch.modMode = byteSetting(law, x);
        e.buildModTable(e.tableLength, patch.modMode);
        return;
    case convRange:
        patch.range = law.settingFor(x);
        return;
    case convLevel:
        (e.*row.envelope).*row.level = byteSetting(law, x);
        return;
    case convTime2000:
    case convTime5000:
        (e.*row.envelope).*row.time = law.wholeSettingFor(x);
        return;
    case convHighPass:
        e.hpf.cutoff = law.settingFor(x);
        e.hpf.designFilter(sampleRate);
        return;
    case convLowPass:
        e.lpf.cutoff = law.settingFor(x);
        e.lpf.designFilter(sampleRate);
        return;
    case convChorusRate:
        e.chorus.chorusRate = law.settingFor(x);
        e.chorus.setUpChorus(sampleRate);
        return;
    case convChorusDepth:
        e.chorus.chorusDepth = law.settingFor(x);
        e.chorus.setUpChorus(sampleRate);
        return;
    }
}

void SynthCore::applyParameter(int32_t index, float value) {
    if (!engine || index < 0 || index >= kParams) return;
    storeParameter(index, value);
    engineParameter(index, value, sound.components);
    shownWave = engine->waveTable;
    shownWaveLength = engine->tableLength;
}

float SynthCore::readParameter(int32_t index, char* text) {
    if (!engine || !text || index < 0 || index >= kParams) return 0.0f;
    const ParameterRow& row = parameterTable[index];
    // "Names" has no display of its own; the caller's text stays as it is.
    if (row.conversion == convNone) return 0.0f;
    const float setting = parameterSetting(sound, index);
    row.law().writeText(setting, text);
    // Settings from a hand-made record can lie outside what the knobs reach;
    // the host and the editor are only ever shown a value in 0..1.
    return row.law().normalisedOf(setting);
}
