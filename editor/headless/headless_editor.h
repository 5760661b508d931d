#pragma once
#include <cstdint>
#include "editor_session.h"
#include "editor_window.h"
#include "headless/headless_window.h"
#include "input.h"
#include "keyboard.h"

// The editor of one core on a headless window: opened, painted and worked
// with the mouse and the keyboard as a user would, and its picture read back.
class HeadlessEditor {
public:
    // ownerConstructed: see EditorSession.
    explicit HeadlessEditor(SynthCore& core, const uint8_t* ownerConstructed = nullptr);
    ~HeadlessEditor();
    HeadlessEditor(const HeadlessEditor&) = delete;
    HeadlessEditor& operator=(const HeadlessEditor&) = delete;

    void open();
    void close();
    bool isOpen() const { return window != nullptr; }

    // The window system's side: paint now if a paint is pending.
    void settle();
    // A paint message, whatever is pending.
    void paint();

    // Left button at window pixels; each message is followed by settle().
    bool press(int32_t x, int32_t y);
    bool moveTo(int32_t x, int32_t y);
    bool release(int32_t x, int32_t y);
    // A press and a release at one point.
    void click(int32_t x, int32_t y);
    void drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
    bool drop(int32_t x, int32_t y, const char* path);
    // The right button, the wheel (notches, up positive), the second press
    // of a double click, the pointer leaving the window.
    bool rightPress(int32_t x, int32_t y);
    bool wheel(int32_t x, int32_t y, int32_t steps);
    bool doubleClick(int32_t x, int32_t y);
    bool leave();
    // The host's idle at `nowMs` on the tooltips' clock, then settle().
    void idle(uint64_t nowMs);
    // A key as the window hands it to the editor; false for one it leaves
    // to the host.
    bool pressKey(EditorKey key);
    // Return or Escape in the open edit box.
    void pressEditKey(EditKey key);
    void setShift(bool down);
    // Replaces the text of the open edit box, as typing into it would.
    void typeIntoEditBox(const char* text);

    Colour pixel(int32_t x, int32_t y) const;
    bool writePng(const char* path) const;

    EditorSession session;
    EditorWindowHandle handle;
    HeadlessWindow* window = nullptr;

private:
    bool send(MouseMessage message, int32_t x, int32_t y, const char* path, int32_t steps = 0);
};
