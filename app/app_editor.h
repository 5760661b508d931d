#pragma once
// The editor inside the application's frame, the same on every window
// system: its session, its window in the frame, and the application's
// section at the end of its menu.
#include <cstdint>
#include <string>

#include "app_menu.h"
#include "editor_session.h"
#include "editor_window.h"
#include "platform/platform_window.h"

struct AppEditor {
    EditorSession session;
    EditorWindowHandle handle;
    PlatformWindow* window = nullptr;
    AppMenuSection menuSection;

    // The editor's window in `parent`, width by height pixels; false with
    // the reason when it cannot be made.
    bool open(SynthCore& core, void* parent, int32_t width, int32_t height, std::string& error);
    // The host's idle share, then the window's own events.
    void idle();
    void close();
};
