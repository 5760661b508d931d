#pragma once
#include <cstdint>
#include <memory>
#include "control_node.h"
#include "menu.h"
#include "platform/window_services.h"
#include "synth_core.h"
#include "undo_history.h"

// A box drawn over the controls, in window pixels (right and bottom
// exclusive); empty when nothing is drawn.
struct OverlayBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// The menu a right-click opens, while it is open: its entries, built as it
// opened, and where they lie.
struct OpenMenu {
    bool open = false;
    int32_t x = 0, y = 0;     // where it was asked for, window pixels
    int32_t hovered = -1;     // the entry under the pointer or the keys, -1 for none
    int32_t submenu = -1;     // the submenu entry whose items are shown, -1 for none
    ControlNode* control = nullptr;   // what it was opened on, null for the panel
    MenuBox box;              // the top level
    MenuBox submenuBox;       // the open submenu's items
    // Made at the first opening: most instances never open a menu.
    std::unique_ptr<Menu> entries;
};

// The control the pointer rests on, since when, and the tooltip shown for it.
struct TooltipState {
    const ControlNode* restingOn = nullptr;
    uint64_t sinceMs = 0;
    bool shown = false;
};

// The line that tells the user why something was refused (tellEditorUser):
// the core's count of such words this editor has taken, and whether and
// since when the last is shown.
struct NoticeState {
    uint32_t seen = 0;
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
    NoticeState notice;
    // The control whose value is shown over it (dragged or under the pointer).
    const ControlNode* readoutNode = nullptr;
    OpenMenu menu;
    // The sections other features and the editor's owner add to the menu;
    // they stay from one opening of the window to the next.
    MenuSections menuSections;
    // Where the readout and the menu were drawn by the last paint.
    OverlayBox drawnReadout;
    OverlayBox drawnNotice;
    OverlayBox drawnMenu;
    // How many zoom choices of the process this editor has followed.
    uint32_t zoomChoicesSeen = 0;
    // The parameter of the gesture under way and its value when it began.
    int32_t gestureIndex = -1;
    float gestureBefore = 0.0f;
    float gestureSetting = 0.0f;
    // Made with the first step: most instances are never edited in the editor.
    std::unique_ptr<UndoHistory> history;

    // Whether the owning plug-in has finished its construction.
    bool pluginConstructed() const;
    // Another feature's or the owner's entries in every menu from now on:
    // fn(menu, target, context) adds them when the menu opens. False when no
    // more sections fit.
    bool addMenuSection(MenuPlace place, MenuSectionFn fn, void* context) {
        return menuSections.add(place, fn, context);
    }
};

// The node's current value: its parameter's normalised value when it has a
// parameter, else its own.
float controlValue(const SynthCore& core, const ControlNode& node);
bool isParameterIndex(const SynthCore& core, int32_t index);
