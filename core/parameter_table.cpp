/*
 * Expands the row list KOR_PARAMETER_ROWS into the flat table of names and labels and into one
 * ParameterRow per parameter. The envelope, level and time words of a row are pasted onto macro
 * prefixes, giving member pointers or null. applyParameter and readParameter follow those
 * pointers, so one case serves both envelopes.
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

// Rows may scale the field into display units: a range of 0.5 times 200 is 100 percent.
#define D(field) kDefaultSound.field
#define KOR_NAME_ENTRIES(id, name, label, conversion, envelope, level, time, defaultValue, fullName, shortName, group) \
    name, label,
// The values must follow the member order of ParameterRow.
#define KOR_ROW_ENTRY(id, name, label, conversion, envelope, level, time, defaultValue, fullName, shortName, group) \
    {name,  label,       conversion, KOR_ENVELOPE_##envelope, KOR_LEVEL_##level, KOR_TIME_##time, \
     float(defaultValue), fullName, shortName, group},

// Constant data: every instance sees the same table from the moment the
// module is loaded, so no instance ever writes it.
NameTable nameTable = {kEffectName, kVendorName, kProductName, KOR_PARAMETER_ROWS(KOR_NAME_ENTRIES)};

// The ParameterIndex names come from the same list, so an index always finds its own row.
const ParameterRow parameterTable[kParams] = {KOR_PARAMETER_ROWS(KOR_ROW_ENTRY)};
#undef D

// Indexed by mode minus 1.
const char* const modeNames[3] = {"1:Mono", "2:Di", "3:Tri"};

// In the order of ParameterGroup; the empty first name belongs to groupNone.
const char* const parameterGroupNames[kParameterGroups] = {
    "", "Form and volumes", "Modulation", "Amplifier envelope", "Modulation envelope", "Filters", "Chorus"};

// When the result is false, first and last are left unwritten.
bool ParameterRow::choiceRange(int32_t& first, int32_t& last) const {
    switch (conversion) {
    case convForm:
        first = 0;
        last = kFormPresets - 1;
        return true;
    case convModMode:
        first = 1;
        last = 3;
        return true;
    default: return false;
    }
}

static_assert(sizeof(nameTable) / sizeof(nameTable[0]) == kNameTableEntries, "three identity strings and 29 rows");
