#pragma once
// Loads a CLAP module through clap_entry and drives one plug-in of it through
// the plug-in record and its extensions only, as any CLAP host does.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "clap_abi.h"
#include "platform.h"

struct ClapModule {
    LoadedLibrary library;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    std::string path;   // absolute, as init is given it

    bool open(const std::string& modulePath, std::string& error);
    void close();   // deinit, then the library
};

// One event of any kind, in storage large enough for the largest.
struct ClapEventStore {
    alignas(8) uint8_t bytes[64];
    const clap_event_header& header() const { return *reinterpret_cast<const clap_event_header*>(bytes); }
};

// Whether `path` names a CLAP module (by its extension).
bool isClapModulePath(const std::string& path);

struct ClapInstance {
    const clap_plugin* plugin = nullptr;
    clap_host host{};
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_preset_load* presets = nullptr;
    const clap_plugin_render* render = nullptr;
    bool flushRequested = false;
    // What the plug-in asked of the host's event loop and window: timers
    // (id, period in ms), file descriptors to watch, frame sizes.
    std::vector<std::pair<clap_id, uint32_t>> timers;
    std::vector<int> watchedFds;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    // The flags of every params rescan the plug-in asked for.
    std::vector<uint32_t> rescans;
    // What the plug-in sent in the last process or flush call.
    std::vector<ClapEventStore> outputEvents;
    // Longest run a stream call moves: a test sets 1 to see every byte go
    // through a partial read or write.
    uint64_t streamChunk = UINT64_MAX;

    ClapInstance() = default;
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;
    ~ClapInstance() { destroy(); }

    bool create(const ClapModule& module, std::string& error);
    void destroy();

    bool activate(double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    // Renders frames into left and right with the events given (sorted by
    // time); the plug-in's output events land in outputEvents.
    bool process(const std::vector<ClapEventStore>& events, float* left, float* right, uint32_t frames);
    // params.flush with the events given, outside processing.
    void flush(const std::vector<ClapEventStore>& events);

    bool saveState(std::vector<uint8_t>& bytes);
    bool loadState(const std::vector<uint8_t>& bytes);
    // A factory program by its number, through preset-load.
    bool loadProgram(int32_t program);
};

ClapEventStore clapMidiEvent(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
ClapEventStore clapNoteEvent(uint16_t type, uint32_t time, int32_t noteId, int16_t channel, int16_t key,
                             double velocity);
ClapEventStore clapParamEvent(uint16_t type, uint32_t time, clap_id id, double valueOrAmount);
