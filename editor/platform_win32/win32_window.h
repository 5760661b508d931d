#pragma once
// The editor's child window on Win32: window class, child window, edit box,
// back buffer, mouse capture, file drops and the patch file dialog. Its
// window procedure routes painting to paintEditor and the mouse to
// handleMouse.
#include <windows.h>

#include "platform/platform_window.h"
#include "platform_win32/gdi_surface.h"

class Win32EditorWindow : public PlatformWindow {
public:
    Win32EditorWindow(EditorSession& session, EditorWindowHandle& handle, HWND parent, int32_t width,
                      int32_t height);
    // Closes: back buffer, edit box and window go; the window class goes with
    // the last editor window of the module.
    ~Win32EditorWindow() override;
    Win32EditorWindow(const Win32EditorWindow&) = delete;
    Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

    DrawSurface* backBuffer() override { return backDC ? &surface : nullptr; }
    void presentBackBuffer(int32_t width, int32_t height) override;
    void invalidate() override;
    void resizeWindow(int32_t width, int32_t height) override;
    bool shiftDown() override;
    void setEditBoxText(const char* text) override;
    int32_t editBoxText(char* text, int32_t capacity) override;
    void moveEditBox(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) override;

    void processEvents() override;
    bool exists() const override { return window != nullptr; }
    bool startIdleTimer(uint32_t periodMs, IdleFn idle, void* context) override;
    void stopIdleTimer() override;

    HWND windowHandle() const { return window; }

    static LRESULT CALLBACK editorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A key the editor takes (the menu's, undo and redo); false for the rest.
    bool commandKey(WPARAM key);
    bool passMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void createBackBuffer();
    void releaseBackBuffer();
    void setEditBoxFont();
    bool runOpenFileDialog(const FileDialogRequest& request);
    static LRESULT CALLBACK editBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

    EditorSession& session;
    EditorWindowHandle& handle;
    int32_t width, height;
    OSVERSIONINFOA osVersion;
    HWND window = nullptr;
    HWND editBox = nullptr;
    HBITMAP backBitmap = nullptr;
    HDC backDC = nullptr;
    GdiSurface surface{nullptr};
    WNDPROC editBoxDefault = nullptr;
    bool choosingFile = false;
    char lastChosenFile[260] = {};   // the file dialog's buffer: MAX_PATH
    HFONT editBoxFont = nullptr;
    int32_t wheelRemainder = 0;   // a fine wheel's movement short of a notch
    bool trackingLeave = false;
    IdleFn idleFn = nullptr;   // called on the idle timer's WM_TIMER
    void* idleContext = nullptr;
};

// The module's instance handle (the DLL's, or the program's when the editor
// is linked into one): the window class and the windows belong to it.
HINSTANCE editorModuleInstance();
