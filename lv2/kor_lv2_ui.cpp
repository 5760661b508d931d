// The editor as an LV2 UI. The UI has a core of its own that it shows, fed
// with the plug-in's port values through port_event; what the editor changes
// in it reaches the plug-in as port writes in the musician's units, through
// the core's host link as the VST shell gets them. The sound as a whole (the
// name, the form's own components, the volumes a form brought) comes from
// the plug-in's notification output as its record, which the UI asks for
// when it opens. The editor code is the VST module's, unchanged: it only
// ever sees a core. MIDI learning lives in the plug-in: the menu arms and
// forgets in the UI's core, the UI sends what changed there, and the map the
// plug-in tells replaces the UI's; a value a learned controller gave comes
// back too and is written to the host's port as the UI's own edit, since
// the host owns the port (learn_messages.h).
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "audio_requests.h"
#include "editor_commands.h"
#include "editor_lifecycle.h"
#include "editor_zoom.h"
#include "zoom.h"
#include "platform/platform_window.h"
#include "lv2_uris.h"
#include "bounded_atoms.h"
#include "learn_messages.h"
#include "port_units.h"

namespace {

struct KorLv2Ui {
    Handshake handshake;
    SynthCore core;
    float paramStorage[kParams];
    // The parameter values the plug-in is known to have: what the host last
    // told us or we last wrote. A value of the core that differs is written.
    float knownValues[kParams];
    // Port values (in the port's units) the host told us or we wrote that
    // no record from the plug-in has shown yet (bit i of portsAhead): a
    // record may have left the plug-in before the port reached it, and the
    // port's value is then the newer one.
    float portAhead[kParams];
    uint32_t portsAhead = 0;
    EditorSession session;
    EditorWindowHandle handle;
    PlatformWindow* window = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr;   // optional host features
    const LV2UI_Touch* touch = nullptr;
    std::string modulePath;
    // The record as the plug-in has it, to the UI's knowledge: what the
    // editor changes beyond the parameters (a loaded file, the name) is sent
    // whole.
    PatchRecord shown;
    LV2_URID eventTransfer = 0;
    LV2_URID patchKey = 0;
    LV2_URID programNameKey = 0;
    LV2_URID patchSet = 0;
    LV2_URID patchGet = 0;
    LV2_URID objectType = 0;
    LV2_URID uridType = 0;
    LV2_URID chunkType = 0;
    LV2_URID patchProperty = 0;
    LV2_URID patchValue = 0;
    LV2_URID learnKey = 0;
    LV2_URID forgetKey = 0;
    LV2_URID learnedKey = 0;
    LV2_URID learnedMoveKey = 0;
    // Learning as the plug-in has it, to the UI's knowledge; the UI's core
    // renders nothing, and its requests only tell the menu that learning is
    // offered.
    LearnedMapMessage learned;
    AudioRequests learnRequests;
    LV2_Atom_Forge forge;
    // See hostToolkitScale; while idlesUntilFull counts down, the window
    // waits at the host's size for the host's frame to grow to its own.
    int32_t toolkitScale = 1;
    int32_t idlesUntilFull = 0;
};

// How long the window waits for the frame before it takes its size anyway.
constexpr int32_t kFrameWaitIdles = 100;

// A host on GTK 3 or later (jalv's GTK front end, through suil) takes every
// size it is given, the window's as it embeds it and a resize request's, in
// its own units, which GDK_SCALE multiplies: a window of 1032 pixels got a
// frame of 2064 and filled a quarter of it. Sizes go to such a host divided
// by the scale. Other toolkits do not read GDK_SCALE.
int32_t hostToolkitScale() {
    const char* text = std::getenv("GDK_SCALE");
    if (!text) return 1;
    using MajorVersion = unsigned (*)();
    auto major = reinterpret_cast<MajorVersion>(dlsym(RTLD_DEFAULT, "gtk_get_major_version"));
    if (!major || major() < 3) return 1;
    const long scale = std::strtol(text, nullptr, 10);
    return scale > 1 && scale <= 8 ? static_cast<int32_t>(scale) : 1;
}

// The window takes its own size once the host's frame has grown to it.
void growToFrame(KorLv2Ui& ui) {
    const int32_t width = editorPixelWidth(ui.core), height = editorPixelHeight(ui.core);
    int32_t frameWidth = 0, frameHeight = 0;
    const bool framed = ui.window->parentSize(frameWidth, frameHeight) && frameWidth >= width && frameHeight >= height;
    if (!framed && --ui.idlesUntilFull > 0) return;
    ui.idlesUntilFull = 0;
    ui.window->resizeWindow(width, height);
    ui.window->invalidate();
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the core's setting is the one a port value names: a value that is
// not a whole setting comes back from the plug-in's setting within the
// float steps of the way there and back.
bool showsPortValue(const SynthCore& core, int32_t index, float value) {
    const float shown = portValueOf(core, index);
    return sameBits(shown, value) || std::fabs(shown - value) <= 1e-4f * (std::fabs(value) + 1.0f);
}

void notePortAhead(KorLv2Ui& ui, int32_t index, float value) {
    ui.portAhead[index] = value;
    ui.portsAhead |= 1u << index;
}

void writePort(KorLv2Ui& ui, int32_t index) {
    ui.knownValues[index] = ui.core.paramValues[index];
    const float value = portValueOf(ui.core, index);
    notePortAhead(ui, index, value);
    ui.write(ui.controller, uint32_t(index), sizeof value, 0, &value);
}

// Every parameter whose value the plug-in does not know yet, in port order:
// also those a change brought along (the volumes of a new form), so the
// host's ports keep naming the sound the plug-in plays.
void reportChanges(KorLv2Ui& ui) {
    for (int32_t i = 0; i < kParams; ++i)
        if (!sameBits(ui.core.paramValues[i], ui.knownValues[i])) writePort(ui, i);
}

PatchRecord capturedRecord(SynthCore& core) {
    if (!core.engine) return PatchRecord{};
    core.capturePatch();
    return core.sound;
}

// A patch:Set on the plug-in's MIDI input, which the host delivers in the
// next run.
void sendPatchSet(KorLv2Ui& ui, LV2_URID key, LV2_URID valueType, const void* value, uint32_t size) {
    alignas(8) uint8_t buffer[1024];
    LV2_Atom_Forge& forge = ui.forge;
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &frame, 0, ui.patchSet);
    lv2_atom_forge_key(&forge, ui.patchProperty);
    lv2_atom_forge_urid(&forge, key);
    lv2_atom_forge_key(&forge, ui.patchValue);
    lv2_atom_forge_atom(&forge, size, valueType);
    lv2_atom_forge_write(&forge, value, size);
    lv2_atom_forge_pad(&forge, size);
    lv2_atom_forge_pop(&forge, &frame);
    if (!ref) return;
    const LV2_Atom* message = lv2_atom_forge_deref(&forge, ref);
    ui.write(ui.controller, kMidiInputPort, lv2_atom_total_size(message), ui.eventTransfer, message);
}

// The UI's question for the plug-in's whole sound, answered on the
// notification output.
void askForSound(KorLv2Ui& ui) {
    alignas(8) uint8_t buffer[64];
    lv2_atom_forge_set_buffer(&ui.forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&ui.forge, &frame, 0, ui.patchGet);
    lv2_atom_forge_pop(&ui.forge, &frame);
    if (!ref) return;
    const LV2_Atom* message = lv2_atom_forge_deref(&ui.forge, ref);
    ui.write(ui.controller, kMidiInputPort, lv2_atom_total_size(message), ui.eventTransfer, message);
}

// What the editor changed that no port carries: a record it loaded (or a
// form it reloaded) goes over whole, a name typed into its field alone.
void sendWholeChanges(KorLv2Ui& ui) {
    const PatchRecord now = capturedRecord(ui.core);
    if (std::memcmp(now.programName, ui.shown.programName, kNameCapacity) != 0) {
        char name[kNameCapacity];
        std::memcpy(name, now.programName, kNameCapacity);
        name[kNameCapacity - 1] = 0;
        sendPatchSet(ui, ui.programNameKey, ui.forge.String, name, uint32_t(std::strlen(name) + 1));
    }
    ui.shown = now;
}

// The editor's requests to its host, in the UI's protocol.
bool resizeHostFrame(void* context, int32_t width, int32_t height) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    const int32_t scale = ui->toolkitScale;
    return ui->resize && ui->resize->ui_resize(ui->resize->handle, width / scale, height / scale) == 0;
}

