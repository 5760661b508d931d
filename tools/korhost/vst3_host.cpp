#include "vst3_host.h"

#include <cstring>

using namespace vst3;

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

#ifdef _WIN32
constexpr const char* kArchitecture = "x86_64-win";
constexpr const char* kModuleSuffix = ".vst3";
#else
constexpr const char* kArchitecture = "x86_64-linux";
constexpr const char* kModuleSuffix = ".so";
#endif

// The module file of a bundle: Contents/<architecture>/<bundle name>.
std::string moduleInBundle(std::string bundle) {
    while (bundle.size() > 1 && (bundle.back() == '/' || bundle.back() == '\\')) bundle.pop_back();
    const size_t cut = bundle.find_last_of("/\\");
    std::string name = bundle.substr(cut == std::string::npos ? 0 : cut + 1);
    name = name.substr(0, name.size() - 5);   // without ".vst3"
    return bundle + "/Contents/" + kArchitecture + "/" + name + kModuleSuffix;
}

}  // namespace

bool isVst3ModulePath(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return endsWith(p, ".vst3");
}

bool Vst3Module::open(const std::string& bundlePath, std::string& error) {
    // A bundle is a folder; on Windows a bare module file has the same name.
    path = absolutePath(moduleInBundle(bundlePath));
    if (path.empty()) path = absolutePath(bundlePath);
    if (path.empty()) {
        error = bundlePath + ": no VST3 module in it";
        return false;
    }
    if (!library.open(path, error)) return false;
#ifdef _WIN32
    auto init = reinterpret_cast<bool (*)()>(library.symbol("InitDll"));
    if (init && !init()) {
#else
    auto init = reinterpret_cast<bool (*)(void*)>(library.symbol("ModuleEntry"));
    if (init && !init(library.handle)) {
#endif
        error = path + ": the module's entry refused";
        library.close();
        return false;
    }
    auto get = reinterpret_cast<IPluginFactory* (*)()>(library.symbol("GetPluginFactory"));
    factory = get ? get() : nullptr;
    if (!factory) {
        error = path + ": no GetPluginFactory";
        close();
        return false;
    }
    return true;
}

void Vst3Module::close() {
    if (!library.handle) return;
    if (factory) factory->release();
    factory = nullptr;
#ifdef _WIN32
    auto exit = reinterpret_cast<bool (*)()>(library.symbol("ExitDll"));
#else
    auto exit = reinterpret_cast<bool (*)()>(library.symbol("ModuleExit"));
#endif
    if (exit) exit();
    library.close();
}

tresult MemoryStream::read(void* buffer, int32_t n, int32_t* done) {
    size_t take = n < 0 ? 0 : size_t(n < chunk ? n : chunk);
    if (take > bytes.size() - at) take = bytes.size() - at;
    if (take) std::memcpy(buffer, bytes.data() + at, take);
    at += take;
    if (done) *done = int32_t(take);
    return kResultOk;
}
tresult MemoryStream::write(void* buffer, int32_t n, int32_t* done) {
    const size_t put = n < 0 ? 0 : size_t(n < chunk ? n : chunk);
    if (bytes.size() < at + put) bytes.resize(at + put);
    if (put) std::memcpy(bytes.data() + at, buffer, put);
    at += put;
    if (done) *done = int32_t(put);
    return kResultOk;
}
tresult MemoryStream::seek(int64_t position, int32_t mode, int64_t* result) {
    const int64_t base = mode == kSeekCur ? int64_t(at) : mode == kSeekEnd ? int64_t(bytes.size()) : 0;
    const int64_t to = base + position;
    if (to < 0 || to > int64_t(bytes.size())) return kInvalidArgument;
    at = size_t(to);
    if (result) *result = to;
    return kResultOk;
}
tresult MemoryStream::tell(int64_t* position) {
    if (!position) return kInvalidArgument;
    *position = int64_t(at);
    return kResultOk;
}

tresult HostEventList::getEvent(int32_t index, Event& e) {
    if (index < 0 || index >= int32_t(events.size())) return kInvalidArgument;
    e = events[size_t(index)];
    return kResultOk;
}

tresult HostValueQueue::getPoint(int32_t index, int32_t& offset, ParamValue& value) {
    if (index < 0 || index >= int32_t(points.size())) return kInvalidArgument;
    offset = points[size_t(index)].first;
    value = points[size_t(index)].second;
    return kResultOk;
}
tresult HostValueQueue::addPoint(int32_t offset, ParamValue value, int32_t& index) {
    index = int32_t(points.size());
    points.emplace_back(offset, value);
    return kResultOk;
}

void HostParameterChanges::add(ParamID id, int32_t offset, double value) {
    int32_t index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    int32_t point = 0;
    if (queue) queue->addPoint(offset, value, point);
}
IParamValueQueue* HostParameterChanges::getParameterData(int32_t index) {
    return index >= 0 && index < used ? &queues[index] : nullptr;
}
IParamValueQueue* HostParameterChanges::addParameterData(const ParamID& id, int32_t& index) {
    for (int32_t i = 0; i < used; ++i)
        if (queues[i].id == id) return index = i, &queues[i];
    if (used == kQueues) return nullptr;
    HostValueQueue& q = queues[used];
    q.id = id;
    q.points.clear();
    index = used++;
    return &q;
}

bool Vst3Instance::create(const Vst3Module& module, std::string& error) {
    if (!module.factory) return error = "no module", false;
    const int32_t classes = module.factory->countClasses();
    for (int32_t i = 0; i < classes && !component; ++i) {
        PClassInfo info{};
        if (module.factory->getClassInfo(i, &info) != kResultOk) continue;
        if (std::strcmp(info.category, "Audio Module Class") != 0) continue;
        void* object = nullptr;
        if (module.factory->createInstance(info.cid, iidComponent.data(), &object) == kResultOk)
            component = static_cast<IComponent*>(object);
    }
    if (!component) return error = module.path + ": no audio module class could be made", false;
    if (component->initialize(nullptr) != kResultOk) return error = "the component did not initialise", false;
    void* object = nullptr;
    if (component->queryInterface(iidAudioProcessor.data(), &object) == kResultOk)
        processor = static_cast<IAudioProcessor*>(object);
    if (component->queryInterface(iidEditController.data(), &object) == kResultOk)
        controller = static_cast<IEditController*>(object);
    if (component->queryInterface(iidUnitInfo.data(), &object) == kResultOk) units = static_cast<IUnitInfo*>(object);
    if (component->queryInterface(iidMidiMapping.data(), &object) == kResultOk)
        midi = static_cast<IMidiMapping*>(object);
    if (!processor || !controller) return error = "the component is not its own processor and controller", false;
    controller->setComponentHandler(&handler);
    return true;
}

void Vst3Instance::destroy() {
    if (!component) return;
    if (processing) stopProcessing();
    if (active) deactivate();
    if (controller) controller->setComponentHandler(nullptr);
    component->terminate();
    for (FUnknown* held : {static_cast<FUnknown*>(midi), static_cast<FUnknown*>(units),
                           static_cast<FUnknown*>(controller), static_cast<FUnknown*>(processor)})
        if (held) held->release();
    midi = nullptr;
    units = nullptr;
    controller = nullptr;
    processor = nullptr;
    component->release();
    component = nullptr;
}

bool Vst3Instance::activate(double sampleRate, int32_t maxFrames, bool offlineMode) {
    offline = offlineMode;
    SpeakerArrangement stereo = kSpeakerStereo;
    processor->setBusArrangements(nullptr, 0, &stereo, 1);
    ProcessSetup setup{offline ? kOffline : kRealtime, kSample32, maxFrames, sampleRate};
    if (processor->setupProcessing(setup) != kResultOk) return false;
    if (component->setActive(1) != kResultOk) return false;
    active = true;
    return true;
}
void Vst3Instance::deactivate() {
    component->setActive(0);
    active = false;
}
void Vst3Instance::startProcessing() {
    processor->setProcessing(1);
    processing = true;
}
void Vst3Instance::stopProcessing() {
    processor->setProcessing(0);
    processing = false;
}

bool Vst3Instance::process(float* left, float* right, int32_t frames) {
    float* channels[2] = {left, right};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    ProcessData data{};
    data.processMode = offline ? kOffline : kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &outputChanges;
    data.inputEvents = &events;
    outputChanges.clear();
    const bool ok = processor->process(data) == kResultOk;
    events.events.clear();
    changes.clear();
    return ok;
}

bool Vst3Instance::saveState(std::vector<uint8_t>& bytes) {
    MemoryStream stream;
    stream.chunk = streamChunk;
    if (component->getState(&stream) != kResultOk) return false;
    bytes = stream.bytes;
    return true;
}

bool Vst3Instance::loadState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream;
    stream.chunk = streamChunk;
    stream.bytes = bytes;
    if (component->setState(&stream) != kResultOk) return false;
    stream.at = 0;
    return controller->setComponentState(&stream) == kResultOk;
}

bool Vst3Instance::programParameter(ParamID& id, int32_t& steps) {
    const int32_t n = controller->getParameterCount();
    for (int32_t i = 0; i < n; ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & kIsProgramChange)) {
            id = info.id;
            steps = info.stepCount;
            return true;
        }
    }
    return false;
}

Event vst3NoteEvent(bool on, int32_t offset, int16_t channel, int16_t pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    if (on) {
        e.type = kNoteOnEvent;
        e.noteOn = {channel, pitch, 0.0f, velocity, 0, -1};
    } else {
        e.type = kNoteOffEvent;
        e.noteOff = {channel, pitch, velocity, -1, 0.0f};
    }
    return e;
}

Event vst3SysexEvent(int32_t offset, const uint8_t* bytes, uint32_t size) {
    Event e{};
    e.sampleOffset = offset;
    e.type = kDataEvent;
    e.data = {size, kMidiSysEx, bytes};
    return e;
}
