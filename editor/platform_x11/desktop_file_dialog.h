#pragma once
#include <cstdint>
#include "editor/platform/window_services.h"

// The patch file dialog on a Linux desktop: the desktop's own file chooser
// program (zenity or kdialog), run directly with an argument vector, never
// through a shell. With neither installed the dialog counts as cancelled.
// While it is open, whileWaiting is called every few milliseconds so the
// editor window can keep repainting.
bool runDesktopFileDialog(const FileDialogRequest& request, char* path, int32_t capacity,
                          void (*whileWaiting)(void* context), void* context);