// A gesture's writes lie between its touch and its release.
void beginEdit(void* context, int32_t index) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    reportChanges(*ui);
    if (ui->touch && index >= 0 && index < kParams) ui->touch->touch(ui->touch->handle, uint32_t(index), true);
}

void parameterEdited(void* context, int32_t index, float) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    if (index < 0 || index >= kParams) return;
    writePort(*ui, index);
    reportChanges(*ui);
}

// Keep, Load or a form reload: a sound that changed as a whole goes to the
// plug-in as a record (Keep changes the sound of neither).
void displayChanged(void* context) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    const PatchRecord now = capturedRecord(ui->core);
    if (std::memcmp(&now, &ui->shown, sizeof now) != 0) {
        sendPatchSet(*ui, ui->patchKey, ui->forge.Chunk, &now, sizeof now);
        ui->shown = now;
    }
    reportChanges(*ui);
}

void endEdit(void* context, int32_t index) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    reportChanges(*ui);
    if (ui->touch && index >= 0 && index < kParams) ui->touch->touch(ui->touch->handle, uint32_t(index), false);
}

// The sample rate among the host's options, or 0 when it gives none.
float hostSampleRate(const LV2_Options_Option* options, LV2_URID_Map* map) {
    if (!options || !map) return 0.0f;
    const LV2_URID key = map->map(map->handle, LV2_PARAMETERS__sampleRate);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key; ++o)
        if (o->key == key && o->type == floatType && o->size == sizeof(float) && o->value)
            return *static_cast<const float*>(o->value);
    return 0.0f;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        const char* uri = features[i]->URI;
        if (!std::strcmp(uri, LV2_URID__map)) map = static_cast<LV2_URID_Map*>(features[i]->data);
        if (!std::strcmp(uri, LV2_OPTIONS__options)) options = static_cast<const LV2_Options_Option*>(features[i]->data);
        if (!std::strcmp(uri, LV2_UI__parent)) parent = features[i]->data;
        if (!std::strcmp(uri, LV2_UI__resize)) resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        if (!std::strcmp(uri, LV2_UI__touch)) touch = static_cast<const LV2UI_Touch*>(features[i]->data);
    }
    // The editor is a child window: without a parent there is nowhere to put it.
    if (!parent || !map || !write || !bundlePath) return nullptr;

    KorLv2Ui* ui = new (std::nothrow) KorLv2Ui();
    if (!ui) return nullptr;
    ui->write = write;
    ui->controller = controller;
    ui->resize = resize;
    ui->touch = touch;
    lv2_atom_forge_init(&ui->forge, map);
    ui->eventTransfer = map->map(map->handle, LV2_ATOM__eventTransfer);
    ui->patchKey = map->map(map->handle, KOR_LV2_PATCH_URI);
    ui->programNameKey = map->map(map->handle, KOR_LV2_PROGRAM_NAME_URI);
    ui->patchSet = map->map(map->handle, LV2_PATCH__Set);
    ui->patchGet = map->map(map->handle, LV2_PATCH__Get);
    ui->objectType = map->map(map->handle, LV2_ATOM__Object);
    ui->uridType = map->map(map->handle, LV2_ATOM__URID);
    ui->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    ui->patchProperty = map->map(map->handle, LV2_PATCH__property);
    ui->patchValue = map->map(map->handle, LV2_PATCH__value);
    ui->learnKey = map->map(map->handle, KOR_LV2_LEARN_URI);
    ui->forgetKey = map->map(map->handle, KOR_LV2_FORGET_URI);
    ui->learnedKey = map->map(map->handle, KOR_LV2_LEARNED_URI);
    ui->learnedMoveKey = map->map(map->handle, KOR_LV2_LEARNED_MOVE_URI);
    std::memset(&ui->learned, LearnedControllers::none, sizeof ui->learned);
    ui->modulePath = bundlePath;
    if (!ui->modulePath.empty() && ui->modulePath.back() != kPathSeparator) ui->modulePath += kPathSeparator;
    ui->modulePath += kPluginBinary;   // the core reads preset/form.txt beside it

    SynthCore& core = ui->core;
    core.prepareForSetUp(ui->modulePath.c_str(), &ui->handshake);
    core.setUp();
    core.editorCommand = runEditorCommand;
    core.paramValues = ui->paramStorage;
    core.learnedRequests = &ui->learnRequests;
    // The wave the editor draws is the table the plug-in plays, whose
    // length follows the sample rate: the host's rate, when it tells it.
    const float rate = hostSampleRate(options, map);
    if (rate > 0.0f && SynthCore::acceptsSampleRate(rate)) core.switchSampleRate(rate);
    for (int32_t i = 0; i < kParams; ++i) {
        ui->paramStorage[i] = core.readParameter(i, core.scratchText);
        ui->knownValues[i] = ui->paramStorage[i];
    }

    ui->shown = capturedRecord(core);
    ui->session.core = &core;
    core.host.context = ui;
    core.host.resize = resizeHostFrame;
    core.host.beginEdit = beginEdit;
    core.host.endEdit = endEdit;
    core.host.parameterEdited = parameterEdited;
    core.host.displayChanged = displayChanged;
    core.editorScale = zoomScale(openingZoom(core, displayZoomPercent(parent, 0)));
    const int32_t width = editorPixelWidth(core);
    const int32_t height = editorPixelHeight(core);
    // Embedded at the host's size for it; see growToFrame.
    ui->toolkitScale = hostToolkitScale();
    ui->idlesUntilFull = ui->toolkitScale > 1 ? kFrameWaitIdles : 0;
    ui->window = createPlatformWindow(ui->session, ui->handle, parent, 0, width / ui->toolkitScale,
                                      height / ui->toolkitScale);
    if (!ui->window || !ui->window->exists()) {
        delete ui->window;
        core.tearDown();
        delete ui;
        return nullptr;
    }
    ui->handle.platformWindow = ui->window;
    beginEditorSession(ui->session, ui->handle, ui->window);
    ui->window->invalidate();
    if (widget) *widget = reinterpret_cast<LV2UI_Widget>(ui->window->nativeHandle());
    resizeHostFrame(ui, width, height);
    askForSound(*ui);
    return ui;
}

