/*
 * Drives one core's editor without a display, turning calls into mouse and key events and reading
 * the resulting picture back. open() creates the window and starts the session on it, and close()
 * undoes both. Mouse calls funnel through send(), which hands the event to handleMouse and then
 * settles, so a repaint the event asked for is done before the caller reads pixels.
 */
#include "headless/headless_editor.h"

#include "editor_lifecycle.h"
#include "paint.h"
#include "tooltip.h"

HeadlessEditor::HeadlessEditor(SynthCore& core, const uint8_t* ownerConstructed) {
    session.core = &core;
    session.ownerConstructed = ownerConstructed;
}

HeadlessEditor::~HeadlessEditor() { close(); }

void HeadlessEditor::open() {
    // Reopening ends the previous session first, so its window is not leaked.
    close();
    SynthCore& core = *session.core;
    // The cast drops the fraction: 801 design pixels at scale 1.25 give 1001.
    const int32_t width = static_cast<int32_t>(static_cast<float>(core.editorWidth) * core.editorScale);
    const int32_t height = static_cast<int32_t>(static_cast<float>(core.editorHeight) * core.editorScale);
    window = new HeadlessWindow(session, handle, width, height);
    handle.platformWindow = window;
    beginEditorSession(session, handle, window);
    // A new window is painted once it is shown.
    window->invalidate();
}

void HeadlessEditor::close() {
    if (!window) return;
    // The session ends while its window still exists; deleting the window first would leave the
    // session with a dangling pointer.
    endEditorSession(session, handle);
    handle.platformWindow = nullptr;
    delete window;
    window = nullptr;
}

void HeadlessEditor::settle() {
    if (window) window->processEvents();
}

void HeadlessEditor::paint() {
    if (window) paintEditor(session);
}

bool HeadlessEditor::send(MouseMessage message, int32_t x, int32_t y, const char* path, int32_t steps) {
    if (!window) return false;
    const bool handled = handleMouse(session, MouseEvent{message, x, y, path, steps});
    settle();
    return handled;
}

// The box's right and bottom edges are exclusive: with editX 10 and editWidth 50, x 59 is
// swallowed here and x 60 reaches the editor.
bool HeadlessEditor::press(int32_t x, int32_t y) {
    // Presses inside the open edit box belong to the edit box.
    if (window && window->editBoxVisible() && x >= window->editX && x < window->editX + window->editWidth &&
        y >= window->editY && y < window->editY + window->editHeight)
        return true;
    return send(MouseMessage::buttonDown, x, y, nullptr);
}

bool HeadlessEditor::moveTo(int32_t x, int32_t y) { return send(MouseMessage::move, x, y, nullptr); }

bool HeadlessEditor::release(int32_t x, int32_t y) { return send(MouseMessage::buttonUp, x, y, nullptr); }

void HeadlessEditor::click(int32_t x, int32_t y) {
    press(x, y);
    release(x, y);
}

void HeadlessEditor::drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    press(fromX, fromY);
    // The whole distance arrives as one move: a knob 40 pixels wide with span 0 travels 120, so 30
    // pixels up without Shift adds 0.25.
    moveTo(toX, toY);
    release(toX, toY);
}

bool HeadlessEditor::drop(int32_t x, int32_t y, const char* path) {
    return send(MouseMessage::dropFiles, x, y, path);
}

bool HeadlessEditor::rightPress(int32_t x, int32_t y) {
    return send(MouseMessage::rightButtonDown, x, y, nullptr);
}

bool HeadlessEditor::wheel(int32_t x, int32_t y, int32_t steps) {
    return send(MouseMessage::wheel, x, y, nullptr, steps);
}

bool HeadlessEditor::doubleClick(int32_t x, int32_t y) {
    return send(MouseMessage::doubleClick, x, y, nullptr);
}

bool HeadlessEditor::leave() { return send(MouseMessage::leave, 0, 0, nullptr); }

void HeadlessEditor::idle(uint64_t nowMs) {
    editorIdle(session, nowMs);
    settle();
}

bool HeadlessEditor::pressKey(EditorKey key) {
    if (!window) return false;
    const bool used = handleKey(session, key);
    settle();
    return used;
}

void HeadlessEditor::pressEditKey(EditKey key) {
    if (!window || !window->editBoxVisible()) return;
    handleEditKey(session, key);
    settle();
}

void HeadlessEditor::setShift(bool down) {
    if (window) window->shift = down;
}

void HeadlessEditor::typeIntoEditBox(const char* text) {
    // The name changes only when the focus is released, by the commit key or a press outside the
    // box.
    if (window && window->editBoxVisible()) window->setEditBoxText(text);
}

Colour HeadlessEditor::pixel(int32_t x, int32_t y) const { return window ? window->screen().pixel(x, y) : 0; }

bool HeadlessEditor::writePng(const char* path) const { return window && window->screen().writePng(path); }
