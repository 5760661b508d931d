/*
 * Declares the data that pass between a host and the plug-in as fixed memory layouts and fixed
 * numbers. The host holds an AEffect and calls the function pointers in it; the plug-in calls back
 * through an AudioMasterCallback. Both directions use the same general call, an opcode with index,
 * value, ptr and opt, whose meaning depends on the opcode. Events, parameter descriptions and the
 * editor rectangle travel as records behind ptr. Since both sides are compiled separately, the
 * static_asserts stop the build when a field moves.
 */
#pragma once
// Binary interface of VST 2.4 as hosts and plug-ins exchange it on x86_64
// (Windows and Linux share the layout: nothing in it is a C `long`).
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define VST_EXPORT extern "C" __declspec(dllexport)
#else
// extern "C" keeps the exported name unmangled, so a host can look it up by its plain name; the
// attribute keeps the symbol exported even in a build that hides symbols by default.
#define VST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Declared ahead because the function types below take an AEffect pointer while AEffect itself
// holds members of those types.
struct AEffect;

using VstIntPtr = intptr_t;
using AudioMasterCallback = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index,
                                          VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, int32_t opcode, int32_t index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

// The first character lands in the highest byte. Each goes through uint8_t first, because a plain
// char may be signed and a value above 127 would otherwise spread ones over the bytes above it.
constexpr int32_t fourCharCode(char a, char b, char c, char d) {
    return (int32_t(uint8_t(a)) << 24) | (int32_t(uint8_t(b)) << 16) |
           (int32_t(uint8_t(c)) << 8) | int32_t(uint8_t(d));
}
// 'V', 's', 't', 'P' are 0x56, 0x73, 0x74, 0x50, which gives 0x56737450.
constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');

struct AEffect {
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;               // deprecated accumulating entry
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    // VstAEffectFlags values joined with OR.
    int32_t flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    // Hosts recognise a plug-in in saved projects by this number, so it has to stay the same from
    // build to build.
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};
// magic takes bytes 0 to 3 and the pointer after it needs 8-byte alignment, so 4 bytes of padding
// lie between them.
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout");
static_assert(offsetof(AEffect, process) == 16, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout");
// flags ends at byte 60; 4 bytes of padding bring the pointer-sized resvd1 to 64.
static_assert(offsetof(AEffect, resvd1) == 64, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout");
// future starts at 136 and its 56 bytes end the record at 192.
static_assert(sizeof(AEffect) == 192, "AEffect is 192 bytes");

enum VstAEffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from host to plug-in. The values are the interface itself: gaps stay gaps, and an entry
// must not be renumbered.
enum AEffectOpcodes : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // The plug-in stores a pointer to its own bytes through ptr and returns their count, so those
    // bytes must outlive the call.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
};

// Requests from plug-in to host, numbered independently of AEffectOpcodes: 23 is effGetChunk there
// and audioMasterGetCurrentProcessLevel here.
enum AudioMasterOpcodes : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    // Begin and end bracket the audioMasterAutomate calls of one gesture, so the host can record
    // it as a single edit.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Answers of audioMasterGetCurrentProcessLevel: which kind of thread the
// calling one is.
enum VstProcessLevel : int32_t {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

enum VstPlugCategory : int32_t { kPlugCategUnknown = 0, kPlugCategEffect = 1, kPlugCategSynth = 2 };

constexpr int32_t kVstMidiType = 1;
constexpr int32_t kVstSysExType = 6;
constexpr int32_t kVstVersion = 2400;
constexpr int32_t kIdentifyAnswer = fourCharCode('N', 'v', 'E', 'f');

// Buffer lengths hosts give for texts (with the NUL).
constexpr int kVstMaxParamStrLen = 8;   // parameter name, label and display
// The NUL counts, so at most 23 characters of a program name reach the host.
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;

// The common head of the event records: the four fields before data lie at the same offsets in
// VstMidiEvent and VstMidiSysexEvent. A reader checks type through this struct and only then casts
// to the matching one.
struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};
static_assert(sizeof(VstEvent) == 32, "VstEvent is 32 bytes");

struct VstEvents {
    int32_t numEvents;
    VstIntPtr reserved;
    // The entries are pointers, so a list of 5 events takes 16 + 5 * 8 = 56 bytes, and
    // sizeof(VstEvents) does not tell the length of a list.
    VstEvent* events[2];   // really numEvents entries
};
static_assert(offsetof(VstEvents, events) == 16, "VstEvents layout");
static_assert(sizeof(VstEvents) == 32, "VstEvents layout");

struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    // Plain char is signed on x86_64, so a status byte such as 0xF0 reads as -16 until it is cast
    // to uint8_t.
    char midiData[4];
    int8_t detune;
    uint8_t noteOffVelocity;
    uint8_t reserved1;
    uint8_t reserved2;
};
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent is 32 bytes");

struct VstMidiSysexEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    VstIntPtr resvd1;
    // Points to dumpBytes bytes outside the record. The pointer lies at offset 32, just past the
    // end of a VstEvent, so copying this event as a VstEvent would lose it.
    char* sysexDump;
    VstIntPtr resvd2;
};
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32, "VstMidiSysexEvent layout");
static_assert(sizeof(VstMidiSysexEvent) == 48, "VstMidiSysexEvent is 48 bytes");

// A parameter described for hosts that ask (effGetParameterProperties): a
// full and a short label, a category and, for choices, whole-number steps.
// The flags say which fields are filled.
enum VstParameterFlags : int32_t {
    kVstParameterIsSwitch = 1,
    // A choice parameter sets this together with kVstParameterUsesIntStep, 2 + 8 = 10; with a
    // display category added the flags read 42.
    kVstParameterUsesIntegerMinMax = 2,
    kVstParameterUsesFloatStep = 4,
    kVstParameterUsesIntStep = 8,
    kVstParameterSupportsDisplayIndex = 16,
    kVstParameterSupportsDisplayCategory = 32,
    kVstParameterCanRamp = 64,
};
constexpr int kVstMaxLabelLen = 64;
constexpr int kVstMaxShortLabelLen = 8;
constexpr int kVstMaxCategLabelLen = 24;

struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    int16_t displayIndex;
    int16_t category;              // 0 none, else the category's number from 1
    // Counts the parameters that share this category, the described one included.
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};
static_assert(offsetof(VstParameterProperties, label) == 12, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, flags) == 76, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, largeStepInteger) == 92, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, shortLabel) == 96, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, category) == 106, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112, "VstParameterProperties layout");
// The widest members are 4 bytes and each falls on its own alignment, so there is no padding:
// categoryLabel ends at 136 and future fills the rest to 152.
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties is 152 bytes");

// Editor rectangle: top, left, bottom, right.
struct ERect {
    // Vertical comes before horizontal: a window 600 wide and 400 high is 0, 0, 400, 600.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8, "ERect is 8 bytes");
