// Save, Load, Keep and View, and the two form-design helpers that act only
// when the form debug file was present at start-up.
#include "editor_commands.h"
#include "handshake.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor_nodes.h"
#include "editor_window.h"
#include "input.h"
#include "parameter_table.h"
#include "file_access.h"
#include "preset_paths.h"

FileDialogHook fileDialogHook = nullptr;

namespace {

constexpr int32_t kDialogPathCapacity = 260;

// Asks for a patch file and hands the answer (null for none) to
// then(&core, path): at once, or from a later idle call where the chooser is
// a program of its own (Linux), the editor working on meanwhile. A Save or
// Load asked for while a dialog is still open is ignored.
void askForFile(SynthCore& core, const FileDialogRequest& request, FileChosenFn then) {
    if (fileDialogHook) {
        char path[kDialogPathCapacity] = {};
        const bool chosen = fileDialogHook(request, path, kDialogPathCapacity);
        path[kDialogPathCapacity - 1] = 0;
        then(&core, chosen && path[0] ? path : nullptr);
        return;
    }
    auto* handle = static_cast<EditorWindowHandle*>(core.editorWindow);
    if (handle && handle->services) handle->services->chooseFile(request, then, &core);
}

void askForPatchFile(SynthCore& core, const char* title, bool forSaving, FileChosenFn then) {
    FileDialogRequest request;
    request.title = title;
    request.filterDescription = "Patch file(*.bin)";
    request.filterPattern = "*.bin";
    request.defaultExtension = "bin";
    request.initialDirectory = core.modulePath ? core.modulePath : "";
    request.forSaving = forSaving;
    askForFile(core, request, then);
}

void askForTuningFile(SynthCore& core, bool keyboardMap) {
    FileDialogRequest request;
    request.title = keyboardMap ? "Load Keyboard map" : "Load Tuning";
    request.filterDescription = keyboardMap ? "Keyboard map(*.kbm)" : "Scale file(*.scl)";
    request.filterPattern = keyboardMap ? "*.kbm" : "*.scl";
    request.defaultExtension = keyboardMap ? "kbm" : "scl";
    request.initialDirectory = core.modulePath ? core.modulePath : "";
    request.forSaving = false;
    askForFile(core, request, keyboardMap ? FileChosenFn([](void* context, const char* path) {
        if (path && path[0]) loadTuningFrom(*static_cast<SynthCore*>(context), true, path);
    })
                                          : FileChosenFn([](void* context, const char* path) {
                                                if (path && path[0])
                                                    loadTuningFrom(*static_cast<SynthCore*>(context), false, path);
                                            }));
}

void savePatchTo(void* context, const char* path) {
    auto& core = *static_cast<SynthCore*>(context);
    if (!path || !path[0] || !core.engine) return;
    PatchRecord record;
    core.captureRecord(record);
    writeRegularFile(path, reinterpret_cast<const uint8_t*>(&record), static_cast<size_t>(kRecordSize));
}

// Only a file as long as its record's size field can be a patch, and a file
// beyond any plausible record is refused after reading one byte more than
// that bound, never taken into memory whole.
void loadPatchFrom(void* context, const char* path) {
    auto& core = *static_cast<SynthCore*>(context);
    if (!path || !path[0] || !core.engine) return;
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, static_cast<size_t>(kMaxPatchFileBytes) + 1, bytes)) return;
    const size_t length = bytes.size();
    if (length < static_cast<size_t>(kRecordSize) || length > static_cast<size_t>(kMaxPatchFileBytes)) return;
    if (core.changeSound(bytes.data(), static_cast<int32_t>(length), ChangeBy::editor).used)
        core.host.reportDisplayChange();
}

void setHidden(ControlNode& node, bool hidden) {
    node.kind = hidden ? static_cast<int8_t>(node.kind | hiddenBit) : static_cast<int8_t>(node.kind & ~hiddenBit);
}

