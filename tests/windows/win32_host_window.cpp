/*
 * Plays the part of a Windows host in tests: it opens a parent window, dispatches the thread's
 * messages, feeds in left-button mouse input, copies client pixels into pictures and answers modal
 * file dialogs. Mouse input is posted and then pumped, so the target has handled one message
 * before the next is posted. A dialog is answered in two steps that share file-level variables: a
 * hook notices its activation and starts a timer, and the timer's callback reads and fills it.
 * Those variables hold one FileDialogAnswer at a time, so two must not be alive together.
 */
#include "win32_host_window.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstdio>
#include <cstring>

namespace wintest {

namespace {

constexpr char kHostClass[] = "kor041 test host";

// A class name can be registered only once per process, so a success is remembered. After a
// failure the flag stays false and the next HostWindow tries again.
void registerHostClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA c;
    std::memset(&c, 0, sizeof c);
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    c.lpszClassName = kHostClass;
    registered = RegisterClassA(&c) != 0;
}

// Draws into a 32-bit bitmap whose memory is directly readable, then copies it out with red and
// blue swapped. The picture stays empty if the memory DC or the bitmap cannot be made.
Picture readDib(HDC source, HWND window, int32_t width, int32_t height, bool printClient) {
    Picture picture;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, which lets the loop below read the bitmap as
    // one run of width * height values.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !dib || !bits) {
        if (dib) DeleteObject(dib);
        if (memory) DeleteDC(memory);
        return picture;
    }
    HGDIOBJ previous = SelectObject(memory, dib);
    // WM_PRINTCLIENT makes the window draw itself into the memory DC, while BitBlt copies what its
    // own DC already holds.
    if (printClient)
        SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    else
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // GDI may batch drawing calls, so they must be finished before the bits are read through the
    // pointer.
    GdiFlush();
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * size_t(height));
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t v = p[i];   // 0x00RRGGBB in a DIB
        // For example 0x00112233, with red 0x11, becomes 0x00332211.
        picture.pixels[i] = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }
    // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back
    // first.
    SelectObject(memory, previous);
    DeleteObject(dib);
    DeleteDC(memory);
    return picture;
}

// The hook and timer callbacks receive no pointer of ours, so they find the current answer here;
// null means none is alive.
FileDialogAnswer* activeAnswer = nullptr;
HWND answeredDialog = nullptr;

}  // namespace

Picture readPpm(const std::string& path) {
    Picture picture;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return picture;
    int width = 0, height = 0, maximum = 0;
    // The fgetc takes the single whitespace byte between the header and the binary pixels. The
    // size limits keep the buffer below 300 million bytes.
    if (std::fscanf(file, "P6 %d %d %d", &width, &height, &maximum) == 3 && std::fgetc(file) != EOF &&
        width > 0 && height > 0 && width < 10000 && height < 10000 && maximum == 255) {
        std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
        // A file that ends early leaves the picture empty instead of partly filled.
        if (std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size()) {
            picture.width = width;
            picture.height = height;
            picture.pixels.resize(size_t(width) * size_t(height));
            for (size_t i = 0; i < picture.pixels.size(); ++i)
                picture.pixels[i] = rgb[3 * i] | (rgb[3 * i + 1] << 8) | (rgb[3 * i + 2] << 16);
        }
    }
    std::fclose(file);
    return picture;
}

Picture captureByBitBlt(HWND window, int32_t width, int32_t height) {
    HDC dc = GetDC(window);
    Picture picture = readDib(dc, window, width, height, false);
    ReleaseDC(window, dc);
    return picture;
}

Picture captureByPrintClient(HWND window, int32_t width, int32_t height) {
    HDC dc = GetDC(window);
    Picture picture = readDib(dc, window, width, height, true);
    ReleaseDC(window, dc);
    return picture;
}

