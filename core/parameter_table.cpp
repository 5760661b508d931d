#include "parameter_table.h"

#include "synth_core.h"

// Token pastes that turn the table's "none" columns into null member pointers.
#define KOR_ENVELOPE_none nullptr
#define KOR_ENVELOPE_ampEnvelope &EngineState::ampEnvelope
#define KOR_ENVELOPE_modEnvelope &EngineState::modEnvelope
#define KOR_LEVEL_none nullptr
#define KOR_LEVEL_initialLevel &EnvelopeSettings::initialLevel
#define KOR_LEVEL_sustainLevel &EnvelopeSettings::sustainLevel
#define KOR_LEVEL_holdLevel &EnvelopeSettings::holdLevel
#define KOR_LEVEL_endLevel &EnvelopeSettings::endLevel
#define KOR_TIME_none nullptr
#define KOR_TIME_attackTime &EnvelopeSettings::attackTime
#define KOR_TIME_peakTime &EnvelopeSettings::peakTime
#define KOR_TIME_decayTime &EnvelopeSettings::decayTime
#define KOR_TIME_sustainTime &EnvelopeSettings::sustainTime
#define KOR_TIME_releaseTime &EnvelopeSettings::releaseTime

#define D(field) kDefaultSound.field
#define KOR_NAME_ENTRIES(id, name, label, conversion, envelope, level, time, defaultValue, fullName, shortName, group) \
    name, label,
#define KOR_ROW_ENTRY(id, name, label, conversion, envelope, level, time, defaultValue, fullName, shortName, group) \
    {name,  label,       conversion, KOR_ENVELOPE_##envelope, KOR_LEVEL_##level, KOR_TIME_##time, \
     float(defaultValue), fullName, shortName, group},

// Constant data: every instance sees the same table from the moment the
// module is loaded, so no instance ever writes it.
NameTable nameTable = {kEffectName, kVendorName, kProductName, KOR_PARAMETER_ROWS(KOR_NAME_ENTRIES)};

const ParameterRow parameterTable[kParams] = {KOR_PARAMETER_ROWS(KOR_ROW_ENTRY)};
#undef D

const char* const modeNames[3] = {"1:Mono", "2:Di", "3:Tri"};

const char* const parameterGroupNames[kParameterGroups] = {
    "", "Form and volumes", "Modulation", "Amplifier envelope", "Modulation envelope", "Filters", "Chorus"};

bool ParameterRow::choiceRange(int32_t& first, int32_t& last) const {
    if (!law().choice) return false;
    first = static_cast<int32_t>(law().minimum);
    last = static_cast<int32_t>(law().maximum);
    return true;
}
static_assert(conversionLaws[convForm].maximum == kFormPresets - 1, "one choice per form preset");

std::optional<float> ParameterRow::normalisedFromText(const char* text) const {
    if (conversion == convNone) return std::nullopt;
    return law().normalisedFromText(text);
}

float parameterSetting(const EngineState& e, int32_t index) {
    if (index < 0 || index >= kParams) return 0.0f;
    const PatchRecord& patch = e.editBuffer;
    const ParameterRow& row = parameterTable[index];
    switch (row.conversion) {
    case convNone: return 0.0f;
    case convForm: return patch.form;
    case convVolume: return patch.components[index - paramVolumeA].volume;
    case convModMode: return patch.modMode;
    case convRange: return patch.range;
    case convLevel: return (e.*row.envelope).*row.level;
    case convTime2000:
    case convTime5000: return static_cast<float>((e.*row.envelope).*row.time);
    case convHighPass: return e.hpf.cutoff;
    case convLowPass: return e.lpf.cutoff;
    case convChorusRate: return e.chorus.chorusRate;
    case convChorusDepth: return e.chorus.chorusDepth;
    case convAlias: return patch.alias;
    }
    return 0.0f;
}

static_assert(sizeof(nameTable) / sizeof(nameTable[0]) == kNameTableEntries, "three identity strings and 29 rows");
