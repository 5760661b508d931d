// applyParameter and readParameter: the normalised values of the host and
// the editor on one side, the engine's settings on the other.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor_nodes.h"
#include "parameter_table.h"
#include "synth_core.h"
#include "numeric.h"

namespace {

// Display texts are at most six characters; every caller's buffer has 16.
constexpr size_t kTextLimit = 16;

// Copies a full kNameCapacity bytes whatever the name's length, so both buffers must be at least
// that large. The last byte is then set to NUL, which cuts a name that fills the whole buffer.
void copyName(char* dest, const char* source) {
    std::memcpy(dest, source, kNameCapacity);
    dest[kNameCapacity - 1] = 0;
}

// Modes count from 1 but modeNames from 0, so mode 2 gives index 1. The clamp keeps a mode outside
// 1..3 from indexing past the captions.
int32_t modeIndex(int8_t mode) { return clampInt(mode, 1, 3) - 1; }

// The settings the table-building parameters give for a value in 0..1.
int8_t formFor(float x) { return static_cast<int8_t>(truncToInt(x * 63.9f)); }
// Works out 2x - 1 in float steps: 0.75 gives 0.25 + 0.75 - 0.5 = 0.5.
float volumeFor(float x) { return ((x - 0.5f) + x) - 0.5f; }
// The extra 0.9 lets truncation land on the number readParameter reports: alias 50 reads as 0.5,
// and 0.5 * 100.9 = 50.45 gives 50 again.
int8_t aliasFor(float x) { return static_cast<int8_t>(truncToInt(x * 100.9f)); }
// 0, 0.5 and 1 become 1, 2.45 and 3.9, so modes 1, 2 and 3; these are the values readParameter
// returns for them.
int8_t modeFor(float x) { return static_cast<int8_t>(truncToInt(x * 2.9f + 1.0f)); }

}  // namespace

// Requests the table that applyParameter would need for the same index and value, working on local
// copies so that this function itself leaves the edit buffer's settings alone. The value must go
// through the same helpers as in applyParameter, or the table prepared would be for another
// setting.
void SynthCore::prepareParameter(int32_t index, float value) {
    if (!engine || index < 0 || index >= kParams) return;
    EngineState& e = *engine;
    const PatchRecord& patch = e.editBuffer;
    const float x = clampUnit(value);
    FormComponent components[4];
    std::memcpy(components, patch.components, sizeof components);
    int8_t alias = patch.alias;
    switch (parameterTable[index].conversion) {
    case convForm:
        std::memcpy(components, e.formBank.forms[formFor(x)].components, sizeof components);
        break;
    case convVolume:
        // The four volume indices are consecutive, so the difference is the component number:
        // paramVolumeC gives 2.
        components[index - paramVolumeA].volume = volumeFor(x);
        break;
    case convAlias:
        alias = aliasFor(x);
        break;
    case convModMode:
        e.prepareModTable(modeFor(x));
        return;
    default:
        return;
    }
    e.prepareWaveform(components, alias);
}

// Stores one normalised value as a setting in the edit buffer or the engine, then rebuilds
// whatever is derived from it: wave table, modulation table, filter or chorus. The setting has to
// be stored first, because the rebuild calls for the wave, filters and chorus are not handed the
// new value.
void SynthCore::applyParameter(int32_t index, float value) {
    if (!engine || index < 0 || index >= kParams) return;
    EngineState& e = *engine;
    PatchRecord& patch = e.editBuffer;
    const ParameterRow& row = parameterTable[index];
    // The conversions index 64 presets, three modes and the alias range with
    // the value, so whatever the host sends is brought into 0..1 first.
    const float x = clampUnit(value);
    // The square law gives the low end of times and cut-offs more of the travel: x = 0.5 is 500 of
    // 2000 ms.
    const float square = x * x;

    switch (row.conversion) {
    case convNone:
        return;
    case convForm: {
        patch.form = formFor(x);
        const int f = patch.form;
        std::memcpy(patch.components, e.formBank.forms[f].components, sizeof patch.components);
        e.rebuildWaveform();
        copyName(patch.formName, e.formBank.formNames[f]);
        // A form preset brings its own four volumes; the sliders follow them.
        for (int i = paramVolumeA; i <= paramVolumeD; ++i) {
            // Only the returned value is wanted here; the display text goes to scratchText.
            const float v = readParameter(i, scratchText);
            // paramValues may be null, in which case the new volumes stay in the edit buffer only.
            if (paramValues) paramValues[i] = v;
            parameterControls[i].dirty = 1;
        }
        panelNodes[kFormNameNode].dirty = 1;
        panelNodes[kWaveViewNode].dirty = 1;
        return;
    }
    case convVolume:
        // Changes this one component; the form number and name stay those of the last preset
        // chosen.
        patch.components[index - paramVolumeA].volume = volumeFor(x);
        e.rebuildWaveform();
        panelNodes[kWaveViewNode].dirty = 1;
        return;
    case convAlias:
        patch.alias = aliasFor(x);
        e.rebuildWaveform();
        panelNodes[kWaveViewNode].dirty = 1;
        return;
    case convModMode:
        patch.modMode = modeFor(x);
        e.buildModTable(e.tableLength, patch.modMode);
        // The button only shows its caption; it never writes through it.
        parameterControls[paramModMode].text = const_cast<char*>(modeNames[modeIndex(patch.modMode)]);
        return;
    case convRange:
        patch.range = x * 0.5f;
        return;
    case convLevel:
        (e.*row.envelope).*row.level = static_cast<int8_t>(truncToInt(x * 100.0f));
        return;
    case convTime2000:
        (e.*row.envelope).*row.time = truncToInt(square * 2000.0f);
        return;
    case convTime5000:
        (e.*row.envelope).*row.time = truncToInt(square * 5000.0f);
        return;
    case convHighPass: {
        float cutoff = square * 1000.0f;
        // Every x below about 0.1 ends at 10 Hz. Written as a negated comparison, the test also
        // catches a NaN.
        if (!(cutoff >= 10.0f)) cutoff = 10.0f;
        e.hpf.cutoff = cutoff;
        e.hpf.designFilter(sampleRate);
        return;
    }
    case convLowPass: {
        float cutoff = square * 20000.0f;
        // The floor is reached near x = 0.07, where 20000 * x * x is 100.
        if (!(cutoff >= 100.0f)) cutoff = 100.0f;
        e.lpf.cutoff = cutoff;
        e.lpf.designFilter(sampleRate);
        return;
    }
    case convChorusRate:
        e.chorus.chorusRate = x * 19.9f + 0.01f;
        e.chorus.setUpChorus(sampleRate);
        return;
    case convChorusDepth:
        e.chorus.chorusDepth = x + x;
        e.chorus.setUpChorus(sampleRate);
        return;
    }
}

