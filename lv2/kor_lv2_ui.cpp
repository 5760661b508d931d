// The editor as an LV2 UI. The UI has a core of its own that it shows, fed
// with the plug-in's port values through port_event; what the editor changes
// in it reaches the plug-in as port writes in the musician's units, reported
// from the idle call. The editor code is the VST module's, unchanged: it only
// ever sees a core.
#include <lv2/ui/ui.h>

#include <cstring>
#include <new>
#include <string>

#include "editor_commands.h"
#include "editor_lifecycle.h"
#include "editor_zoom.h"
#include "zoom.h"
#include "platform/platform_window.h"
#include "lv2_uris.h"
#include "port_units.h"

namespace {

struct KorLv2Ui {
    Handshake handshake;
    SynthCore core;
    float paramStorage[kParams];
    // The parameter values the plug-in is known to have: what the host last
    // told us or we last wrote. A value of the core that differs is written.
    float knownValues[kParams];
    EditorSession session;
    EditorWindowHandle handle;
    PlatformWindow* window = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr;   // optional host features
    const LV2UI_Touch* touch = nullptr;
    std::string modulePath;
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void reportChanges(KorLv2Ui& ui) {
    SynthCore& core = ui.core;
    for (int32_t i = 0; i < kParams; ++i) {
        if (sameBits(core.paramValues[i], ui.knownValues[i])) continue;
        ui.knownValues[i] = core.paramValues[i];
        const float value = portValueOf(core, i);
        ui.write(ui.controller, uint32_t(i), sizeof value, 0, &value);
    }
}

// The editor's requests to its host, in the UI's protocol.
bool resizeHostFrame(void* context, int32_t width, int32_t height) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    return ui->resize && ui->resize->ui_resize(ui->resize->handle, width, height) == 0;
}

// A gesture's writes lie between its touch and its release: what the editor
// changed so far is written before either.
void beginEdit(void* context, int32_t index) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    reportChanges(*ui);
    if (ui->touch && index >= 0 && index < kParams) ui->touch->touch(ui->touch->handle, uint32_t(index), true);
}

void endEdit(void* context, int32_t index) {
    auto* ui = static_cast<KorLv2Ui*>(context);
    reportChanges(*ui);
    if (ui->touch && index >= 0 && index < kParams) ui->touch->touch(ui->touch->handle, uint32_t(index), false);
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        const char* uri = features[i]->URI;
        if (!std::strcmp(uri, LV2_UI__parent)) parent = features[i]->data;
        if (!std::strcmp(uri, LV2_UI__resize)) resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        if (!std::strcmp(uri, LV2_UI__touch)) touch = static_cast<const LV2UI_Touch*>(features[i]->data);
    }
    // The editor is a child window: without a parent there is nowhere to put it.
    if (!parent || !write || !bundlePath) return nullptr;

    KorLv2Ui* ui = new (std::nothrow) KorLv2Ui();
    if (!ui) return nullptr;
    ui->write = write;
    ui->controller = controller;
    ui->resize = resize;
    ui->touch = touch;
    ui->modulePath = bundlePath;
    if (!ui->modulePath.empty() && ui->modulePath.back() != kPathSeparator) ui->modulePath += kPathSeparator;
    ui->modulePath += kPluginBinary;   // the core reads preset/form.txt beside it

    SynthCore& core = ui->core;
    core.prepareForSetUp(ui->modulePath.c_str(), &ui->handshake);
    core.setUp();
    core.editorCommand = runEditorCommand;
    core.paramValues = ui->paramStorage;
    for (int32_t i = 0; i < kParams; ++i) {
        ui->paramStorage[i] = core.readParameter(i, core.scratchText);
        ui->knownValues[i] = ui->paramStorage[i];
    }

    ui->session.core = &core;
    core.host.context = ui;
    core.host.resize = resizeHostFrame;
    core.host.beginEdit = beginEdit;
    core.host.endEdit = endEdit;
    core.editorScale = zoomScale(openingZoom(displayZoomPercent(parent, 0)));
    const int32_t width = editorPixelWidth(core);
    const int32_t height = editorPixelHeight(core);
    ui->window = createPlatformWindow(ui->session, ui->handle, parent, 0, width, height);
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

// A control port of the plug-in changed: the core shown takes the same
// setting, and the controls of that parameter are redrawn.
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    KorLv2Ui& ui = *static_cast<KorLv2Ui*>(handle);
    if (format != 0 || size != sizeof(float) || !buffer || port >= uint32_t(kParams)) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    SynthCore& core = ui.core;
    const int32_t index = int32_t(port);
    // The host's echo of our own write names the setting the core has.
    if (sameBits(portValueOf(core, index), value)) return;
    const float x = normalisedFromPort(index, value);
    {
        WriteScope scope(ui.handshake);
        core.applyParameter(index, x);
        core.paramValues[index] = x;
        for (ControlNode* node = core.controlList; node; node = node->next)
            if (node->index == index) node->dirty = 1;
    }
    // What follows from the host's own change (the volumes a form brings)
    // is the plug-in's already.
    for (int32_t i = 0; i < kParams; ++i) ui.knownValues[i] = core.paramValues[i];
    ui.window->invalidate();
}

int idle(LV2UI_Handle handle) {
    KorLv2Ui& ui = *static_cast<KorLv2Ui*>(handle);
    followChosenZoom(ui.session);
    ui.window->processEvents();
    reportChanges(ui);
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
