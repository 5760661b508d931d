/*
 * Drives one LV2 plug-in through lilv, from loading its bundle to collecting its audio,
 * notifications and state. Lv2World finds the plug-in and owns the URID table that the instance's
 * features, atoms and states use, so it must outlive each Lv2Instance made on it. After create()
 * has succeeded, run() packs queued atoms and MIDI into one input sequence and hands it to
 * runOn(), which leaves audio in left and right and copies of the output events in notifications.
 * renderSongLv2() builds on these to play a whole song, cutting blocks where a preset must be
 * applied.
 */
#include "lv2_test_host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lv2_uris.h"

// Ids are positions in uris plus one: the first URI gets 1, because the push comes before size()
// is read. That keeps 0 free, which LV2 reserves for "no URID". Entries must stay in place, or ids
// already handed out would change meaning.
LV2_URID UridMap::id(const char* uri) {
    auto found = ids.find(uri);
    if (found != ids.end()) return found->second;
    uris.push_back(uri);
    const LV2_URID urid = LV2_URID(uris.size());
    ids[uri] = urid;
    return urid;
}

LV2_URID UridMap::mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->id(uri); }

const char* UridMap::unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    const UridMap& self = *static_cast<UridMap*>(handle);
    // Undoes the offset of id(): URID 1 is uris[0]. 0 and ids not handed out yet give null.
    return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
}

Lv2World::Lv2World() {
    world = lilv_world_new();
    // Only the bundle under test: no other plug-in on the machine interferes.
    std::string bundle = "file://" KOR_LV2_BUNDLE_DIR "/";
    LilvNode* bundleUri = lilv_new_uri(world, bundle.c_str());
    lilv_world_load_specifications(world);
    lilv_world_load_bundle(world, bundleUri);
    lilv_node_free(bundleUri);
    LilvNode* pluginUri = uri(KOR_LV2_URI);
    // The plug-in belongs to the world and is not freed separately. It is null when the bundle
    // does not hold this URI, which create() turns into a false return.
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    lilv_node_free(pluginUri);
}

Lv2World::~Lv2World() { lilv_world_free(world); }

LilvState* Lv2World::programPreset(int32_t program) {
    char text[16];
    // Preset URIs end in at least two digits: program 5 asks for "05", program 22 for "22".
    std::snprintf(text, sizeof text, "%02d", program);
    LilvNode* preset = uri(std::string(KOR_LV2_PRESET_URI_PREFIX) + text);
    // Loading a bundle reads its manifest; the preset's own data must be loaded into the world
    // before a state can be built from it. The caller frees the state with lilv_state_free().
    lilv_world_load_resource(world, preset);
    LilvState* state = lilv_state_new_from_world(world, &urids.map, preset);
    lilv_node_free(preset);
    return state;
}

