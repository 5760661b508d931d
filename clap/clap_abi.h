/*
 * Declares the records through which a host and a plug-in call each other across a library
 * boundary. The entry hands out factories by string id, a factory creates a plug-in for a given
 * host, and either side then asks the other for extension tables through get_extension. During
 * processing, one record per block carries the audio buffers and the event lists. The order, type
 * and width of the fields are the contract with separately built binaries, so none may be moved,
 * resized or removed. Apart from the version check there is no logic here.
 */
#pragma once
// The part of the CLAP 1.2 binary interface this instrument and its test
// host use, declared here from the standard's documented layout: the entry
// and factories, the plug-in and host records, the process record and its
// events, and the extensions below. Plain C layout throughout, identical on
// Linux and Windows x86_64.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// C linkage keeps the symbol's name unmangled, so a host can look it up by name in the loaded
// library.
#define CLAP_ENTRY_EXPORT extern "C" __declspec(dllexport)
#else
// Keeps the symbol visible even when the library is built with hidden visibility as its default.
#define CLAP_ENTRY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

using clap_id = uint32_t;
// Marks the absence of an id, so no port or parameter may use this value as its own.
constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
// The size of character arrays embedded in the info records, terminator included: a name has room
// for 255 bytes. Another value would shift the fields that follow such an array.
constexpr uint32_t CLAP_NAME_SIZE = 256;
constexpr uint32_t CLAP_PATH_SIZE = 1024;

// Stands first in the host, descriptor and entry records, so a reader can check it before relying
// on the rest of the layout.
struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
constexpr clap_version CLAP_VERSION_1_2 = {1, 2, 0};
// A host or plug-in of any 1.x release speaks this interface.
inline bool clapVersionIsCompatible(clap_version v) { return v.major >= 1; }

// The host's side of the connection, given to create_plugin. Its functions take the record itself
// as first argument, which is how the host finds its own host_data again. The request_ functions
// only ask: the host acts on them later, and request_callback is answered by the plug-in's
// on_main_thread.
struct clap_host {
    clap_version version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version_text;
    // Returns an untyped table, or null for an unsupported extension. The id string alone decides
    // which struct the caller may cast it to.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    void (*request_callback)(const clap_host* host);
};

// Static facts that a host can read from the factory without creating an instance. The id is the
// string later given to create_plugin.
struct clap_plugin_descriptor {
    clap_version version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version_text;
    const char* description;
    const char* const* features;   // null-terminated
};

// ---- events

constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Comes first in each event struct, so a pointer to it can be cast to the full event once space_id
// and type have been checked. Type numbers have meaning only within their space. The size lets a
// reader copy or skip an event it doesn't know.
struct clap_event_header {
    uint32_t size;       // of the whole event, header included
    uint32_t time;       // frame within the block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};
enum : uint32_t { CLAP_EVENT_IS_LIVE = 1u << 0, CLAP_EVENT_DONT_RECORD = 1u << 1 };

// The numbers cross the binary boundary, so they are fixed; a type may be left unhandled but not
// renumbered.
enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Note, port, channel and key fields of -1 are wildcards.
struct clap_event_note {
    // Alignment adds padding before the double: the header takes 16 bytes, the four fields after
    // it end at 26, velocity starts at 32 and the whole event is 40 bytes.
    clap_event_header header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;   // 0..1
};

struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // The pointer the plug-in published in clap_param_info, returned to spare it a lookup. It can
    // be null, in which case param_id has to be used.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;   // in the parameter's own units, added to its value
};

// Has no value of its own. The type in the header tells begin from end, and the value events
// between the two belong to one movement of a control.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// Carries a short message as raw MIDI bytes, status first: 0x90, 60, 100 is a note-on for key 60
// on the first channel.
struct clap_event_midi {
    clap_event_header header;
    uint16_t port_index;
    uint8_t data[3];
};

// A system-exclusive message; the buffer lives until the process call returns.
struct clap_event_midi_sysex {
    // The header's size covers this struct but not the bytes `buffer` points to, so copying the
    // event for later use means copying those bytes as well.
    clap_event_header header;
    uint16_t port_index;
    const uint8_t* buffer;
    uint32_t size;
};

