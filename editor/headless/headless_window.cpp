/*
 * Stands in for a real window with two images and a few plain fields. Painting fills the back
 * image, and presenting copies it to the shown one, which is what readers see. Invalidation only
 * sets a flag; processEvents turns it into a paint.
 */
#include "headless/headless_window.h"

#include <cstring>

#include "editor_lifecycle.h"
#include "paint.h"

HeadlessWindow::HeadlessWindow(EditorSession& owner, EditorWindowHandle& windowHandle, int32_t width,
                               int32_t height)
    : session(owner), handle(windowHandle), back(width, height), shown(width, height) {}

void HeadlessWindow::presentBackBuffer(int32_t width, int32_t height) {
    // Counted before the validity check, so a paint without usable images counts too.
    ++paints;
    if (!back.valid() || !shown.valid()) return;
    cairo_t* cr = cairo_create(shown.image());
    cairo_set_source_surface(cr, back.image(), 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void HeadlessWindow::resizeWindow(int32_t width, int32_t height) {
    back.resize(width, height);
    shown.resize(width, height);
    ++resizes;
}

void HeadlessWindow::setEditBoxText(const char* text) {
    std::strncpy(editText, text ? text : "", sizeof editText - 1);
    // strncpy writes no terminator when the text fills the space, so text is cut to 255 characters
    // here.
    editText[sizeof editText - 1] = 0;
}

int32_t HeadlessWindow::editBoxText(char* text, int32_t capacity) {
    if (!text || capacity <= 0) return 0;
    int32_t n = 0;
    // One place is kept for the terminator: "abcd" with capacity 4 gives "abc" and returns 3.
    while (n < capacity - 1 && editText[n]) {
        text[n] = editText[n];
        ++n;
    }
    text[n] = 0;
    return n;
}

void HeadlessWindow::moveEditBox(int32_t x, int32_t y, int32_t width, int32_t height) {
    editX = x;
    editY = y;
    editWidth = width;
    editHeight = height;
}

// Without a test's answer there is no one to ask: a cancelled dialog.
bool HeadlessWindow::chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) {
    (void)request;
    if (chosen) chosen(context, nullptr);
    return true;
}

void HeadlessWindow::processEvents() {
    // Taken before the test, so one paint answers both kinds of request.
    const bool foreign = takeForeignRepaint(session, handle);
    if (!invalidated && !foreign) return;
    // Cleared before painting, so an invalidation raised during the paint is kept for the next
    // call.
    invalidated = false;
    paintEditor(session);
}
