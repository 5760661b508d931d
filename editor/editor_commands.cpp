// Save, Load, Keep and View, and the two form-design helpers that act only
// when the form debug file was present at start-up.
#include "editor_commands.h"
#include "handshake.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor_nodes.h"
#include "editor_settings.h"
#include "editor_window.h"
#include "input.h"
#include "parameter_table.h"
#include "file_access.h"
#include "platform/user_settings_file.h"
#include "preset_paths.h"

FileDialogHook fileDialogHook = nullptr;

namespace {

constexpr int32_t kDialogPathCapacity = 260;

// The dialog opens in the folder of the last patch saved or loaded while it
// is still there, else in the user's own folder: never in the module's,
// which is seldom the user's to write to.
std::string dialogFolder() {
    const EditorSettings settings = readEditorSettings();
    if (settings.patchFolder[0] && isExistingFolder(settings.patchFolder)) return settings.patchFolder;
    char folder[kPatchFolderCapacity];
    return userPatchFolder(folder, sizeof folder) ? folder : "";
}

// Both separators count: a Windows path may have either.
void rememberFolderOf(const char* path) {
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') cut = p;
    if (!cut) return;
    // The root folder keeps its separator ("/", "C:\\").
    size_t length = static_cast<size_t>(cut - path);
    if (length == 0 || (length == 2 && path[1] == ':')) ++length;
    EditorSettings settings = readEditorSettings();
    if (length >= sizeof settings.patchFolder) return;
    std::memcpy(settings.patchFolder, path, length);
    settings.patchFolder[length] = 0;
    writeEditorSettings(settings);
}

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
    const std::string folder = dialogFolder();
    char suggested[kNameCapacity + 8] = {};
    if (forSaving) {
        WriterLock writers(core.handshake);
        patchFileName(core.sound.programName, suggested, sizeof suggested);
    }
    FileDialogRequest request;
    request.title = title;
    request.filterDescription = "Patch file(*.bin)";
    request.filterPattern = "*.bin";
    request.defaultExtension = "bin";
    request.initialDirectory = folder.c_str();
    request.suggestedName = suggested;
    request.forSaving = forSaving;
    askForFile(core, request, then);
}

void askForTuningFile(SynthCore& core, bool keyboardMap) {
    FileDialogRequest request;
    request.title = keyboardMap ? "Load Keyboard map" : "Load Tuning";
    request.filterDescription = keyboardMap ? "Keyboard map(*.kbm)" : "Scale file(*.scl)";
    request.filterPattern = keyboardMap ? "*.kbm" : "*.scl";
    request.defaultExtension = keyboardMap ? "kbm" : "scl";
    // The folder the patch dialogs use, never the module's.
    const std::string folder = dialogFolder();
    request.initialDirectory = folder.c_str();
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
    rememberFolderOf(path);
    PatchRecord record;
    core.captureRecord(record);
    writeRegularFile(path, reinterpret_cast<const uint8_t*>(&record), static_cast<size_t>(kRecordSize));
}

// Only a file as long as its record's size field can be a patch, and a file
// beyond any plausible record is refused after reading one byte more than
// that bound, never taken into memory whole.
bool loadPatchFrom(void* context, const char* path) {
    auto& core = *static_cast<SynthCore*>(context);
    if (!path || !path[0] || !core.engine) return false;
    std::vector<uint8_t> bytes;
    if (!readRegularFile(path, static_cast<size_t>(kMaxPatchFileBytes) + 1, bytes)) {
        tellEditorUser(core, "Not loaded: the file cannot be read.");
        return false;
    }
    const size_t length = bytes.size();
    if (length < static_cast<size_t>(kRecordSize) || length > static_cast<size_t>(kMaxPatchFileBytes) ||
        !core.changeSound(bytes.data(), static_cast<int32_t>(length), ChangeBy::editor).used) {
        tellEditorUser(core, "Not loaded: the file is no patch (436 bytes with a record that checks).");
        return false;
    }
    // The answer of a chooser that runs as a program of its own comes from
    // an idle call, with no mouse event whose repaint would show the sound.
    invalidateEditorWindow(core.editorWindow);
    core.host.reportDisplayChange();
    return true;
}

// The dialog's answer to Load; the folder is the one to open next time
// (a file dropped on Load says nothing about where the user keeps patches).
void loadChosenPatch(void* context, const char* path) {
    if (path && path[0]) rememberFolderOf(path);
    loadPatchFrom(context, path);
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

void patchFileName(const char* soundName, char* fileName, int32_t capacity) {
    if (!fileName || capacity <= 0) return;
    std::string name;
    for (const char* p = soundName ? soundName : ""; *p && name.size() < size_t(kNameCapacity); ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const bool forbidden = c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr;
        name += forbidden ? '_' : static_cast<char>(c);
    }
    // Windows drops blanks and dots at the end, and a leading blank is
    // easily missed.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty()) name = "Patch";
    // Device names are no file names on Windows, with any extension.
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool device = upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
                        (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
                         upper[3] >= '1' && upper[3] <= '9');
    if (device) name += '_';
    std::snprintf(fileName, static_cast<size_t>(capacity), "%s.bin", name.c_str());
}

void runEditorCommand(SynthCore* core, int32_t command, int32_t event) {
    if (!core || !core->engine) return;
    // A file dropped on Load is loaded as if it had been chosen in the
    // dialog; a drop anywhere else is only remembered (a drop on Save never
    // overwrites the dropped file).
    if (event == eventDrop && command == cmdLoadPatch) {
        core->droppedFileLoaded = core->droppedFile[0] && loadPatchFrom(core, core->droppedFile);
        return;
    }
    if (event != eventRelease) return;
    switch (command) {
    case cmdSavePatch: askForPatchFile(*core, "Save Patch file", true, savePatchTo); break;
    case cmdLoadPatch: askForPatchFile(*core, "Load Patch file", false, loadChosenPatch); break;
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

void tellEditorUser(SynthCore& core, const char* text) {
    std::snprintf(core.editorNotice, sizeof core.editorNotice, "%s", text ? text : "");
    ++core.editorNotices;
    invalidateEditorWindow(core.editorWindow);
}

void chooseScaleFile(SynthCore& core) { askForTuningFile(core, false); }
void chooseKeyboardMapFile(SynthCore& core) { askForTuningFile(core, true); }

bool loadTuningFrom(SynthCore& core, bool keyboardMap, const char* path) {
    const bool loaded = core.loadTuningFile(keyboardMap, path, core.tuningMessage);
    // A tuning is part of the host's state: the host hears that it changed.
    if (loaded) {
        core.host.reportDisplayChange();
    } else {
        char text[sizeof core.editorNotice];
        std::snprintf(text, sizeof text, "%s not loaded: %s", keyboardMap ? "Keyboard map" : "Tuning",
                      core.tuningMessage.text);
        tellEditorUser(core, text);
    }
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
