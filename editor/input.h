#pragma once
#include <cstdint>
#include "editor_session.h"

// Command events passed to the core's editorCommand.
constexpr int32_t eventPress = 513;
constexpr int32_t eventRelease = 514;
constexpr int32_t eventDrop = 563;

// doubleClick is the second press of a quick double click, in place of a
// buttonDown; leave means the pointer left the window.
enum class MouseMessage : uint8_t {
    move, buttonDown, buttonUp, dropFiles, rightButtonDown, wheel, doubleClick, leave
};

// One mouse message in window pixels (they may lie outside the window while
// a button is held). A drop carries the pointer position at the drop and the
// path of the first dropped file; a wheel message its notches (up positive).
struct MouseEvent {
    MouseMessage message;
    int32_t x;
    int32_t y;
    const char* droppedFile;
    int32_t wheelSteps = 0;
};

// Returns whether the message was handled; an unhandled one goes to the
// window system's default handling.
bool handleMouse(EditorSession& session, const MouseEvent& event);

// Keys of the name field's edit box that end the typing: Return keeps what
// was typed, Escape goes back to the name as it was.
enum class EditKey : uint8_t { commit, cancel };
void handleEditKey(EditorSession& session, EditKey key);

// A parameter's value one wheel notch further: a choice parameter moves one
// choice, any other 1 % of its travel (0.2 % when fine).
float wheelValue(const SynthCore& core, int32_t index, float value, int32_t steps, bool fine);

// The user's edit of a control: the value, brought into 0..1, becomes the
// control's own and its parameter's, and the host hears of it as the user's
// edit when it moved the parameter of a value control. The window repaints.
void editControlValue(EditorSession& session, ControlNode* node, float value);
// Applies a control's current value again and repaints, storing and
// reporting nothing: after a command control's event and when the focus
// leaves a control.
void reapplyControlValue(EditorSession& session, ControlNode* node);

// What was typed into the open edit box becomes the text field's text (the
// sound's name); true when that changed it. Nothing without a window.
bool takeTypedText(EditorSession& session, ControlNode& node);

// Lets go of the control a press took hold of, closing the host's edit when
// it is a parameter's: for a press whose release never came, and when the
// window closes during a drag.
void releaseCapture(EditorSession& session);

// The first node of the list whose rectangle contains the point, right and
// bottom edges included; hidden nodes count too.
ControlNode* hitTest(const SynthCore& core, int32_t px, int32_t py, bool commandsOnly);

// Tells the second press of a quick double click from a new press, as the
// window system does when the editor window asks for double clicks: within
// 500 ms and 2 pixels either way of the previous first press.
struct DoubleClickFilter {
    uint64_t firstPressMs = 0;
    int32_t firstX = 0;
    int32_t firstY = 0;
    bool armed = false;

    // True when this press is the second one of a double click.
    bool isDoubleClick(uint64_t timeMs, int32_t x, int32_t y);
};
