#pragma once
#include <cstdint>

// The user's settings file of the editor, one per user and shared by every
// instance in every process: $XDG_CONFIG_HOME/kor041/settings (or
// ~/.config/kor041/settings) on Linux, %APPDATA%\kor041\settings on Windows.
// Implemented by each platform backend; the editor logic only parses and
// formats the text (editor_settings.h).

// Largest settings file read: it holds a line or two, and a larger file is
// not one of ours.
constexpr int32_t kSettingsFileLimit = 4096;

// Reads the whole file into buffer (NUL-terminated) when it is a regular
// file of at most kSettingsFileLimit bytes. False when there is none, it
// cannot be read, or it is something else (a folder, a FIFO, a device).
bool loadSettingsFile(char* buffer, int32_t capacity, int32_t& length);
// Replaces the file with text in one step (a new file renamed over the old),
// so another instance never reads half of it. Makes the folder if needed.
bool storeSettingsFile(const char* text, int32_t length);

// The folder the patch file dialog opens in before any patch was saved or
// loaded: the user's home folder on Linux, the Documents folder on Windows.
// False (folder empty) when there is none or it does not fit.
bool userPatchFolder(char* folder, int32_t capacity);
// Whether path names an existing folder.
bool isExistingFolder(const char* path);