// Inverts applyParameter: writes the setting's display text and returns its normalised value. When
// the arguments or the engine fail the first check, the result is 0 and the text is left
// untouched.
float SynthCore::readParameter(int32_t index, char* text) {
    if (!engine || !text || index < 0 || index >= kParams) return 0.0f;
    const EngineState& e = *engine;
    const PatchRecord& patch = e.editBuffer;
    const ParameterRow& row = parameterTable[index];
    float result = 0.0f;

    switch (row.conversion) {
    case convNone:
        // "Names" has no display of its own; the caller's text stays as it is.
        return 0.0f;
    case convForm:
        std::snprintf(text, kTextLimit, "%d", patch.form);
        // The factor is 1/63, so preset 63 reads as 1, and formFor turns each preset's value back
        // into the same preset.
        result = patch.form * 0.015873017f;
        break;
    case convVolume: {
        const float v = patch.components[index - paramVolumeA].volume;
        std::snprintf(text, kTextLimit, "%d", truncToInt(v * 100.0f));
        // Undoes volumeFor: a volume of 0.5 shows as 50 and returns 0.75.
        result = (v + 1.0f) * 0.5f;
        break;
    }
    case convModMode: {
        const int32_t m = modeIndex(patch.modMode);
        std::snprintf(text, kTextLimit, "%s", modeNames[m]);
        result = m * 0.5f;
        break;
    }
    case convRange:
        std::snprintf(text, kTextLimit, "%d", truncToInt(patch.range * 200.0f));
        result = patch.range * 2.0f;
        break;
    case convLevel: {
        const int v = (e.*row.envelope).*row.level;
        std::snprintf(text, kTextLimit, "%d", v);
        result = v * 0.01f;
        break;
    }
    case convTime2000:
    case convTime5000: {
        const int32_t v = (e.*row.envelope).*row.time;
        std::snprintf(text, kTextLimit, "%d", static_cast<int>(v));
        // The scales are 1/2000 and 1/5000, so 500 ms on the shorter law returns sqrt(0.25) = 0.5.
        // Times are stored as whole milliseconds, so a small value can read back lower: 0.01 gives
        // 0.2 ms, stored and read as 0.
        const float scale = row.conversion == convTime2000 ? 0.0005f : 0.0002f;
        result = std::sqrt(static_cast<float>(v) * scale);
        break;
    }
    case convHighPass:
        std::snprintf(text, kTextLimit, "%d", truncToInt(e.hpf.cutoff));
        // The 10 Hz floor reads back as 0.1, so a knob set lower than that returns 0.1.
        result = std::sqrt(e.hpf.cutoff * 0.001f);
        break;
    case convLowPass:
        std::snprintf(text, kTextLimit, "%d", truncToInt(e.lpf.cutoff));
        result = std::sqrt(e.lpf.cutoff * 0.00005f);
        break;
    case convChorusRate:
        std::snprintf(text, kTextLimit, "%2.2f", static_cast<double>(e.chorus.chorusRate));
        // The factor is 1/19.9, undoing the rate law: 9.96 Hz returns 0.5.
        result = (e.chorus.chorusRate - 0.01f) * 0.050251257f;
        break;
    case convChorusDepth:
        std::snprintf(text, kTextLimit, "%d", truncToInt(e.chorus.chorusDepth * 50.0f));
        result = e.chorus.chorusDepth * 0.5f;
        break;
    case convAlias:
        std::snprintf(text, kTextLimit, "%d", patch.alias);
        result = patch.alias * 0.01f;
        break;
    }
    // Settings from a hand-made record can lie outside what the knobs reach;
    // the host and the editor are only ever shown a value in 0..1.
    return clampUnit(result);
}
