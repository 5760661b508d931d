/*
 * Expands the parameter list several times, each time with a different macro: into the host's name
 * strings, into the rows of parameterTable, and into two switches that read or write one setting
 * of a record. A parameter's index therefore selects matching data in the table and in both
 * switches. The list's default column does double duty, because D(field) means the default sound
 * for the table and a record's field for the switches.
 */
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

// Macros expand where they are used, so this meaning of D must stay in force until parameterTable
// is built, and be undefined before the second one.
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

// On false both outputs are left untouched, so callers must test the result first.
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

namespace {

// A row's default column names the record field that holds its setting
// (D(field)), so reading the column with D(field) meaning record.field reaches
// every setting a record carries. The volumes' column holds 0; they live in
// the components.
template <typename Field>
void assignSetting(Field& field, float setting) {
    // The cast drops the fraction for whole-number fields: 12.7 stores 12. Nothing is clamped
    // here, so the setting must already fit the field's type.
    field = static_cast<Field>(setting);
}
// Takes the rows whose column is the literal 0, which cannot bind to Field&; storing to them does
// nothing.
void assignSetting(int&&, float) {}

}  // namespace

#define D(field) record.field
#define KOR_READ_CASE(id, name, label, conversion, envelope, level, time, defaultValue, ...) \
    case id: return static_cast<float>(defaultValue);
#define KOR_STORE_CASE(id, name, label, conversion, envelope, level, time, defaultValue, ...) \
    case id: assignSetting(defaultValue, setting); return;

float parameterSetting(const PatchRecord& record, int32_t index) {
    if (index < 0 || index >= kParams) return 0.0f;
    const ParameterRow& row = parameterTable[index];
    if (row.conversion == convNone) return 0.0f;
    // Must come before the switch, whose volume cases would return the column's 0. Index 3
    // (paramVolumeC) reads component 3 - 1 = 2.
    if (row.conversion == convVolume) return record.components[index - paramVolumeA].volume;
    switch (index) { KOR_PARAMETER_ROWS(KOR_READ_CASE) }
    return 0.0f;
}

// Unknown indexes and the program name leave the record unchanged.
void storeRecordSetting(PatchRecord& record, int32_t index, float setting) {
    if (index < 0 || index >= kParams) return;
    if (parameterTable[index].conversion == convVolume) {
        record.components[index - paramVolumeA].volume = setting;
        return;
    }
    switch (index) { KOR_PARAMETER_ROWS(KOR_STORE_CASE) }
}
#undef KOR_READ_CASE
#undef KOR_STORE_CASE
#undef D

// The initialiser supplies 3 + 2 x 29 = 61 strings, a name and a label per row.
static_assert(sizeof(nameTable) / sizeof(nameTable[0]) == kNameTableEntries, "three identity strings and 29 rows");
