#pragma once
// A small LV2 host on lilv for the tests: loads the bundle from the build
// tree, runs an instance block by block with MIDI in an atom sequence, applies
// presets and saves and restores state, as hosts do.
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi_file.h"

struct UridMap {
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &UridMap::mapUri};
    LV2_URID_Unmap unmap{this, &UridMap::unmapUri};

    LV2_URID id(const char* uri);
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid);
};

// One world with the instrument's bundle loaded.
struct Lv2World {
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;

    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvNode* uri(const std::string& text) const { return lilv_new_uri(world, text.c_str()); }
    // The preset of program n (1-based), or null when there is none.
    LilvState* programPreset(int32_t program);
};

// One MIDI message at its frame.
struct MidiAt {
    int64_t frame;
    uint8_t status, data1, data2;
};

struct Lv2Instance {
    Lv2World& world;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;     // one value per port; only control ports are read
    // The tests render as an export does, each change heard in the run that
    // brings it, unless a test plays in real time.
    float freeWheeling = 1.0f;
    std::vector<float> left, right;
    alignas(8) uint8_t sequence[1 << 16];
    // The notification output, given `notifyRoom` bytes of room in each run
    // (as a host sets it, in atom.size); the atoms of its events after the
    // last run.
    alignas(8) uint8_t notifyBuffer[4096];
    uint32_t notifyRoom = 4096 - 8;
    std::vector<std::vector<uint8_t>> notifications;
    LV2_URID sequenceType = 0;   // looked up once: run() allocates nothing of its own
    LV2_URID midiType = 0;
    int32_t maxBlock = 0;
    int32_t optionBlock = 0;
    LV2_Options_Option options[3];
    LV2_Feature mapFeature, unmapFeature, optionsFeature;
    const LV2_Feature* features[4];

    explicit Lv2Instance(Lv2World& w) : world(w) {}
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    // Instantiates and activates with every control port at its default.
    bool create(double rate, int32_t blockLength);
    // Runs `frames` frames (at most the block length given to create) with
    // the events, whose frames are relative to the block.
    void run(int32_t frames, const std::vector<MidiAt>& events);
    // One run on a sequence of the caller's and a notification buffer with
    // `room` bytes after its atom header; the host's own buffers again after.
    void runOn(const void* input, void* notify, uint32_t room, int32_t frames);
    // Atoms (as a UI writes them with atom:eventTransfer) for the next run,
    // at its frame 0, ahead of the MIDI events.
    std::vector<std::vector<uint8_t>> pendingAtoms;
    // A patch:Set of `key` to the value, as the plug-in's editor sends it.
    void queuePatchSet(const char* key, const char* valueType, const void* value, uint32_t size);
    // As lilv restores: the plug-in's state, then the ports' values (unless
    // the host leaves its ports alone).
    void restore(const LilvState* state, bool setPorts = true);
    LilvState* save();
    // The bytes the plug-in's state save stores under its patch key.
    std::vector<uint8_t> savedPatch();
    uint32_t portIndex(const char* symbol) const;
    // The values of the patch:Set events of `key` among the notifications;
    // the records are those of the patch key.
    std::vector<std::vector<uint8_t>> notifiedValues(const char* key) const;
    std::vector<std::vector<uint8_t>> notifiedRecords() const;
};

// Plays the song through the instance the way the VST test host does:
// blocks of `block` frames, each event at its frame, a program change as the
// factory preset of that program applied between blocks at its frame (program
// 0, the user slot, and programs without a preset change nothing). Returns
// the interleaved stereo output, tail included.
std::vector<float> renderSongLv2(Lv2Instance& instance, const MidiSong& song, float rate, int32_t block,
                                 double tailSeconds);