// The Chorus knobs and the waveform view share one rectangle; one of the two
// is shown at a time.
void toggleView(SynthCore& core) {
    const bool showWave = core.panelNodes[kWaveViewNode].kind < 0;
    setHidden(core.panelNodes[kWaveViewNode], !showWave);
    for (int i : {paramChorusRate, paramChorusDepth}) {
        setHidden(core.parameterControls[i], showWave);
        setHidden(core.parameterCaptions[i], showWave);
    }
    core.panelNodes[kChorusTitle].text = const_cast<char*>(showWave ? "Wave form" : "Chorus");
    // A partial paint would leave the controls that were hidden on screen.
    ++core.redrawCounter;
}

void reloadForms(SynthCore& core) {
    // The same file whose presence at start-up set the debug mode. A path
    // that cannot be made is treated like a missing file.
    std::string path;
    core.reloadForms(presetFilePath(core.modulePath, "form_debug.txt", path) ? path.c_str() : nullptr);
    ++core.redrawCounter;
}

void showVolumes(SynthCore& core) {
    WriterLock writers(core.handshake);
    EngineState& e = *core.engine;
    const FormComponent* c = core.sound.components;
    std::snprintf(e.formBank.formDebugText, sizeof e.formBank.formDebugText, "%1.2f,%1.2f,%1.2f,%1.2f",
                  static_cast<double>(c[0].volume), static_cast<double>(c[1].volume),
                  static_cast<double>(c[2].volume), static_cast<double>(c[3].volume));
    core.panelNodes[kModulationTitle].text = e.formBank.formDebugText;
    core.panelNodes[kModulationTitle].dirty = 1;
}

}  // namespace

void runEditorCommand(SynthCore* core, int32_t command, int32_t event) {
    if (!core || !core->engine) return;
    // A file dropped on Load is loaded as if it had been chosen in the
    // dialog; a drop anywhere else is only remembered (a drop on Save never
    // overwrites the dropped file).
    if (event == eventDrop && command == cmdLoadPatch) {
        if (core->droppedFile[0]) loadPatchFrom(core, core->droppedFile);
        return;
    }
    if (event != eventRelease) return;
    switch (command) {
    case cmdSavePatch: askForPatchFile(*core, "Save Patch file", true, savePatchTo); break;
    case cmdLoadPatch: askForPatchFile(*core, "Load Patch file", false, loadPatchFrom); break;
    case cmdKeep:
        // The kept sound is complete: the envelope, filter and chorus
        // settings reach the edit buffer only as the record is captured,
        // which also writes the header that makes slot 0 selectable.
        core->keepCurrentSound();
        core->host.reportDisplayChange();
        break;
    case cmdView: toggleView(*core); break;
    case cmdReloadForms:
        if (core->formDebugMode) {
            reloadForms(*core);
            core->host.reportDisplayChange();
        }
        break;
    case cmdShowVolumes:
        if (core->formDebugMode) showVolumes(*core);
        break;
    default: break;
    }
}

void chooseScaleFile(SynthCore& core) { askForTuningFile(core, false); }
void chooseKeyboardMapFile(SynthCore& core) { askForTuningFile(core, true); }

bool loadTuningFrom(SynthCore& core, bool keyboardMap, const char* path) {
    const bool loaded = core.loadTuningFile(keyboardMap, path, core.tuningMessage);
    // A tuning is part of the host's state: the host hears that it changed.
    if (loaded) core.host.reportDisplayChange();
    return loaded;
}

void useEqualTemperament(SynthCore& core) {
    core.tuningMessage.text[0] = 0;
    core.dropTuning();
    core.host.reportDisplayChange();
}

void toggleExactPitch(SynthCore& core) {
    core.tuningMessage.text[0] = 0;
    core.setExactPitch(!core.exactPitchOn());
    core.host.reportDisplayChange();
}

bool exactPitchTicked(SynthCore& core) { return core.exactPitchOn(); }

const char* tuningMessage(const SynthCore& core) { return core.tuningMessage.text; }
