#pragma once
#include <cstdint>
#include "platform/window_services.h"
#include "synth_core.h"

// Command numbers of the command controls.
constexpr int32_t cmdSavePatch = 100;
constexpr int32_t cmdLoadPatch = 101;
constexpr int32_t cmdKeep = 102;
constexpr int32_t cmdView = 103;
constexpr int32_t cmdReloadForms = 104;
constexpr int32_t cmdShowVolumes = 105;

// Patch files longer than this are refused unread: a patch is 436 bytes, and
// a record that declares a larger size is still far below it.
constexpr long kMaxPatchFileBytes = 64 * 1024;

// The handler behind the core's editorCommand: runs a command when its
// button is released, loads a file dropped on Load, and ignores presses,
// other drops and unknown commands.
void runEditorCommand(SynthCore* core, int32_t command, int32_t event);

// The file name Save offers for a sound of this name: the name with every
// character a file name cannot hold on Linux or Windows replaced by '_',
// blanks and dots cut from its ends, and ".bin"; "Patch.bin" for a name
// that leaves nothing (or names a Windows device, which gets a '_').
void patchFileName(const char* soundName, char* fileName, int32_t capacity);

// Shows the user why something the editor was asked to do was refused (a
// file that is no patch, a scale that does not read), in a line over the
// foot of the panel until the next press or a few seconds have passed.
void tellEditorUser(SynthCore& core, const char* text);

// Answers the patch file dialog in place of the window system when set
// (tests): return true with a path to choose it, false to cancel.
using FileDialogHook = bool (*)(const FileDialogRequest& request, char* path, int32_t capacity);
extern FileDialogHook fileDialogHook;

// The tuning entries of the editor's menu. "Tuning..." and "Keyboard
// map..." ask for a scale (.scl) or keyboard map (.kbm) file as Load asks
// for a patch, and load it; "Equal temperament" drops both; "Exact pitch"
// turns the fractional steps on and off, its tick read from
// exactPitchTicked. A file that does not read changes nothing, and
// tuningMessage says why until the next tuning command (empty after one
// that worked).
void chooseScaleFile(SynthCore& core);
void chooseKeyboardMapFile(SynthCore& core);
bool loadTuningFrom(SynthCore& core, bool keyboardMap, const char* path);
void useEqualTemperament(SynthCore& core);
void toggleExactPitch(SynthCore& core);
bool exactPitchTicked(SynthCore& core);
const char* tuningMessage(const SynthCore& core);
