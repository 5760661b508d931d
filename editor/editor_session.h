#pragma once
#include <cstdint>
#include "editor/control_node.h"
#include "editor/platform/window_services.h"
#include "patch/synth_core.h"

class korVst;

// The editor's working state, apart from any window system: the core it
// shows, the pointer state of a drag and the focused control. The window
// services are set while the window is open.
struct EditorSession {
    SynthCore* core = nullptr;
    const korVst* plugin = nullptr;   // null where a test drives a bare core
    WindowServices* window = nullptr;
    int32_t lastX = 0;
    int32_t lastY = 0;
    ControlNode* capturedNode = nullptr;
    ControlNode* focusedNode = nullptr;

    // Whether the owning plug-in has finished its construction.
    bool pluginConstructed() const;
};

// The node's current value: its parameter's normalised value when it has a
// parameter, else its own.
float controlValue(const SynthCore& core, const ControlNode& node);
bool isParameterIndex(const SynthCore& core, int32_t index);
