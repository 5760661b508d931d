/*
 * Hosts a CLAP plug-in offline: a module is loaded and its factory found, an instance is created
 * from the factory's first plug-in, and events, audio and state pass through the C structures that
 * CLAP defines. The calls a plug-in makes back to its host are recorded in the ClapInstance, for
 * the caller to read and act on. An instance goes through create, activate, startProcessing and
 * process, then stopProcessing, deactivate and destroy. It must be destroyed before its module is
 * closed, since the plug-in's code lives in the module's library.
 */
#include "clap_host.h"

#include <cstring>

namespace {

// create stores the instance's own address in host_data, so the instance must not move while its
// plug-in exists.
ClapInstance& instanceOf(const clap_host* host) { return *static_cast<ClapInstance*>(host->host_data); }

// The host's side of the extensions a plug-in's editor uses; the host's
// event loop (a test's) reads what was registered from the instance.
const void* hostExtension(const clap_host*, const char* extension) {
    // The tables are static because the plug-in may keep the returned pointers. All instances
    // share them, and what differs between instances is reached through the host argument.
    static const clap_host_params params = {
        [](const clap_host* h, uint32_t flags) { instanceOf(h).rescans.push_back(flags); },
        [](const clap_host*, clap_id, uint32_t) {},
        [](const clap_host* h) { instanceOf(h).flushRequested = true; }};
    static const clap_host_timer_support timers = {
        [](const clap_host* h, uint32_t period, clap_id* id) {
            auto& list = instanceOf(h).timers;
            *id = clap_id(list.size() + 1);
            list.emplace_back(*id, period);
            return true;
        },
        [](const clap_host* h, clap_id id) {
            auto& list = instanceOf(h).timers;
            // The function returns as soon as it erases, so the iterator that erase invalidates is
            // not used again. An unknown id gives false.
            for (auto i = list.begin(); i != list.end(); ++i)
                if (i->first == id) return list.erase(i), true;
            return false;
        }};
    // Only the descriptor is kept: the event flags are dropped, and a later change of flags is
    // accepted without effect.
    static const clap_host_posix_fd_support fds = {
        [](const clap_host* h, int fd, uint32_t) { return instanceOf(h).watchedFds.push_back(fd), true; },
        [](const clap_host*, int, uint32_t) { return true; },
        [](const clap_host* h, int fd) {
            auto& list = instanceOf(h).watchedFds;
            for (auto i = list.begin(); i != list.end(); ++i)
                if (*i == fd) return list.erase(i), true;
            return false;
        }};
    static const clap_host_gui gui = {
        [](const clap_host*) {},
        [](const clap_host* h, uint32_t width, uint32_t height) {
            // The request is noted and accepted, but nothing is resized here; that is left to
            // whoever reads resizeRequests.
            return instanceOf(h).resizeRequests.emplace_back(width, height), true;
        },
        [](const clap_host*) { return false; }, [](const clap_host*) { return false; },
        [](const clap_host*, bool) {}};
    if (!extension) return nullptr;
    if (std::strcmp(extension, CLAP_EXT_PARAMS) == 0) return &params;
    if (std::strcmp(extension, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
    if (std::strcmp(extension, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &fds;
    if (std::strcmp(extension, CLAP_EXT_GUI) == 0) return &gui;
    return nullptr;
}

// What the ctx pointer of both event lists leads to. It holds borrowed pointers and lives on the
// stack of process or flush, so the lists are valid only during that call.
struct EventListContext {
    const std::vector<ClapEventStore>* in;
    std::vector<ClapEventStore>* out;
};

uint32_t listSize(const clap_input_events* list) {
    return uint32_t(static_cast<const EventListContext*>(list->ctx)->in->size());
}
// Returns a pointer into the caller's vector, which must therefore stay unchanged while the
// plug-in runs. An index past the end gives null.
const clap_event_header* listGet(const clap_input_events* list, uint32_t index) {
    const auto& in = *static_cast<const EventListContext*>(list->ctx)->in;
    return index < in.size() ? &in[index].header() : nullptr;
}
// Copies the event, since the plug-in's own memory for it need not outlast the call. The size in
// the header covers the whole event, and one too large for a ClapEventStore is refused before
// anything is copied.
bool listPush(const clap_output_events* list, const clap_event_header* event) {
    if (!event || event->size > sizeof(ClapEventStore::bytes)) return false;
    ClapEventStore stored{};
    std::memcpy(stored.bytes, event, event->size);
    static_cast<EventListContext*>(list->ctx)->out->push_back(stored);
    return true;
}

// Puts an event of any type into the fixed-size store, with the unused bytes zero. An event type
// that is too large fails to compile.
template <typename Event>
ClapEventStore store(const Event& event) {
    static_assert(sizeof(Event) <= sizeof(ClapEventStore::bytes), "event fits");
    ClapEventStore s{};
    std::memcpy(s.bytes, &event, sizeof event);
    return s;
}

}  // namespace

// The name needs something before the extension, and case matters: "a.clap" passes, ".clap" and
// "a.CLAP" do not.
bool isClapModulePath(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
}

// Closes whatever was open first, so one object can open several modules in turn.
bool ClapModule::open(const std::string& modulePath, std::string& error) {
    close();
    path = absolutePath(modulePath);
    if (path.empty()) {
        error = "no such module: " + modulePath;
        return false;
    }
    if (!library.open(path, error)) return false;
    entry = static_cast<const clap_plugin_entry*>(library.symbol("clap_entry"));
    // init comes last in the chain, so on failure it either was not called or returned false.
    // Neither case calls for deinit, which is why entry is cleared and the library closed
    // directly, without close().
    if (!entry || !clapVersionIsCompatible(entry->version) || !entry->init(path.c_str())) {
        error = path + " has no usable clap_entry";
        entry = nullptr;
        library.close();
        return false;
    }
    factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || factory->get_plugin_count(factory) < 1) {
        error = path + " offers no plug-in";
        // Here init has succeeded, so close() is needed to pair it with deinit.
        close();
        return false;
    }
    return true;
}

void ClapModule::close() {
    // deinit is code inside the library, so it has to run before the library is unloaded.
    if (entry) entry->deinit();
    entry = nullptr;
    factory = nullptr;
    library.close();
}

// Replaces any earlier plug-in. On failure the half-made plug-in is destroyed and the pointer left
// null, which the null checks in the other methods rely on.
bool ClapInstance::create(const ClapModule& module, std::string& error) {
    destroy();
    if (!module.factory) {
        error = "module not open";
        return false;
    }
    // Filled in before create_plugin, which is handed its address and may call back through it.
    host = {CLAP_VERSION_1_2, this, "korhost", "kor", "", "1", hostExtension, [](const clap_host*) {},
            [](const clap_host*) {}, [](const clap_host*) {}};
    const clap_plugin_descriptor* d = module.factory->get_plugin_descriptor(module.factory, 0);
    plugin = d ? module.factory->create_plugin(module.factory, &host, d->id) : nullptr;
    if (!plugin || !plugin->init(plugin)) {
        error = "the module refused to create a plug-in";
        if (plugin) plugin->destroy(plugin);
        plugin = nullptr;
        return false;
    }
    // Extensions are asked for only after init has succeeded. Each may be null when the plug-in
    // lacks it, so it is checked before use.
    params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    presets = static_cast<const clap_plugin_preset_load*>(plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD));
    // This host renders offline, never against a clock: a plug-in that can
    // tell makes every change at its frame, and each render repeats exactly.
    render = static_cast<const clap_plugin_render*>(plugin->get_extension(plugin, CLAP_EXT_RENDER));
    if (render) render->set(plugin, CLAP_RENDER_OFFLINE);
    return true;
}

// Does not stop or deactivate the plug-in; the caller does that beforehand.
void ClapInstance::destroy() {
    if (!plugin) return;
    plugin->destroy(plugin);
    plugin = nullptr;
}

// Promises blocks of 1 to maxFrames frames, so process must not be given more.
bool ClapInstance::activate(double sampleRate, uint32_t maxFrames) {
    return plugin && plugin->activate(plugin, sampleRate, 1, maxFrames);
}
void ClapInstance::deactivate() {
    if (plugin) plugin->deactivate(plugin);
}
bool ClapInstance::startProcessing() { return plugin && plugin->start_processing(plugin); }
void ClapInstance::stopProcessing() {
    if (plugin) plugin->stop_processing(plugin);
}

// Needs a created, activated and started plug-in, and does not check for one. Both buffers must
// hold the given number of frames; outputEvents afterwards holds this call's events only.
bool ClapInstance::process(const std::vector<ClapEventStore>& events, float* left, float* right,
                           uint32_t frames) {
    outputEvents.clear();
    EventListContext context{&events, &outputEvents};
    const clap_input_events in = {&context, listSize, listGet};
    const clap_output_events out = {&context, listPush};
    float* channels[2] = {left, right};
    clap_audio_buffer output = {channels, nullptr, 2, 0, 0};
    clap_process p{};
    // -1 tells the plug-in that no steady clock is available.
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = &in;
    p.out_events = &out;
    return plugin->process(plugin, &p) != CLAP_PROCESS_ERROR;
}

void ClapInstance::flush(const std::vector<ClapEventStore>& events) {
    outputEvents.clear();
    // Cleared before the call, so that a request the plug-in makes during the flush stays set for
    // the next round.
    flushRequested = false;
    EventListContext context{&events, &outputEvents};
    const clap_input_events in = {&context, listSize, listGet};
    const clap_output_events out = {&context, listPush};
    if (params) params->flush(plugin, &in, &out);
}

// Each write accepts at most streamChunk bytes, so the plug-in has to continue after partial
// writes: with a chunk of 3, a 10-byte state arrives as 3, 3, 3 and 1. Without the state extension
// the result is false and bytes is left empty.
bool ClapInstance::saveState(std::vector<uint8_t>& bytes) {
    struct Sink {
        std::vector<uint8_t>* bytes;
        uint64_t chunk;
    } sink{&bytes, streamChunk};
    bytes.clear();
    const clap_ostream stream = {&sink, [](const clap_ostream* s, const void* data, uint64_t size) -> int64_t {
                                     auto& k = *static_cast<Sink*>(s->ctx);
                                     const uint64_t n = size < k.chunk ? size : k.chunk;
                                     const auto* b = static_cast<const uint8_t*>(data);
                                     k.bytes->insert(k.bytes->end(), b, b + n);
                                     return int64_t(n);
                                 }};
    return state && state->save(plugin, &stream);
}

bool ClapInstance::loadState(const std::vector<uint8_t>& bytes) {
    struct Source {
        const std::vector<uint8_t>* bytes;
        uint64_t at;
        uint64_t chunk;
    } source{&bytes, 0, streamChunk};
    const clap_istream stream = {&source, [](const clap_istream* s, void* data, uint64_t size) -> int64_t {
                                     auto& k = *static_cast<Source*>(s->ctx);
                                     // A read gives the smallest of what is left, what was asked
                                     // for and the chunk. With 10 bytes and a chunk of 4, large
                                     // requests return 4, 4, 2 and then 0, which marks the end.
                                     uint64_t n = k.bytes->size() - k.at;
                                     if (n > size) n = size;
                                     if (n > k.chunk) n = k.chunk;
                                     std::memcpy(data, k.bytes->data() + k.at, n);
                                     k.at += n;
                                     return int64_t(n);
                                 }};
    return state && state->load(plugin, &stream);
}

// Program 7 is asked for with the load key "7". The location is null because the presets are
// inside the plug-in itself, not in a file.
bool ClapInstance::loadProgram(int32_t program) {
    const std::string key = std::to_string(program);
    return presets && program >= 0 &&
           presets->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key.c_str());
}

ClapEventStore clapMidiEvent(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    clap_event_midi e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return store(e);
}

// The type says which note event this is, such as on or off, as they share one structure. The port
// index stays 0 from the zero initialization.
ClapEventStore clapNoteEvent(uint16_t type, uint32_t time, int32_t noteId, int16_t channel, int16_t key,
                             double velocity) {
    clap_event_note e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = noteId;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return store(e);
}

ClapEventStore clapParamEvent(uint16_t type, uint32_t time, clap_id id, double valueOrAmount) {
    clap_event_param_value e{};   // a modulation has the same layout, amount for value
    static_assert(sizeof(clap_event_param_value) == sizeof(clap_event_param_mod), "same layout");
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.param_id = id;
    // -1 is CLAP's wildcard: the change applies to the parameter as a whole, not to a single note,
    // port, channel or key.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = valueOrAmount;
    return store(e);
}
