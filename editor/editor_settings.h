#pragma once
#include <cstdint>

// What the settings file says, as text of "key=value" lines. Lines that are
// not understood, values out of range and anything after a NUL are ignored,
// so a damaged or foreign file reads as "nothing chosen".
struct EditorSettings {
    int32_t zoomPercent = 0;   // one of the zoom steps; 0 when none was chosen
};

EditorSettings parseEditorSettings(const char* text, int32_t length);
// The file's text for these settings; returns its length (at most capacity - 1).
int32_t formatEditorSettings(const EditorSettings& settings, char* text, int32_t capacity);

// Through the platform's settings file.
EditorSettings readEditorSettings();
bool writeEditorSettings(const EditorSettings& settings);