HostWindow::HostWindow() {
    registerHostClass();
    window = CreateWindowExA(0, kHostClass, "kor041 test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 560,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    pump();
}

HostWindow::~HostWindow() {
    if (window) DestroyWindow(window);
    pump();
}

// Finds the first direct child titled "Window", whatever its class.
HWND HostWindow::child() const { return window ? FindWindowExA(window, nullptr, nullptr, "Window") : nullptr; }

void HostWindow::pump() {
    // Handling a message or a paint can queue further messages, so the whole pass is repeated.
    for (int round = 0; round < 3; ++round) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Pending paints are not queued messages: ask for them.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND top, LPARAM) -> BOOL {
                UpdateWindow(top);
                EnumChildWindows(top, [](HWND w, LPARAM) -> BOOL { return UpdateWindow(w), TRUE; }, 0);
                return TRUE;
            },
            0);
    }
}

void HostWindow::post(HWND target, UINT message, int32_t x, int32_t y) {
    // The key state describes the buttons after the event, so a release no longer carries the left
    // button.
    const WPARAM keys = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
    // Each coordinate is cut to 16 bits with its sign kept: -5 travels as 0xFFFB, so points left
    // of or above the client area can be posted.
    PostMessageA(target, message, keys, MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))));
    pump();
}

void HostWindow::click(HWND target, int32_t x, int32_t y) {
    post(target, WM_LBUTTONDOWN, x, y);
    post(target, WM_LBUTTONUP, x, y);
}

void HostWindow::drag(HWND target, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
    post(target, WM_LBUTTONDOWN, fromX, fromY);
    post(target, WM_MOUSEMOVE, toX, toY);
    post(target, WM_LBUTTONUP, toX, toY);
}

// The hook covers only the current thread, so construct this on the thread that will open the
// dialog.
FileDialogAnswer::FileDialogAnswer(std::string name) : fileName(std::move(name)) {
    activeAnswer = this;
    answeredDialog = nullptr;
    hook = SetWindowsHookExA(WH_CBT, hookProc, nullptr, GetCurrentThreadId());
}

// A timer still pending after this finds activeAnswer null and does nothing.
FileDialogAnswer::~FileDialogAnswer() {
    if (hook) UnhookWindowsHookEx(hook);
    activeAnswer = nullptr;
}

// Answers the dialog a moment after it was activated, from a timer that the
// dialog's own modal loop dispatches: by then its boxes are filled.
void CALLBACK answerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer set with SetTimer repeats until killed, and the dialog must be answered once.
    KillTimer(nullptr, timer);
    HWND dialog = answeredDialog;
    if (!activeAnswer || !IsWindow(dialog)) return;
    char title[128] = {};
    GetWindowTextA(dialog, title, sizeof title);
    activeAnswer->titles.push_back(title);
    char fileType[256] = {};
    const LRESULT selected = SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first; up to 255 characters fit
    // beside the terminator.
    if (selected != CB_ERR &&
        SendDlgItemMessageA(dialog, cmb1, CB_GETLBTEXTLEN, WPARAM(selected), 0) < LRESULT(sizeof fileType))
        SendDlgItemMessageA(dialog, cmb1, CB_GETLBTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(fileType));
    activeAnswer->fileTypes.push_back(fileType);
    char folder[MAX_PATH] = {};
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    activeAnswer->folders.push_back(folder);
    char offered[MAX_PATH] = {};
    if (!GetDlgItemTextA(dialog, cmb13, offered, sizeof offered)) GetDlgItemTextA(dialog, edt1, offered, sizeof offered);
    activeAnswer->offeredNames.push_back(offered);
    if (activeAnswer->fileName.empty()) {
        // Posted, not sent, so this callback returns before the dialog begins to close.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    // The name box is cmb13 in the Explorer-style dialog, edt1 in the old one.
    SetDlgItemTextA(dialog, cmb13, activeAnswer->fileName.c_str());
    SetDlgItemTextA(dialog, edt1, activeAnswer->fileName.c_str());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

LRESULT CALLBACK FileDialogAnswer::hookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && activeAnswer) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        char className[32] = {};
        GetClassNameA(dialog, className, sizeof className);
        // "#32770" is the class of standard Windows dialogs. A dialog activated again, say after
        // losing the focus, does not get a second timer.
        if (std::strcmp(className, "#32770") == 0 && dialog != answeredDialog) {
            answeredDialog = dialog;
            SetTimer(nullptr, 0, 20, answerDialog);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace wintest
