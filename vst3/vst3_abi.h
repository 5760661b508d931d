/*
 * Fixes the memory shapes and call order that a host and a plug-in must share without sharing any
 * code. An object is found by a 16-byte identifier, created through the factory, and asked for its
 * other interfaces through queryInterface. The component and processor interfaces then carry
 * buses, state and blocks of audio, events and parameter changes, while the controller, unit and
 * view interfaces carry parameters, programs and the editor. Reordering a method or a field here
 * still compiles, yet makes the two sides call the wrong slot or read the wrong bytes. Only the
 * small helpers for identifiers, rectangles and text have bodies.
 */
#pragma once
// The part of the VST3 binary interface this module and korhost use, written
// from the standard's published documentation: the interface identifiers,
// each interface's methods in vtable order, the result codes and the
// structures that cross the boundary. Interfaces are abstract classes whose
// only members are pure virtual functions, so the compiler lays their vtables
// out as the standard's C++ binding does (one pointer to a table of methods
// in declaration order, FUnknown's three first).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using String128 = char16[128];
using ParamID = uint32_t;
using ParamValue = double;
using UnitID = int32_t;
using ProgramListID = int32_t;
using SpeakerArrangement = uint64_t;
using TUID = char[16];
using FIDString = const char*;

// Result codes: Windows uses COM's, the other platforms small numbers.
#ifdef _WIN32
constexpr tresult kNoInterface = tresult(0x80004002L);
constexpr tresult kResultOk = 0;
// Not an error code but a "no" or "did not happen". It is nonzero, so success must be tested
// against kResultOk and not by sign: off Windows kNotImplemented is 3, while on Windows it is
// negative.
constexpr tresult kResultFalse = 1;
// The cast keeps the 32 bits and lets the top one become the sign: 0x80070057 turns into
// -2147024809.
constexpr tresult kInvalidArgument = tresult(0x80070057L);
constexpr tresult kNotImplemented = tresult(0x80004001L);
constexpr tresult kInternalError = tresult(0x80004005L);
constexpr tresult kNotInitialized = tresult(0x8000FFFFL);
constexpr tresult kOutOfMemory = tresult(0x8007000EL);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif
// Yes is 0 and no is 1, the reverse of a C++ bool, so an answer has to be compared and never used
// directly as a condition.
constexpr tresult kResultTrue = kResultOk;

