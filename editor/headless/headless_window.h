#pragma once
#include <cstdint>
#include "cairo/cairo_surface.h"
#include "platform/platform_window.h"

// A window without a window system: the back buffer and the "screen" are two
// Cairo images, the edit box is a text and a rectangle, and invalidation is a
// flag that the owner turns into a paint, as a message loop would.
class HeadlessWindow : public PlatformWindow {
public:
    HeadlessWindow(EditorSession& session, EditorWindowHandle& handle, int32_t width, int32_t height);

    // Services for the editor logic.
    DrawSurface* backBuffer() override { return &back; }
    void presentBackBuffer(int32_t width, int32_t height) override;
    void invalidate() override { invalidated = true; }
    void resizeWindow(int32_t width, int32_t height) override;
    bool shiftDown() override { return shift; }
    void setEditBoxText(const char* text) override;
    int32_t editBoxText(char* text, int32_t capacity) override;
    void moveEditBox(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) override;

    // Paints when something asked for it, as WM_PAINT would arrive.
    void processEvents() override;
    bool exists() const override { return true; }

    // What the user sees: the last picture copied to the window.
    const CairoSurface& screen() const { return shown; }
    bool editBoxVisible() const { return editWidth > 0 && editHeight > 0; }

    bool shift = false;
    bool invalidated = false;
    int32_t paints = 0;
    int32_t resizes = 0;
    char editText[256] = {};
    int32_t editX = 0, editY = 0, editWidth = 0, editHeight = 0;

private:
    EditorSession& session;
    EditorWindowHandle& handle;
    CairoSurface back;
    CairoSurface shown;
};