Lv2Instance::~Lv2Instance() {
    // The instance is still null when create() was not called or failed.
    if (!instance) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

bool Lv2Instance::create(double rate, int32_t blockLength) {
    UridMap& u = world.urids;
    maxBlock = blockLength;
    optionBlock = blockLength;
    const LV2_URID intType = u.id(LV2_ATOM__Int);
    sequenceType = u.id(LV2_ATOM__Sequence);
    midiType = u.id(LV2_MIDI__MidiEvent);
    // The options hold pointers to maxBlock and optionBlock, not their values, and the features
    // point to other members in turn. The instance therefore has to stay at one address, and the
    // array ends with a zeroed entry.
    options[0] = {LV2_OPTIONS_INSTANCE, 0, u.id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, u.id(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
                  &optionBlock};
    options[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    mapFeature = {LV2_URID__map, &u.map};
    unmapFeature = {LV2_URID__unmap, &u.unmap};
    optionsFeature = {LV2_OPTIONS__options, options};
    features[0] = &mapFeature;
    features[1] = &unmapFeature;
    features[2] = &optionsFeature;
    features[3] = nullptr;
    if (!world.plugin) return false;
    instance = lilv_plugin_instantiate(world.plugin, rate, features);
    if (!instance) return false;

    const uint32_t ports = lilv_plugin_get_num_ports(world.plugin);
    // Sized once, before any port is connected: the plug-in keeps pointers into this vector, so a
    // later resize would leave them dangling.
    controls.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(world.plugin, nullptr, nullptr, defaults.data());
    left.assign(size_t(blockLength), 0.0f);
    right.assign(size_t(blockLength), 0.0f);
    for (uint32_t p = 0; p < ports; ++p) {
        if (p < uint32_t(kParams)) {
            // lilv reports NaN for a port that has no default; such a port starts at 0.
            controls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
            lilv_instance_connect_port(instance, p, &controls[p]);
        }
    }
    lilv_instance_connect_port(instance, kFreeWheelPort, &freeWheeling);
    lilv_instance_connect_port(instance, kMidiInputPort, sequence);
    lilv_instance_connect_port(instance, kLeftOutputPort, left.data());
    lilv_instance_connect_port(instance, kRightOutputPort, right.data());
    lilv_instance_connect_port(instance, kNotifyOutputPort, notifyBuffer);
    lilv_instance_activate(instance);
    return true;
}

// Builds the sequence afresh in the member buffer. Events are written in the order given, so the
// caller passes them sorted by frame. Frames must not exceed the block length, since left and
// right hold no more.
void Lv2Instance::run(int32_t frames, const std::vector<MidiAt>& events) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
    seq->atom.type = sequenceType;
    // An empty sequence already counts its 8-byte body header. The next event thus goes at 8 (atom
    // header) + atom.size, the first one at offset 16.
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = 0;
    seq->body.pad = 0;
    for (const std::vector<uint8_t>& atom : pendingAtoms) {
        // An event is an 8-byte time stamp and the atom, padded to a multiple of 8: a 20-byte atom
        // takes 8 + 24 = 32 bytes.
        const uint32_t needed = uint32_t(sizeof(LV2_Atom_Event) - sizeof(LV2_Atom)) + ((uint32_t(atom.size()) + 7u) & ~7u);
        // An atom shorter than its header or too big for the space left is dropped, and later ones
        // are still tried. The MIDI loop below instead stops at the first event that does not fit.
        if (atom.size() < sizeof(LV2_Atom) || sizeof(LV2_Atom) + seq->atom.size + needed > sizeof sequence) continue;
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(sequence + sizeof(LV2_Atom) + seq->atom.size);
        ev->time.frames = 0;
        std::memcpy(&ev->body, atom.data(), atom.size());
        seq->atom.size += needed;
    }
    pendingAtoms.clear();
    for (const MidiAt& e : events) {
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, on any channel:
        // 0xC5 & 0xF0 is 0xC0. Other messages go out as three bytes.
        const uint32_t length = (e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0 ? 2 : 3;
        // 16 bytes of time stamp and atom header plus the message padded to 8, so 24 for either
        // length. For a two-byte message, bytes[2] below falls into the padding.
        const uint32_t needed = uint32_t(sizeof(LV2_Atom_Event)) + ((length + 7u) & ~7u);
        if (sizeof(LV2_Atom) + seq->atom.size + needed > sizeof sequence) break;
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(sequence + sizeof(LV2_Atom) + seq->atom.size);
        ev->time.frames = e.frame;
        ev->body.type = midiType;
        ev->body.size = length;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(ev + 1);
        bytes[0] = e.status;
        bytes[1] = e.data1;
        bytes[2] = e.data2;
        seq->atom.size += needed;
    }
    runOn(sequence, notifyBuffer, notifyRoom, frames);
}

void Lv2Instance::runOn(const void* input, void* notify, uint32_t room, int32_t frames) {
    auto* out = static_cast<LV2_Atom_Sequence*>(notify);
    out->atom.type = 0;
    // On the way in, atom.size tells the plug-in how much it may write after the header; on the
    // way out it is the size written. It must be set again before each run, and the caller's
    // buffer needs room + 8 bytes.
    out->atom.size = room;
    lilv_instance_connect_port(instance, kMidiInputPort, const_cast<void*>(input));
    lilv_instance_connect_port(instance, kNotifyOutputPort, notify);
    lilv_instance_run(instance, uint32_t(frames));
    // The caller's buffers may be gone after this call, so the ports must not keep pointing at
    // them.
    lilv_instance_connect_port(instance, kMidiInputPort, sequence);
    lilv_instance_connect_port(instance, kNotifyOutputPort, notifyBuffer);
    notifications.clear();
    if (out->atom.size < sizeof(LV2_Atom_Sequence_Body)) return;
    LV2_ATOM_SEQUENCE_FOREACH(out, ev) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&ev->body);
        // Copies header and body, since the next run overwrites the buffer.
        notifications.emplace_back(bytes, bytes + lv2_atom_total_size(&ev->body));
    }
}

std::vector<std::vector<uint8_t>> Lv2Instance::notifiedRecords() const { return notifiedValues(KOR_LV2_PATCH_URI); }

std::vector<std::vector<uint8_t>> Lv2Instance::notifiedValues(const char* key) const {
    UridMap& u = world.urids;
    std::vector<std::vector<uint8_t>> records;
    for (const std::vector<uint8_t>& atom : notifications) {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom.data());
        if (object->atom.type != u.id(LV2_ATOM__Object) || object->body.otype != u.id(LV2_PATCH__Set)) continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // Keys the object lacks leave their pointer null; the closing 0 ends the argument list.
        lv2_atom_object_get(object, u.id(LV2_PATCH__property), &property, u.id(LV2_PATCH__value), &value, 0);
        if (!property || !value || reinterpret_cast<const LV2_Atom_URID*>(property)->body != u.id(key))
            continue;
        // The value's body starts right after its atom header, so the records hold the bare bytes.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value + 1);
        records.emplace_back(bytes, bytes + value->size);
    }
    return records;
}

