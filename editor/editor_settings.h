#pragma once
#include <cstdint>

// What the settings file says, as text of "key=value" lines. Lines that are
// not understood, values out of range and anything after a NUL are ignored,
// so a damaged or foreign file reads as "nothing chosen".
constexpr int32_t kPatchFolderCapacity = 1024;   // characters with the NUL

struct EditorSettings {
    int32_t zoomPercent = 0;   // one of the zoom steps; 0 when none was chosen
    // The folder of the patch file last saved or loaded; empty when none.
    char patchFolder[kPatchFolderCapacity] = {};
};

EditorSettings parseEditorSettings(const char* text, int32_t length);
// The file's text for these settings; returns its length (at most capacity - 1).
int32_t formatEditorSettings(const EditorSettings& settings, char* text, int32_t capacity);

// Through the platform's settings file.
EditorSettings readEditorSettings();
bool writeEditorSettings(const EditorSettings& settings);