void cleanup(LV2UI_Handle handle) {
    KorLv2Ui* ui = static_cast<KorLv2Ui*>(handle);
    if (ui->window) {
        endEditorSession(ui->session, ui->handle);
        ui->handle.platformWindow = nullptr;
        delete ui->window;
    }
    ui->core.tearDown();
    ui->core.paramValues = nullptr;
    delete ui;
}

// The plug-in's sound as a whole, from a patch:Set of its record on the
// notification output (`size` bytes of atom, every part checked to lie
// within them): the core shown takes it, as the VST editor's core takes a
// host's chunk, and the whole editor is redrawn.
void takeRecord(KorLv2Ui& ui, const LV2_Atom* value) {
    if (value->type != ui.chunkType || value->size != sizeof(PatchRecord)) return;
    if (std::memcmp(value + 1, &ui.shown, sizeof(PatchRecord)) == 0) return;
    SynthCore& core = ui.core;
    PatchRecord record;
    std::memcpy(&record, value + 1, sizeof record);
    const SoundChange change = core.changeSound(reinterpret_cast<const uint8_t*>(&record), kRecordSize,
                                                ChangeBy::host);
    if (!change.used) return;
    // A record loads as form 0 holding its components. The plug-in plays
    // another form when a host's port chose it: the UI takes that form (its
    // components are the form file's, as the plug-in's are) and then the
    // record's volumes, which a host may have changed since.
    if (record.form != 0) {
        for (int32_t i : {int32_t(paramForm), int32_t(paramVolumeA), int32_t(paramVolumeB), int32_t(paramVolumeC),
                          int32_t(paramVolumeD)}) {
            const float units = parameterTable[i].law().unitsOf(parameterSetting(record, i));
            core.changeParameter(i, normalisedFromPort(i, units), ChangeBy::host);
        }
    }
    // A port the record shows as it was set has reached the plug-in; one it
    // shows otherwise is on its way there and is shown as set (in port
    // order: a form before the volumes set after it).
    for (int32_t i = 0; i < kParams; ++i) {
        if (!(ui.portsAhead & (1u << i))) continue;
        if (showsPortValue(core, i, ui.portAhead[i]))
            ui.portsAhead &= ~(1u << i);
        else
            core.changeParameter(i, normalisedFromPort(i, ui.portAhead[i]), ChangeBy::host);
    }
    // The values read back from it are the plug-in's already.
    for (int32_t i = 0; i < kParams; ++i) ui.knownValues[i] = core.paramValues[i];
    ui.shown = capturedRecord(core);
    ui.window->invalidate();
}