// Events come in order of their time, so a plug-in can render up to an event's frame, apply it and
// go on. Valid indexes run from 0 to size() - 1.
struct clap_input_events {
    void* ctx;
    uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // The host copies the event, so it may live on the caller's stack. False means it was not
    // taken. Events are to be pushed in order of time.
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---- processing

struct clap_audio_buffer {
    // Samples are addressed as data32[channel][frame]; data64 is the double-precision alternative,
    // and the one not in use may be null.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // One bit per channel, so the value 2 says channel 1 holds a single value for the whole block.
    // It is a hint only: the samples must still be written.
    uint64_t constant_mask;
};

// Only declared, so the code can pass the pointer or test it for null but can't read the
// transport's fields.
struct clap_event_transport;

struct clap_process {
    // A running count of frames for the host's steady clock, or -1 when it has none.
    int64_t steady_time;
    // The length of this block, within the limits given to activate. Event times are offsets below
    // it.
    uint32_t frames_count;
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

using clap_process_status = int32_t;
// Zero is the error here, not success, so a status must not be tested like a return code.
enum : clap_process_status {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// The calls follow a fixed nesting: init, activate, start_processing, any number of process calls,
// then stop_processing, deactivate and destroy. Processing runs on the audio thread and the rest
// of that sequence on the main thread. The function pointers take the record itself, from which
// plugin_data leads back to the instance.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data;
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    // The place to allocate for max_frames, since process must not wait for memory. A new sample
    // rate needs a deactivate and another activate.
    bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

// ---- entry and factories

struct clap_plugin_entry {
    clap_version version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";
struct clap_plugin_factory {
    uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
    // Returns null for an unknown id. The new plug-in still needs its init call, and the host
    // pointer stays valid until the plug-in is destroyed.
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// ---- extensions

constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
constexpr const char CLAP_PORT_STEREO[] = "stereo";
enum : uint32_t { CLAP_AUDIO_PORT_IS_MAIN = 1u << 0 };
// Filled in by the plug-in in memory the caller owns, so the names are arrays here rather than
// pointers.
struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of the opposite port that may share this one's buffer, or CLAP_INVALID_ID when
    // processing in place is not offered.
    clap_id in_place_pair;
};
// Inputs and outputs are numbered separately, each from 0 to count - 1. An instrument without
// audio input answers 0 for is_input.
struct clap_plugin_audio_ports {
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

constexpr const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
enum : uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1u << 0,
    CLAP_NOTE_DIALECT_MIDI = 1u << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};
// supported_dialects is a set of bits and preferred_dialect one bit out of it: accepting CLAP and
// MIDI notes gives 1 | 2 = 3, with 1 or 2 preferred.
struct clap_note_port_info {
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};
struct clap_plugin_note_ports {
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};

constexpr const char CLAP_EXT_PARAMS[] = "clap.params";
// The bits are not consecutive. A stepped, automatable list of choices is 1 + 32 + 65536 = 65569.
enum : uint32_t {
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};
// Hosts store automation under the id and not the index, so an id must keep its meaning from one
// release to the next, while the order may change.
struct clap_param_info {
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};
struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get_info)(const clap_plugin* plugin, uint32_t index, clap_param_info* info);
    bool (*get_value)(const clap_plugin* plugin, clap_id id, double* value);
    // The capacity is in bytes and includes the terminator, so longer text has to be cut to fit.
    bool (*value_to_text)(const clap_plugin* plugin, clap_id id, double value, char* text, uint32_t capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id id, const char* text, double* value);
    // Carries parameter changes when process isn't being called, for instance while the plug-in is
    // inactive. It must not run at the same time as process.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};
enum : uint32_t { CLAP_PARAM_RESCAN_VALUES = 1u << 0, CLAP_PARAM_RESCAN_TEXT = 1u << 1 };
struct clap_host_params {
    void (*rescan)(const clap_host* host, uint32_t flags);
    void (*clear)(const clap_host* host, clap_id id, uint32_t flags);
    void (*request_flush)(const clap_host* host);
};

constexpr const char CLAP_EXT_STATE[] = "clap.state";
// read and write return the bytes moved, 0 at the end, -1 on an error; either
// may move fewer than asked.
struct clap_istream {
    void* ctx;
    // The reader has to loop: a 436-byte state may arrive as 256 bytes and then 180, and a 0
    // before the last byte means it was cut short.
    int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};
struct clap_ostream {
    void* ctx;
    // The writer advances by the count returned and asks again for the rest; treating a short
    // write as complete would lose the end of the state.
    int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};
struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};
// Tells the host that the saved project no longer matches the plug-in, for changes the host did
// not make itself.
struct clap_host_state {
    void (*mark_dirty)(const clap_host* host);
};

constexpr const char CLAP_EXT_LATENCY[] = "clap.latency";
struct clap_plugin_latency {
    uint32_t (*get)(const clap_plugin* plugin);
};

constexpr const char CLAP_EXT_TAIL[] = "clap.tail";
struct clap_plugin_tail {
    uint32_t (*get)(const clap_plugin* plugin);
};

constexpr const char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";
enum : uint64_t { CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1u << 0 };
// voice_count is the polyphony in use and voice_capacity its upper limit, so the count lies
// between 1 and the capacity.
struct clap_voice_info {
    uint32_t voice_count;
    uint32_t voice_capacity;
    uint64_t flags;
};
struct clap_plugin_voice_info {
    bool (*get)(const clap_plugin* plugin, clap_voice_info* info);
};

constexpr const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";
// Lets a plug-in or a test host check that a call arrives on the thread its contract names.
struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host* host);
    bool (*is_audio_thread)(const clap_host* host);
};