// An identifier written as four 32-bit words. On Windows the bytes are in
// COM's order (the first word and the two halves of the second little-endian,
// the rest as written); elsewhere all sixteen bytes are as written.
struct Uid {
    // Unsigned, so that bytes above 0x7F fit the braces in makeUid without a narrowing conversion.
    uint8_t bytes[16];
    // Compares raw bytes, since an identifier may contain zeros and has no terminator. Null
    // answers false; anything else must point to 16 readable bytes.
    bool matches(const char* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
    // For passing the identifier where a TUID or FIDString is expected. The pointer is into this
    // object and lives no longer than it does.
    const char* data() const { return reinterpret_cast<const char*>(bytes); }
};
// The shift counts from the low end: for 0x22888DDB, shift 24 gives 0x22 and shift 0 gives 0xDB.
constexpr uint8_t byteOf(uint32_t word, int shift) { return uint8_t((word >> shift) & 0xFF); }
// Being constexpr, it lets the identifiers below be constants built at compile time, ready before
// any static object's constructor runs.
constexpr Uid makeUid(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
#ifdef _WIN32
    // iidPluginBase begins DB 8D 88 22 6E 15 AE 45 here: the first word is reversed whole, the
    // second within each half.
    return {{byteOf(a, 0), byteOf(a, 8), byteOf(a, 16), byteOf(a, 24), byteOf(b, 16), byteOf(b, 24), byteOf(b, 0),
             byteOf(b, 8), byteOf(c, 24), byteOf(c, 16), byteOf(c, 8), byteOf(c, 0), byteOf(d, 24), byteOf(d, 16),
             byteOf(d, 8), byteOf(d, 0)}};
#else
    // The same identifier begins 22 88 8D DB 15 6E 45 AE here, so bytes saved on one platform do
    // not match on the other.
    return {{byteOf(a, 24), byteOf(a, 16), byteOf(a, 8), byteOf(a, 0), byteOf(b, 24), byteOf(b, 16), byteOf(b, 8),
             byteOf(b, 0), byteOf(c, 24), byteOf(c, 16), byteOf(c, 8), byteOf(c, 0), byteOf(d, 24), byteOf(d, 16),
             byteOf(d, 8), byteOf(d, 0)}};
#endif
}

// The same identifier as COM's IUnknown.
constexpr Uid iidFUnknown = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Uid iidPluginBase = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Uid iidPluginFactory = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
// Each later factory interface has an identifier of its own, so an object implementing the third
// must answer to all three and to FUnknown.
constexpr Uid iidPluginFactory2 = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Uid iidPluginFactory3 = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constexpr Uid iidComponent = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Uid iidAudioProcessor = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Uid iidEditController = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Uid iidComponentHandler = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Uid iidBStream = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Uid iidEventList = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
constexpr Uid iidParameterChanges = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Uid iidParamValueQueue = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constexpr Uid iidUnitInfo = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
constexpr Uid iidMidiMapping = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Uid iidPlugView = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Uid iidPlugFrame = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
constexpr Uid iidPlugViewContentScaleSupport = makeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
constexpr Uid iidRunLoop = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
constexpr Uid iidEventHandler = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
constexpr Uid iidTimerHandler = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

// There is no virtual destructor on purpose of layout: one would add table entries and shift each
// method after it. An object therefore cannot be deleted through an interface pointer and has to
// delete itself, by its own type, in release.
class FUnknown {
public:
    // As a parameter the array is only a pointer to 16 bytes. What comes back in object carries a
    // reference that the caller must release.
    virtual tresult queryInterface(const TUID iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// ---- the factory

constexpr int32_t kFactoryUnicode = 1 << 4;
// The largest int32_t, meaning no limit on the number of instances.
constexpr int32_t kManyInstances = 0x7FFFFFFF;

// The text lies inside the record, so nothing needs freeing, but each string must fit its array
// together with its terminator.
struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

struct PClassInfo {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are wide; category and subCategories stay 8-bit. The
// lengths count characters, so name takes 128 bytes.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char16 name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    // Both identifiers are typed as strings but are 16 raw bytes, so string functions must not be
    // used on them.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** object) = 0;
};
// Derivation appends to the table: slots 0 to 2 are FUnknown's, 3 to 6 the first factory's, 7 is
// getClassInfo2, and the third interface adds 8 and 9. One pointer thus serves all the versions.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};
class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// ---- streams

enum SeekMode : int32_t { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

class IBStream : public FUnknown {
public:
    // The count that was moved comes back separately from the result code, so a short read can be
    // told from a full one.
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult seek(int64_t position, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* position) = 0;
};

// ---- the component

enum MediaType : int32_t { kAudio = 0, kEvent = 1 };
// The enumerations only name values: the structures and methods below carry them as plain int32_t,
// so a value outside the list can arrive and needs a check.
enum BusDirection : int32_t { kInput = 0, kOutput = 1 };
enum BusType : int32_t { kMain = 0, kAux = 1 };
constexpr uint32_t kBusDefaultActive = 1;

struct BusInfo {
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    String128 name;
    int32_t busType;
    uint32_t flags;
};

struct RoutingInfo {
    int32_t mediaType;
    int32_t busIndex;
    int32_t channel;
};

// Its own methods start at slot 5, after FUnknown's three and the two of IPluginBase.
class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(int32_t mode) = 0;
    virtual int32_t getBusCount(int32_t type, int32_t direction) = 0;
    // A reference crosses the boundary as a pointer, so the callee fills in the caller's own
    // record.
    virtual tresult getBusInfo(int32_t type, int32_t direction, int32_t index, BusInfo& info) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& in, RoutingInfo& out) = 0;
    virtual tresult activateBus(int32_t type, int32_t direction, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// ---- events

enum EventType : uint16_t { kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2 };

// Tuning comes before velocity here but last in NoteOffEvent, so neither record can be read as the
// other.
struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;
    float velocity;
    int32_t length;
    int32_t noteId;
};
struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;
};

// A block of bytes the host owns until process returns; the one type of
// data defined is a system-exclusive message.
enum DataType : uint32_t { kMidiSysEx = 0 };
struct DataEvent {
    uint32_t size;
    uint32_t type;
    const uint8_t* bytes;
};

// The largest kind of event (a note expression text: three words and a
// pointer), which sets the size of the record.
struct LargestEvent {
    // Eight bytes and two 64-bit words make 24 bytes whatever the pointer size, which keeps the
    // union from shrinking with the kinds declared here.
    uint32_t words[2];
    uint64_t wide[2];
};

struct Event {
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    // Selects the union's member; it must be checked before any of them is read.
    uint16_t type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        LargestEvent largest;
    };
};
// The 64-bit layout (both platforms built): the union starts on the
// pointer's alignment, after the 20 bytes of the header.
static_assert(sizeof(void*) != 8 || sizeof(DataEvent) == 16, "the standard's data event");
static_assert(sizeof(void*) != 8 || offsetof(Event, data) == 24, "the union after the header, aligned");
// The union's 24 bytes from offset 24 give 48. Records may lie in arrays, where a wrong size would
// misplace each one after the first.
static_assert(sizeof(Event) == 48, "the standard's event record");

class IEventList : public FUnknown {
public:
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, Event& event) = 0;
    virtual tresult addEvent(Event& event) = 0;
};

// ---- parameter changes

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    // The point comes back through the two references, so they hold a usable value only when the
    // result is kResultOk.
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    virtual int32_t getParameterCount() = 0;
    // Returns the queue itself and no result code, so null is the only way to say there is none.
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    // The identifier goes by reference, unlike in the other interfaces, so a pointer crosses the
    // boundary. The index is an output: the place of the queue.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

// ---- processing