// A port's value from the host or from a learned controller: the core shown
// takes the same setting, and the controls of that parameter are redrawn.
void takePortValue(KorLv2Ui& ui, int32_t index, float value) {
    SynthCore& core = ui.core;
    // The host's echo of our own write names the setting the core has.
    if (sameBits(portValueOf(core, index), value)) return;
    notePortAhead(ui, index, value);
    core.changeParameter(index, normalisedFromPort(index, value), ChangeBy::host);
    // What follows from the host's own change (the volumes a form brings)
    // is the plug-in's already.
    for (int32_t i = 0; i < kParams; ++i) ui.knownValues[i] = core.paramValues[i];
    ui.shown = capturedRecord(core);
    ui.window->invalidate();
}

// The plug-in's learned map: the menu shows it from now on.
void takeLearnedMap(KorLv2Ui& ui, const LV2_Atom* value) {
    if (value->type != ui.chunkType || value->size != sizeof(LearnedMapMessage)) return;
    const auto* message = reinterpret_cast<const LearnedMapMessage*>(value + 1);
    LearnedControllers map;
    std::memcpy(map.parameterOf, message->parameterOf, sizeof map.parameterOf);
    ControllerLearning& learning = ui.core.learning;
    ui.core.restoreLearned(map);
    learning.armed.store(ControllerLearning::learnableParameter(message->armed) ? message->armed
                                                                               : ControllerLearning::none);
    for (int32_t c = 0; c < 128; ++c) ui.learned.parameterOf[c] = learning.parameterOf[c].load();
    ui.learned.armed = learning.armed.load();
}

