#pragma once
// What a Windows host provides around an editor: a top-level window to be
// the parent, a message loop, the window's pixels, and an answer to the
// modal file dialog.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

// The window's client pixels as COLORREF values (0x00BBGGRR).
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool empty() const { return pixels.empty(); }
};

// A P6 picture as the Linux reference tool writes it; empty when missing.
Picture readPpm(const std::string& path);

// Both ways a host can take the pixels: BitBlt from the window's own DC, or
// WM_PRINTCLIENT into a memory DC.
Picture captureByBitBlt(HWND window, int32_t width, int32_t height);
Picture captureByPrintClient(HWND window, int32_t width, int32_t height);

class HostWindow {
public:
    HostWindow();
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return window; }
    // The editor's child window, or null.
    HWND child() const;

    // Dispatches everything queued and lets pending paints happen.
    static void pump();
    // Posts a left-button message at client pixels of target, then pumps.
    static void post(HWND target, UINT message, int32_t x, int32_t y);
    static void click(HWND target, int32_t x, int32_t y);
    static void drag(HWND target, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);

private:
    HWND window = nullptr;
};

// Answers every file dialog this thread opens: records its title and types
// the given text into its file name box and presses OK (or cancels when the
// text is empty).
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::string fileName);
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

    std::vector<std::string> titles;   // of the dialogs answered, in order
    std::vector<std::string> fileTypes;   // what each offered in its file type box
    std::vector<std::string> folders;     // the folder each opened in
    std::vector<std::string> offeredNames;   // what each held in its file name box
    std::string fileName;

private:
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);
    HHOOK hook = nullptr;
};

}  // namespace wintest
