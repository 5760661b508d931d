#pragma once
#include <cstdint>
#include "platform/draw_surface.h"

// What the patch file dialog is asked to show.
struct FileDialogRequest {
    const char* title = "";              // "Save Patch file" or "Load Patch file"
    const char* filterDescription = "";  // "Patch file(*.bin)"
    const char* filterPattern = "";      // "*.bin"
    const char* defaultExtension = "";   // "bin", added to a name typed without one
    const char* initialDirectory = "";   // the folder it opens in; empty for the dialog's own choice
    const char* suggestedName = "";      // the file name offered for saving ("Warm Pad.bin"); empty for none
    bool forSaving = false;              // a name that does not exist yet may be chosen
};

// Receives the outcome of a file dialog: the chosen path, or null when the
// user cancelled or no dialog could be shown.
using FileChosenFn = void (*)(void* context, const char* path);

// Services of the editor's window that the editor logic needs, one for one
// with the window-system calls behind them (Win32 names in brackets).
// Everything here is called on the user-interface thread only.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The back buffer every paint draws into (the memory device context).
    virtual DrawSurface* backBuffer() = 0;
    // Copies width by height pixels of the back buffer to the window at 0, 0
    // (BeginPaint, BitBlt SRCCOPY, EndPaint).
    virtual void presentBackBuffer(int32_t width, int32_t height) = 0;
    // Asks for a paint of the whole window, no erase (InvalidateRect).
    virtual void invalidate() = 0;
    // Makes the window and its back buffer width by height pixels (a zoom
    // change); the back buffer's content is gone until the next full paint.
    virtual void resizeWindow(int32_t width, int32_t height) = 0;
    // Whether Shift is held (GetKeyState(VK_SHIFT) < 0).
    virtual bool shiftDown() = 0;

    // The single-line edit box (SetWindowTextA, GetWindowTextA, MoveWindow).
    // A width or height of 0 takes it out of sight.
    virtual void setEditBoxText(const char* text) = 0;
    // Copies at most capacity - 1 characters and a NUL; returns the length.
    virtual int32_t editBoxText(char* text, int32_t capacity) = 0;
    virtual void moveEditBox(int32_t x, int32_t y, int32_t width, int32_t height) = 0;

    // The file dialog (GetOpenFileNameA). Hands its outcome to
    // chosen(context, ...) exactly once: the modal Windows dialog before
    // returning, the Linux chooser from a later processEvents, the editor
    // working on meanwhile; a window closed before the answer drops it.
    // False, with nothing called, while an earlier dialog is still open.
    virtual bool chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) = 0;
};
