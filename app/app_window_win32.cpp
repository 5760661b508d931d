// The frame on Windows: a top-level window whose client area the editor's
// child window (the same as in the plug-ins) fills.
#include <windows.h>

#include <utility>

#include "app_editor.h"
#include "app_window.h"
#include "editor_zoom.h"
#include "zoom.h"

namespace {

constexpr const char* kFrameClass = "kor041App";
// There is no sizing border and no maximize box, so the user cannot drag the size; it follows the
// editor through resized.
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Owns the frame and, through editor, the child window in it. open sets the zoom, makes a frame of
// the matching size, links the core's resize call to it and then opens the editor with the frame
// as parent. run pumps the messages and reports a request to close by returning false; the windows
// stay until close is called.
class Win32AppWindow final : public AppWindow {
public:
    ~Win32AppWindow() override { close(); }

    bool open(AppInstance& owner, MenuEntries entries, std::string& error) override {
        app = &owner;
        editor.menuSection.source = std::move(entries);
        WNDCLASSA frameClass{};
        frameClass.lpfnWndProc = procedure;
        frameClass.hInstance = GetModuleHandleA(nullptr);
        frameClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        frameClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        frameClass.lpszClassName = kFrameClass;
        RegisterClassA(&frameClass);
        SynthCore& core = app->core;
        core.editorScale = zoomScale(openingZoom(core, displayZoomPercent(nullptr, 0)));
        const int32_t width = editorPixelWidth(core), height = editorPixelHeight(core);
        // width and height are the client area the editor fills; the frame has to be larger by its
        // caption and borders.
        RECT r = frameRect(width, height);
        // The last argument, this, comes back in WM_NCCREATE, where procedure stores it with the
        // window.
        frame = CreateWindowExA(0, kFrameClass, "kor041", kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), this);
        if (!frame) {
            error = "the window could not be made";
            return false;
        }
        core.host.context = this;
        core.host.resize = resized;
        if (!editor.open(core, frame, width, height, error)) return false;
        ShowWindow(frame, SW_SHOW);
        editor.window->invalidate();
        return true;
    }

    bool run(int ms) override {
        // With no handles to wait for, this returns at the first input or after ms milliseconds,
        // whichever comes first.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(ms), QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) closed = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        editor.idle();
        return !closed;
    }

    void setTitle(const std::string& title) override {
        if (frame) SetWindowTextA(frame, title.c_str());
    }

    void close() override {
        // The editor's child window goes before its parent, and the host link is emptied so that
        // the core no longer calls into this object.
        editor.close();
        if (app) app->core.host = HostLink{};
        if (frame) {
            // Messages sent while the window is being destroyed now find a null pointer and go to
            // the default procedure.
            SetWindowLongPtrA(frame, GWLP_USERDATA, 0);
            DestroyWindow(frame);
            frame = nullptr;
            UnregisterClassA(kFrameClass, GetModuleHandleA(nullptr));
        }
    }

private:
    static RECT frameRect(int32_t width, int32_t height) {
        RECT r{0, 0, width, height};
        AdjustWindowRect(&r, kFrameStyle, FALSE);
        return r;
    }
    static bool resized(void* context, int32_t w, int32_t h) {
        auto& self = *static_cast<Win32AppWindow*>(context);
        if (!self.frame || w <= 0 || h <= 0) return false;
        const RECT r = frameRect(w, h);
        return SetWindowPos(self.frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
    }
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, so self can
        // still be null here.
        auto* self = reinterpret_cast<Win32AppWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (message == WM_CLOSE && self) {
            // The main loop ends the program, saving the session first.
            self->closed = true;
            // Returning here keeps DefWindowProcA from destroying the frame, which close does
            // later.
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    AppInstance* app = nullptr;
    HWND frame = nullptr;
    bool closed = false;
    AppEditor editor;
};

}  // namespace

std::unique_ptr<AppWindow> createAppWindow() { return std::make_unique<Win32AppWindow>(); }
