#pragma once
#include <cstdint>
#include "control_node.h"
#include "platform/window_services.h"
#include "synth_core.h"

// A box drawn over the controls, in window pixels (right and bottom
// exclusive); empty when nothing is drawn.
struct OverlayBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// The small menu of zoom steps that a right-click on the panel opens.
struct ZoomMenu {
    bool open = false;
    int32_t x = 0, y = 0;     // where it was asked for, window pixels
    int32_t hovered = -1;     // the step under the pointer, -1 for none
};

// The control the pointer rests on, since when, and the tooltip shown for it.
struct TooltipState {
    const ControlNode* restingOn = nullptr;
    uint64_t sinceMs = 0;
    bool shown = false;
};

// The editor's working state, apart from any window system: the core it
// shows, the pointer state of a drag and the focused control. The window
// services are set while the window is open.
struct EditorSession {
    SynthCore* core = nullptr;
    // The owning instance's "constructed" flag; null where a test drives a
    // bare core.
    const uint8_t* ownerConstructed = nullptr;
    WindowServices* window = nullptr;
    int32_t lastX = 0;
    int32_t lastY = 0;
    ControlNode* capturedNode = nullptr;
    ControlNode* focusedNode = nullptr;
    // The control the keyboard's focus ring is on (keyboard.h), or null.
    ControlNode* keyFocus = nullptr;
    TooltipState tooltip;
    OverlayBox drawnTooltip;
    // The control whose value is shown over it (dragged or under the pointer).
    const ControlNode* readoutNode = nullptr;
    ZoomMenu menu;
    // Where the readout and the menu were drawn by the last paint.
    OverlayBox drawnReadout;
    OverlayBox drawnMenu;
    // How many zoom choices of the process this editor has followed.
    uint32_t zoomChoicesSeen = 0;

    // Whether the owning plug-in has finished its construction.
    bool pluginConstructed() const;
};

// The node's current value: its parameter's normalised value when it has a
// parameter, else its own.
float controlValue(const SynthCore& core, const ControlNode& node);
bool isParameterIndex(const SynthCore& core, int32_t index);