enum ProcessMode : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSize : int32_t { kSample32 = 0, kSample64 = 1 };
constexpr SpeakerArrangement kSpeakerStereo = 3;   // left and right
constexpr uint32_t kNoTail = 0;

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    union {
        // The block's symbolicSampleSize says which of the two pointers applies: kSample32 this
        // one, kSample64 the other. Each points to an array of numChannels channel pointers.
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// Declared but not defined, so its pointer can be passed on or tested for null while its fields
// cannot be read.
struct ProcessContext;

// The counts numInputs and numOutputs are of buses, and give the lengths of the arrays inputs and
// outputs; channels are counted inside each bus. With 64-bit pointers the five words take 20
// bytes, the pointers start at 24 and the record is 80 bytes.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Derives from FUnknown directly and not through IComponent. A class implementing both has two
// FUnknown bases, so turning it into an FUnknown pointer must name one path, and queryInterface
// must hand out the pointer belonging to the interface asked for.
class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                       int32_t numOuts) = 0;
    virtual tresult getBusArrangement(int32_t direction, int32_t index, SpeakerArrangement& arrangement) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

// ---- the edit controller

enum ParameterFlags : int32_t {
    // Single bits, joined with or: the controller's program parameter has kCanAutomate, kIsList
    // and kIsProgramChange, 1 + 8 + 32768 = 32777.
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
};

struct ParameterInfo {
    // The parameter's lasting name in later calls; it need not equal the index used to list it.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // One less than the number of choices: a range from 0 to 3 has 3 steps. Zero means continuous.
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

// Bits that may be joined: changed values and titles together are 4 + 16 = 20.
enum RestartFlags : int32_t { kReloadComponent = 1, kParamValuesChanged = 1 << 2, kParamTitlesChanged = 1 << 4 };

class IComponentHandler : public FUnknown {
public:
    virtual tresult beginEdit(ParamID id) = 0;
    // Belongs between beginEdit and endEdit for the same parameter, so that the host sees one
    // gesture. The value is normalized, from 0 to 1.
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

class IPlugView;

// Several methods, setState and getState among them, have the same signatures as IComponent's. A
// class deriving from both overrides each pair with one function, which then answers for both
// roles.
class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t index, ParameterInfo& info) = 0;
    // The array parameter is really a pointer, so sizeof gives the pointer's size; an
    // implementation has to use the length 128 itself.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 text) = 0;
    virtual tresult getParamValueByString(ParamID id, char16* text, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

// Controller numbers beyond the 128 MIDI controllers.
constexpr int16_t kAfterTouch = 128;
constexpr int16_t kPitchBend = 129;

class IMidiMapping : public FUnknown {
public:
    // With a result other than kResultOk the id may be left as it was.
    virtual tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller, ParamID& id) = 0;
};

// ---- units and program lists

constexpr UnitID kRootUnitId = 0;
// Negative because 0 is already a valid identifier, the root unit's.
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    // Refers to the id of a ProgramListInfo, not to its index.
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};

class IUnitInfo : public FUnknown {
public:
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    // Takes the list's identifier but the program's index. In the controller the only list has
    // index 0 and identifier 1, so mixing the two up is refused.
    virtual tresult getProgramName(ProgramListID listId, int32_t programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32_t programIndex, const char* attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID id) = 0;
    virtual tresult getUnitByBus(int32_t type, int32_t direction, int32_t busIndex, int32_t channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) = 0;
};

// ---- the editor's view

constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
// Platform types are compared as text, never by pointer, since each side has its own copy.
constexpr const char* kPlatformTypeHWND = "HWND";

struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    // The right and bottom edges lie outside the area: left 10 and right 110 give 100. Nothing is
    // clamped, so swapped edges give a negative size.
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// Declared ahead because the view and its frame name each other.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // What parent holds depends on type: a window handle for HWND, and for X11 the window's number
    // carried in the pointer.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    // The request from view to host; onSize is the opposite direction, the host telling the view
    // its size.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    virtual tresult setContentScaleFactor(float factor) = 0;
};

// Linux: the host's event loop, asked of the frame.
class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(int fd) = 0;
};
class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
};
class IRunLoop : public FUnknown {
public:
    // The handler alone identifies the registration when it is removed, as with the timers below.
    virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// Text between the module's 8-bit strings and the standard's UTF-16 ones
// (the module's own texts are ASCII).
inline void copyText(char16* to, int32_t capacity, const char* from) {
    int32_t i = 0;
    // The cast to uint8_t stops sign extension: where char is signed, byte 0xE9 would become
    // 0xFFE9 and not 0x00E9. The bound leaves room for the terminator, so capacity 4 turns
    // "Program" into "Pro". A null source gives an empty text; capacity must be at least 1.
    for (; from && from[i] && i < capacity - 1; ++i) to[i] = char16(uint8_t(from[i]));
    to[i] = 0;
}
inline void copyText(char* to, int32_t capacity, const char16* from) {
    int32_t i = 0;
    // Anything beyond ASCII becomes a question mark per UTF-16 unit, so a character stored as a
    // surrogate pair gives two.
    for (; from && from[i] && i < capacity - 1; ++i) to[i] = from[i] < 0x80 ? char(from[i]) : '?';
    to[i] = 0;
}

}  // namespace vst3