constexpr const char CLAP_EXT_RENDER[] = "clap.render";
enum : int32_t { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };
struct clap_plugin_render {
    // True tells the host that the plug-in can't run faster or slower than real time, which rules
    // out offline rendering.
    bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
    bool (*set)(const clap_plugin* plugin, int32_t mode);
};

constexpr const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
// The draft id names the same table, so a plug-in that answers to both strings also serves hosts
// that know only the older one.
constexpr const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";
enum : uint32_t { CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1 };
// The kind decides how location is read: a path for a file, null for a preset inside the plug-in,
// where load_key alone picks it out.
struct clap_plugin_preset_load {
    bool (*from_location)(const clap_plugin* plugin, uint32_t location_kind, const char* location,
                          const char* load_key);
};
struct clap_host_preset_load {
    void (*on_error)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key,
                     int32_t os_error, const char* message);
    void (*loaded)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key);
};

}  // extern "C"

// ---- the preset-discovery factory

extern "C" {

constexpr const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
constexpr const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";
enum : uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1u << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1u << 1,
};

struct clap_universal_plugin_id {
    const char* abi;   // "clap" for a CLAP plug-in's id
    const char* id;
};

// The host's collector for one get_metadata call. begin_preset opens an entry, and the calls after
// it describe that entry until the next begin_preset. When it returns false, the provider should
// stop.
struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;
    void (*on_error)(const clap_preset_discovery_metadata_receiver* r, int32_t os_error, const char* message);
    bool (*begin_preset)(const clap_preset_discovery_metadata_receiver* r, const char* name, const char* load_key);
    void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver* r, const clap_universal_plugin_id* id);
    void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver* r, const char* soundpack_id);
    void (*set_flags)(const clap_preset_discovery_metadata_receiver* r, uint32_t flags);
    void (*add_creator)(const clap_preset_discovery_metadata_receiver* r, const char* creator);
    void (*set_description)(const clap_preset_discovery_metadata_receiver* r, const char* description);
    void (*set_timestamps)(const clap_preset_discovery_metadata_receiver* r, uint64_t created, uint64_t modified);
    void (*add_feature)(const clap_preset_discovery_metadata_receiver* r, const char* feature);
    void (*add_extra_info)(const clap_preset_discovery_metadata_receiver* r, const char* key, const char* value);
};

struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;
    const char* file_extension;
};

struct clap_preset_discovery_location {
    uint32_t flags;
    const char* name;
    uint32_t kind;          // CLAP_PRESET_DISCOVERY_LOCATION_...
    const char* location;   // null for presets inside the plug-in
};

struct clap_preset_discovery_soundpack;

struct clap_preset_discovery_provider_descriptor {
    clap_version version;
    const char* id;
    const char* name;
    const char* vendor;
};

// Created for one indexer. init must come first, and there the provider declares its file types
// and locations; get_metadata is then called for what was found at them.
struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor* desc;
    void* provider_data;
    bool (*init)(const clap_preset_discovery_provider* provider);
    void (*destroy)(const clap_preset_discovery_provider* provider);
    bool (*get_metadata)(const clap_preset_discovery_provider* provider, uint32_t location_kind,
                         const char* location, const clap_preset_discovery_metadata_receiver* receiver);
    const void* (*get_extension)(const clap_preset_discovery_provider* provider, const char* id);
};

// The host's half of preset discovery. The declare_ functions are meant to be called from the
// provider's init.
struct clap_preset_discovery_indexer {
    clap_version version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version_text;
    void* indexer_data;
    bool (*declare_filetype)(const clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_filetype* filetype);
    bool (*declare_location)(const clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_location* location);
    bool (*declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_soundpack* soundpack);
    const void* (*get_extension)(const clap_preset_discovery_indexer* indexer, const char* id);
};

struct clap_preset_discovery_factory {
    uint32_t (*count)(const clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor* (*get_descriptor)(const clap_preset_discovery_factory* factory,
                                                                       uint32_t index);
    const clap_preset_discovery_provider* (*create)(const clap_preset_discovery_factory* factory,
                                                    const clap_preset_discovery_indexer* indexer,
                                                    const char* provider_id);
};

}  // extern "C"

// ---- the editor and the host's event loop

extern "C" {

constexpr const char CLAP_EXT_GUI[] = "clap.gui";
constexpr const char CLAP_WINDOW_API_X11[] = "x11";
constexpr const char CLAP_WINDOW_API_WIN32[] = "win32";

// The api string tells which union member is valid; reading another would misinterpret the handle.
struct clap_window {
    const char* api;
    union {
        void* cocoa;
        // unsigned long has 4 bytes on 64-bit Windows and 8 on 64-bit Linux, but the pointers
        // beside it keep the union at 8 bytes on both.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// The ratio counts only when preserve_aspect_ratio is set: 16 and 9 turn a width of 1280 into a
// height of 720.
struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// create comes before the calls that size, embed or show the window, and destroy ends them. For an
// embedded editor the host then sets the scale, agrees the size, calls set_parent and finally
// show.
struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    // Width and height go in as the host's wish and come back as the nearest size the editor can
    // take; nothing is resized until set_size.
    bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);
    // True means the request was accepted, not that the window already has the new size.
    bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    void (*closed)(const clap_host* host, bool was_destroyed);
};

constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
struct clap_plugin_timer_support {
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};
// The host writes the new timer's id through the pointer, and on_timer receives that id, so a
// plug-in with several timers can tell them apart.
struct clap_host_timer_support {
    bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

constexpr const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
// The flags combine: 1 | 4 = 5 watches for reading and errors. on_fd receives the same bits to say
// what happened.
enum : uint32_t { CLAP_POSIX_FD_READ = 1u << 0, CLAP_POSIX_FD_WRITE = 1u << 1, CLAP_POSIX_FD_ERROR = 1u << 2 };
struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin* plugin, int fd, uint32_t flags);
};
// A descriptor should be unregistered before it is closed, because the system may give its number
// to another file that the host would then watch.
struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host* host, int fd, uint32_t flags);
    bool (*modify_fd)(const clap_host* host, int fd, uint32_t flags);
    bool (*unregister_fd)(const clap_host* host, int fd);
};

}  // extern "C"