// A learned controller's value in the plug-in: shown, and written to the
// host's port as the UI's edit, so the host's port, its automation and the
// session follow the sound. The plug-in knows the write when it comes back.
void takeLearnedMove(KorLv2Ui& ui, const LV2_Atom* value) {
    if (value->type != ui.chunkType || value->size != sizeof(LearnedMoveMessage)) return;
    LearnedMoveMessage move;
    std::memcpy(&move, value + 1, sizeof move);
    if (!ControllerLearning::learnableParameter(move.parameter) || !std::isfinite(move.portValue)) return;
    takePortValue(ui, move.parameter, move.portValue);
    ui.knownValues[move.parameter] = ui.core.paramValues[move.parameter];
    notePortAhead(ui, move.parameter, move.portValue);
    ui.write(ui.controller, uint32_t(move.parameter), sizeof move.portValue, 0, &move.portValue);
}

// A patch:Set on the notification output (`size` bytes of atom, every part
// checked to lie within them): the sound, the learned map or a learned value.
void takeNotification(KorLv2Ui& ui, uint32_t size, const void* buffer) {
    const auto* atom = static_cast<const LV2_Atom*>(buffer);
    if (size < sizeof(LV2_Atom) || atom->size > size - sizeof(LV2_Atom)) return;
    if (atom->type != ui.objectType || atom->size < sizeof(LV2_Atom_Object_Body)) return;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != ui.patchSet) return;
    const LV2_URID key = uridIn(wholePropertyValue(object, ui.patchProperty), ui.uridType);
    const LV2_Atom* value = wholePropertyValue(object, ui.patchValue);
    if (!key || !value) return;
    if (key == ui.patchKey) takeRecord(ui, value);
    if (key == ui.learnedKey) takeLearnedMap(ui, value);
    if (key == ui.learnedMoveKey) takeLearnedMove(ui, value);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    KorLv2Ui& ui = *static_cast<KorLv2Ui*>(handle);
    if (port == kNotifyOutputPort && format == ui.eventTransfer && buffer) {
        takeNotification(ui, size, buffer);
        return;
    }
    if (format != 0 || size != sizeof(float) || !buffer || port >= uint32_t(kParams)) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    takePortValue(ui, int32_t(port), value);
}

// What the menu changed in the UI's learning since the plug-in's map: a
// parameter armed, or one that lost its controller or stopped waiting.
void sendLearning(KorLv2Ui& ui) {
    const ControllerLearning& learning = ui.core.learning;
    const uint8_t armed = learning.armed.load();
    const auto send = [&](LV2_URID key, int32_t parameter) {
        sendPatchSet(ui, key, ui.forge.Int, &parameter, sizeof parameter);
    };
    if (armed != ui.learned.armed && armed != ControllerLearning::none) send(ui.learnKey, armed);
    if (ui.learned.armed != ControllerLearning::none && armed == ControllerLearning::none)
        send(ui.forgetKey, ui.learned.armed);
    for (int32_t c = 0; c < 128; ++c) {
        const uint8_t now = learning.parameterOf[c].load();
        if (ui.learned.parameterOf[c] != ControllerLearning::none && now != ui.learned.parameterOf[c])
            send(ui.forgetKey, ui.learned.parameterOf[c]);
        ui.learned.parameterOf[c] = now;
    }
    ui.learned.armed = armed;
}

int idle(LV2UI_Handle handle) {
    KorLv2Ui& ui = *static_cast<KorLv2Ui*>(handle);
    editorIdle(ui.session);
    if (ui.idlesUntilFull > 0) growToFrame(ui);
    ui.window->processEvents();
    reportChanges(ui);
    sendWholeChanges(ui);
    sendLearning(ui);
    return 0;
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (!std::strcmp(uri, LV2_UI__idleInterface)) return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {KOR_LV2_UI_URI, instantiate, cleanup, portEvent, extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