namespace {

void setPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type) {
    auto* self = static_cast<Lv2Instance*>(userData);
    const uint32_t index = self->portIndex(symbol);
    // An unknown symbol comes back from portIndex() as UINT32_MAX and is caught by the bounds
    // check.
    if (index >= self->controls.size() || size != sizeof(float)) return;
    if (type == self->world.urids.id(LV2_ATOM__Float)) self->controls[index] = *static_cast<const float*>(value);
}

const void* getPortValue(const char* symbol, void* userData, uint32_t* size, uint32_t* type) {
    auto* self = static_cast<Lv2Instance*>(userData);
    const uint32_t index = self->portIndex(symbol);
    // Tighter than in setPortValue(): audio and atom ports have a slot in controls but no value to
    // save. Null makes lilv leave the port out of the state.
    if (index >= uint32_t(kParams)) {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = self->world.urids.id(LV2_ATOM__Float);
    return &self->controls[index];
}

}  // namespace

uint32_t Lv2Instance::portIndex(const char* symbol) const {
    LilvNode* node = lilv_new_string(world.world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(world.plugin, node);
    lilv_node_free(node);
    return port ? lilv_port_get_index(world.plugin, port) : UINT32_MAX;
}

void Lv2Instance::restore(const LilvState* state, bool setPorts) {
    // Without a setter lilv restores the plug-in's own state and leaves controls as they are.
    lilv_state_restore(state, instance, setPorts ? setPortValue : nullptr, this, 0, features);
}

LilvState* Lv2Instance::save() {
    return lilv_state_new_from_instance(world.plugin, instance, &world.urids.map, nullptr, nullptr, nullptr,
                                        nullptr, getPortValue, this, 0, features);
}

namespace {

// Rounds to the nearest frame, halves upwards: 1.00001 s at 48000 is 48000.48, so frame 48000.
int64_t frameAt(double seconds, float rate) { return int64_t(std::floor(seconds * double(rate) + 0.5)); }

}  // namespace

// The rate should be the one given to create(), and block must be above 0 and no more than its
// block length; neither is checked here.
std::vector<float> renderSongLv2(Lv2Instance& instance, const MidiSong& song, float rate, int32_t block,
                                 double tailSeconds) {
    std::vector<MidiAt> schedule;
    for (const SongEvent& e : song.events) schedule.push_back({frameAt(e.seconds, rate), e.status, e.data1, e.data2});
    const auto isProgram = [](const MidiAt& e) { return (e.status & 0xF0) == 0xC0; };
    std::stable_sort(schedule.begin(), schedule.end(), [&](const MidiAt& a, const MidiAt& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        // At equal frames the program change comes first, so a note there sounds with the new
        // preset. It also means a cut at a program change always lies after pos, and no run is
        // empty.
        return isProgram(a) && !isProgram(b);
    });
    int64_t songFrames = frameAt(song.lengthSeconds, rate);
    // Stretches the song to include its last event: one at frame 1000 of a 1000-frame song makes
    // it 1001, so it plays even with no tail.
    if (!schedule.empty() && schedule.back().frame >= songFrames) songFrames = schedule.back().frame + 1;
    const int64_t total = songFrames + frameAt(tailSeconds, rate);

    std::vector<float> out;
    out.reserve(size_t(total) * 2);
    std::vector<MidiAt> blockEvents;
    size_t next = 0;
    int64_t pos = 0;
    while (pos < total) {
        while (next < schedule.size() && isProgram(schedule[next]) && schedule[next].frame <= pos) {
            if (LilvState* preset = instance.world.programPreset(schedule[next].data1)) {
                instance.restore(preset);
                lilv_state_free(preset);
            }
            ++next;
        }
        int64_t end = std::min(pos + block, total);
        blockEvents.clear();
        for (size_t i = next; i < schedule.size() && schedule[i].frame < end; ++i) {
            if (isProgram(schedule[i])) {
                // The block ends early so that the preset takes effect at its exact frame. With
                // blocks of 256 and a program change at 100, the runs cover 0 to 100, then 100 to
                // 356.
                end = schedule[i].frame;
                break;
            }
            MidiAt e = schedule[i];
            // From song time to block time: frame 300 in a block starting at 256 becomes 44.
            e.frame -= pos;
            blockEvents.push_back(e);
            next = i + 1;
        }
        const int32_t frames = int32_t(end - pos);
        instance.run(frames, blockEvents);
        for (int32_t i = 0; i < frames; ++i) {
            out.push_back(instance.left[size_t(i)]);
            out.push_back(instance.right[size_t(i)]);
        }
        pos = end;
    }
    return out;
}

namespace {

struct StoredPatch {
    LV2_URID key;
    std::vector<uint8_t> bytes;
};

LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t,
                               uint32_t) {
    auto* stored = static_cast<StoredPatch*>(handle);
    if (key == stored->key)
        stored->bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    // Other keys are reported as stored too, so the plug-in does not take them for a failed save.
    return LV2_STATE_SUCCESS;
}

}  // namespace

