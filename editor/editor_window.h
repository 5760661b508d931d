#pragma once
#include <atomic>
#include <cstdint>

class WindowServices;

// What the core's editorWindow points at while the editor is open. It lives
// as long as the editor object, so a host thread that read the pointer just
// before the window closed still touches valid memory.
struct EditorWindowHandle {
    // Raised from any thread by invalidateEditorWindow; the user-interface
    // thread turns it into a full repaint.
    std::atomic<uint32_t> repaintRequested{0};
    // The open window's services; used on the user-interface thread only.
    WindowServices* services = nullptr;
    // Optional nudge to the window system that is itself safe from any thread
    // (a Win32 backend can post InvalidateRect here); null where the owner
    // polls repaintRequested.
    void (*wake)(EditorWindowHandle* handle) = nullptr;
    void* platformWindow = nullptr;
};

// Asks the open editor window for a full repaint. Safe from any host thread:
// it only raises an atomic flag (and calls the backend's thread-safe wake).
void invalidateEditorWindow(void* editorWindow);
