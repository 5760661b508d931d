#pragma once
#include <cstddef>
#include <cstdint>

// One wave component: a generator kind, a repeat count, a volume and seven
// generator settings. 36 bytes; the same bytes sit in form presets and in
// every patch record.
struct FormComponent {
    int8_t kind;
    int8_t repeat;
    uint8_t spare[2];
    float volume;
    float shape[7];
};
static_assert(sizeof(FormComponent) == 36, "FormComponent is 36 bytes");
static_assert(offsetof(FormComponent, volume) == 4, "volume at 4");
static_assert(offsetof(FormComponent, shape) == 8, "shape at 8");

// Components A, B, C, D of one form preset.
struct FormPreset {
    FormComponent components[4];
};

constexpr int32_t kRecordSize = 436;
constexpr int kNameCapacity = 32;   // 31 characters and a NUL

// The 436-byte little-endian record of one sound. The same bytes are the edit
// buffer, a program bank slot, a patch file and the host chunk.
struct PatchRecord {
    int32_t zeroWord;
    char magic[7];
    uint8_t spareHeader[9];
    int32_t recordSize;
    int32_t recordSizeCheck;
    char programName[kNameCapacity];
    char formName[kNameCapacity];
    int8_t form;
    int8_t alias;
    int8_t modMode;
    uint8_t spareMode;
    float range;
    int8_t ampSustainLevel;
    int8_t ampHoldLevel;
    uint8_t spareLevels[2];
    int32_t ampAttackMs;
    int32_t ampPeakMs;
    int32_t ampDecayMs;
    int32_t ampSustainMs;
    int32_t ampReleaseMs;
    int8_t modInitialLevel;
    int8_t modSustainLevel;
    int8_t modHoldLevel;
    int8_t modEndLevel;
    int32_t modAttackMs;
    int32_t modPeakMs;
    int32_t modDecayMs;
    int32_t modSustainMs;
    int32_t modReleaseMs;
    float hpfCutoff;
    float lpfCutoff;
    float chorusRate;
    float chorusDepth;
    FormComponent components[4];
    uint8_t spareTail[128];
};
static_assert(sizeof(PatchRecord) == kRecordSize, "PatchRecord is 436 bytes");
static_assert(offsetof(PatchRecord, magic) == 4, "layout");
static_assert(offsetof(PatchRecord, recordSize) == 20, "layout");
static_assert(offsetof(PatchRecord, recordSizeCheck) == 24, "layout");
static_assert(offsetof(PatchRecord, programName) == 28, "layout");
static_assert(offsetof(PatchRecord, formName) == 60, "layout");
static_assert(offsetof(PatchRecord, form) == 92, "layout");
static_assert(offsetof(PatchRecord, range) == 96, "layout");
static_assert(offsetof(PatchRecord, ampSustainLevel) == 100, "layout");
static_assert(offsetof(PatchRecord, ampAttackMs) == 104, "layout");
static_assert(offsetof(PatchRecord, ampReleaseMs) == 120, "layout");
static_assert(offsetof(PatchRecord, modInitialLevel) == 124, "layout");
static_assert(offsetof(PatchRecord, modAttackMs) == 128, "layout");
static_assert(offsetof(PatchRecord, modReleaseMs) == 144, "layout");
static_assert(offsetof(PatchRecord, hpfCutoff) == 148, "layout");
static_assert(offsetof(PatchRecord, chorusDepth) == 160, "layout");
static_assert(offsetof(PatchRecord, components) == 164, "layout");
static_assert(offsetof(PatchRecord, spareTail) == 308, "layout");

constexpr int kProgramSlots = 128;

// Slot 0 is the user program; slots 1.. hold the patch files of the preset
// folder in the order of the start-up scan.
struct ProgramBank {
    PatchRecord slots[kProgramSlots];
};