std::vector<uint8_t> Lv2Instance::savedPatch() {
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    StoredPatch stored{world.urids.id(KOR_LV2_PATCH_URI), {}};
    // Calls the plug-in's state interface directly, without lilv, to get the raw bytes. The result
    // is empty when there is no such interface or nothing is saved under the key.
    if (state) state->save(lilv_instance_get_handle(instance), storeProperty, &stored, 0, features);
    return stored.bytes;
}

void Lv2Instance::queuePatchSet(const char* key, const char* valueType, const void* value, uint32_t size) {
    UridMap& u = world.urids;
    // The extra 256 bytes hold the object's headers, keys and padding around the value; the forge
    // fails once its buffer is full.
    std::vector<uint8_t> buffer(size + 256, 0);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &u.map);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &frame, 0, u.id(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, u.id(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, u.id(key));
    lv2_atom_forge_key(&forge, u.id(LV2_PATCH__value));
    lv2_atom_forge_atom(&forge, size, u.id(valueType));
    lv2_atom_forge_write(&forge, value, size);
    lv2_atom_forge_pad(&forge, size);
    lv2_atom_forge_pop(&forge, &frame);
    const auto* atom = reinterpret_cast<const LV2_Atom*>(lv2_atom_forge_deref(&forge, ref));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(atom);
    // Queues a copy, as buffer ends with this function. The atom reaches the plug-in at the next
    // run(), which empties the queue.
    pendingAtoms.emplace_back(bytes, bytes + lv2_atom_total_size(atom));
}
