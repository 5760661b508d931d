#pragma once
// Loads a VST3 bundle through GetPluginFactory and drives the instrument
// class of it through the standard's interfaces only, as any VST3 host does.
// The host's objects (streams, event and parameter lists, the component
// handler) count their references, so a test sees what the plug-in holds.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "platform.h"
#include "vst3_abi.h"

// Whether `path` names a VST3 bundle or module (by its extension).
bool isVst3ModulePath(const std::string& path);

struct Vst3Module {
    LoadedLibrary library;
    vst3::IPluginFactory* factory = nullptr;
    std::string path;   // the module file inside the bundle

    bool open(const std::string& bundlePath, std::string& error);
    void close();   // the factory released, the exit entry, then the library
};

// A reference count of the host's own, for the objects it hands the plug-in.
template <typename Interface>
struct Counted : Interface {
    std::atomic<int32_t> refs{1};
    const vst3::Uid* iid;
    explicit Counted(const vst3::Uid& id) : iid(&id) {}
    vst3::tresult queryInterface(const vst3::TUID id, void** object) override {
        if (vst3::iidFUnknown.matches(id) || iid->matches(id)) {
            addRef();
            *object = this;
            return vst3::kResultOk;
        }
        *object = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
};

// A stream over bytes in memory; `chunk` limits the bytes one call moves.
struct MemoryStream : Counted<vst3::IBStream> {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int32_t chunk = INT32_MAX;
    MemoryStream() : Counted(vst3::iidBStream) {}
    vst3::tresult read(void* buffer, int32_t n, int32_t* done) override;
    vst3::tresult write(void* buffer, int32_t n, int32_t* done) override;
    vst3::tresult seek(int64_t position, int32_t mode, int64_t* result) override;
    vst3::tresult tell(int64_t* position) override;
};

struct HostEventList : Counted<vst3::IEventList> {
    std::vector<vst3::Event> events;
    HostEventList() : Counted(vst3::iidEventList) {}
    int32_t getEventCount() override { return int32_t(events.size()); }
    vst3::tresult getEvent(int32_t index, vst3::Event& e) override;
    vst3::tresult addEvent(vst3::Event& e) override {
        events.push_back(e);
        return vst3::kResultOk;
    }
};

struct HostValueQueue : Counted<vst3::IParamValueQueue> {
    vst3::ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;
    HostValueQueue() : Counted(vst3::iidParamValueQueue) {}
    vst3::ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return int32_t(points.size()); }
    vst3::tresult getPoint(int32_t index, int32_t& offset, vst3::ParamValue& value) override;
    vst3::tresult addPoint(int32_t offset, vst3::ParamValue value, int32_t& index) override;
};

struct HostParameterChanges : Counted<vst3::IParameterChanges> {
    static constexpr int32_t kQueues = 256;
    HostValueQueue queues[kQueues];   // fixed: the plug-in holds pointers into it
    int32_t used = 0;
    HostParameterChanges() : Counted(vst3::iidParameterChanges) {}
    void clear() { used = 0; }
    // A point appended to the queue of `id` (made when it has none).
    void add(vst3::ParamID id, int32_t offset, double value);
    int32_t getParameterCount() override { return used; }
    vst3::IParamValueQueue* getParameterData(int32_t index) override;
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, int32_t& index) override;
};

// What the plug-in reported through the component handler, in order.
struct HostHandler : Counted<vst3::IComponentHandler> {
    struct Call {
        char kind;   // 'b'egin, 'p'erform, 'e'nd, 'r'estart
        vst3::ParamID id;
        double value;
    };
    std::vector<Call> calls;
    HostHandler() : Counted(vst3::iidComponentHandler) {}
    vst3::tresult beginEdit(vst3::ParamID id) override { return calls.push_back({'b', id, 0}), vst3::kResultOk; }
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue v) override {
        return calls.push_back({'p', id, v}), vst3::kResultOk;
    }
    vst3::tresult endEdit(vst3::ParamID id) override { return calls.push_back({'e', id, 0}), vst3::kResultOk; }
    vst3::tresult restartComponent(int32_t flags) override {
        return calls.push_back({'r', vst3::ParamID(flags), 0}), vst3::kResultOk;
    }
};

struct Vst3Instance {
    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* processor = nullptr;
    vst3::IEditController* controller = nullptr;
    vst3::IUnitInfo* units = nullptr;
    vst3::IMidiMapping* midi = nullptr;
    HostHandler handler;
    HostEventList events;
    HostParameterChanges changes;
    HostParameterChanges outputChanges;
    bool active = false;
    bool processing = false;
    bool offline = true;
    int32_t streamChunk = INT32_MAX;   // a test sets 1 to see partial reads and writes

    Vst3Instance() = default;
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;
    ~Vst3Instance() { destroy(); }

    // The first class of the factory's "Audio Module Class", initialised,
    // with its processor, controller and handler connected.
    bool create(const Vst3Module& module, std::string& error);
    void destroy();

    bool activate(double sampleRate, int32_t maxFrames, bool offline = true);
    void deactivate();
    void startProcessing();
    void stopProcessing();
    // One block with `events` and `changes` as they stand, cleared after.
    bool process(float* left, float* right, int32_t frames);

    bool saveState(std::vector<uint8_t>& bytes);
    bool loadState(const std::vector<uint8_t>& bytes);
    // The id of the parameter flagged as the program change; false if none.
    bool programParameter(vst3::ParamID& id, int32_t& steps);
};

vst3::Event vst3NoteEvent(bool on, int32_t offset, int16_t channel, int16_t pitch, float velocity);
// A system-exclusive message on bus 0; the bytes stay the caller's and must
// outlive the block.
vst3::Event vst3SysexEvent(int32_t offset, const uint8_t* bytes, uint32_t size);
