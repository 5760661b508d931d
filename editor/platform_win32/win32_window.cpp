#include "platform_win32/win32_window.h"

#include <commdlg.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "command_keys.h"
#include "editor_lifecycle.h"
#include "editor_zoom.h"
#include "zoom.h"
#include "input.h"
#include "keyboard.h"
#include "paint.h"

namespace {

constexpr DWORD kClassStyle = CS_GLOBALCLASS | CS_DBLCLKS;
constexpr int kExtraBytes = 32;
constexpr int kEditBoxId = 1;
constexpr UINT_PTR kIdleTimerId = 1;
constexpr int kDialogPathCapacity = 260;
// Posted by the edit box to its parent when Return or Escape ends the typing.
constexpr UINT kEditKeyMessage = WM_APP + 13;
constexpr UINT kDpiChangedAfterParent = 0x02E3;   // WM_DPICHANGED_AFTERPARENT
constexpr int32_t kEditBoxFontHeight = 16;

// Functions of newer systems, looked up at run time so the module loads on
// every version (and imports nothing beyond the system DLLs it always had).
template <typename Function>
Function user32Function(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// The editor window is per-monitor DPI aware, whatever the host is: it draws
// itself at the zoom of its monitor instead of being stretched by the system.
struct PerMonitorAwareScope {
    using SetContext = HANDLE(WINAPI*)(HANDLE);
    using SetHosting = int(WINAPI*)(int);
    PerMonitorAwareScope() {
        setContext = user32Function<SetContext>("SetThreadDpiAwarenessContext");
        setHosting = user32Function<SetHosting>("SetThreadDpiHostingBehavior");
        // DPI_HOSTING_BEHAVIOR_MIXED lets the child differ from its parent.
        if (setHosting) previousHosting = setHosting(1);
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        if (setContext) previousContext = setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
    }
    ~PerMonitorAwareScope() {
        if (setContext && previousContext) setContext(previousContext);
        if (setHosting && previousHosting >= 0) setHosting(previousHosting);
    }
    SetContext setContext = nullptr;
    SetHosting setHosting = nullptr;
    HANDLE previousContext = nullptr;
    int previousHosting = -1;
};

// Module-wide: the class name, whether it is registered, and how many editor
// windows of this module exist. All of it changes on the host's
// user-interface thread only.
char windowClassName[100] = "";
bool windowClassRegistered = false;
int32_t liveWindows = 0;

// Which open window an editor handle stands for. invalidateEditorWindow runs
// on host threads that must never touch the window object (the UI thread may
// be deleting it), so they find the window handle here. A stale handle is
// harmless: InvalidateRect on a destroyed window fails and does nothing.
struct WakeSlot {
    std::atomic<EditorWindowHandle*> owner{nullptr};
    std::atomic<HWND> window{nullptr};
};
constexpr int kWakeSlots = 64;
WakeSlot wakeSlots[kWakeSlots];

void rememberWindow(EditorWindowHandle* owner, HWND window) {
    for (WakeSlot& slot : wakeSlots) {
        EditorWindowHandle* expected = nullptr;
        if (slot.owner.load() == owner ||
            slot.owner.compare_exchange_strong(expected, owner)) {
            slot.window.store(window);
            return;
        }
    }
    // More open editors than slots: those repaint at their next own message.
}

void forgetWindow(EditorWindowHandle* owner) {
    for (WakeSlot& slot : wakeSlots)
        if (slot.owner.load() == owner) {
            slot.window.store(nullptr);
            slot.owner.store(nullptr);
        }
}

// Safe from any thread: asks the window system to repaint, no erase.
void wakeWindow(EditorWindowHandle* owner) {
    for (WakeSlot& slot : wakeSlots)
        if (slot.owner.load() == owner) {
            HWND window = slot.window.load();
            if (window) InvalidateRect(window, nullptr, FALSE);
        }
}

void registerWindowClass(const char* effectName) {
    if (!windowClassName[0])
        std::snprintf(windowClassName, sizeof windowClassName, "VST_%s_%X", effectName,
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(editorModuleInstance())));
    if (windowClassRegistered) return;
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = kClassStyle;
    windowClass.lpfnWndProc = Win32EditorWindow::editorWindowProc;
    windowClass.cbClsExtra = kExtraBytes;
    windowClass.cbWndExtra = kExtraBytes;
    windowClass.hInstance = editorModuleInstance();
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = windowClassName;
    // A failure (another copy of the class under this name) is ignored: the
    // window is then made from the class that exists.
    windowClassRegistered = RegisterClassA(&windowClass) != 0;
}

// The class is left registered neither while a window of it exists nor after
// the last one: a class that outlives its module's code makes the next window
// of a reloaded module call into unmapped memory.
void unregisterWindowClassIfUnused() {
    if (liveWindows > 0 || !windowClassRegistered) return;
    if (UnregisterClassA(windowClassName, editorModuleInstance())) windowClassRegistered = false;
}

int32_t signedLow(LPARAM value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
int32_t signedHigh(LPARAM value) { return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF)); }

}  // namespace

HINSTANCE editorModuleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&editorModuleInstance), &module);
    return module;
}

bool screenWorkArea(int32_t& width, int32_t& height) {
    RECT area{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return false;
    width = static_cast<int32_t>(area.right - area.left);
    height = static_cast<int32_t>(area.bottom - area.top);
    return width > 0 && height > 0;
}

int32_t displayZoomPercent(void* parent, intptr_t hostValue) {
    (void)hostValue;
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using DpiForSystem = UINT(WINAPI*)();
    UINT dpi = 0;
    if (parent) {
        if (auto forWindow = user32Function<DpiForWindow>("GetDpiForWindow")) {
            // The parent's DPI as a per-monitor aware window would see it.
            PerMonitorAwareScope aware;
            dpi = forWindow(static_cast<HWND>(parent));
        }
    }
    if (dpi == 0) {
        if (auto forSystem = user32Function<DpiForSystem>("GetDpiForSystem")) dpi = forSystem();
    }
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        if (screen) {
            dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
            ReleaseDC(nullptr, screen);
        }
    }
    return dpi > 0 ? nearestZoomStep(static_cast<double>(dpi) / 96.0) : 100;
}

PlatformWindow* createPlatformWindow(EditorSession& session, EditorWindowHandle& handle, void* parent,
                                     intptr_t hostValue, int32_t width, int32_t height) {
    (void)hostValue;
    return new Win32EditorWindow(session, handle, static_cast<HWND>(parent), width, height);
}

Win32EditorWindow::Win32EditorWindow(EditorSession& s, EditorWindowHandle& h, HWND parent, int32_t w,
                                     int32_t hgt)
    : session(s), handle(h), width(w), height(hgt) {
    std::memset(&osVersion, 0, sizeof osVersion);
    osVersion.dwOSVersionInfoSize = sizeof osVersion;   // 156
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&osVersion);
#pragma GCC diagnostic pop

    const char* const* names = session.core ? session.core->nameTable : nullptr;
    registerWindowClass(names && names[0] ? names[0] : "");

    // Composited drawing where the system has it (major version 6 on). The
    // picture does not depend on it: every paint comes whole from the back
    // buffer.
    const DWORD exStyle = osVersion.dwMajorVersion >= 6 ? WS_EX_COMPOSITED : 0;
    // WM_CREATE, which stores this object in the window, arrives before
    // CreateWindowExA returns.
    PerMonitorAwareScope aware;
    CreateWindowExA(exStyle, windowClassName, "Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                    0, 0, width, height, parent, nullptr, editorModuleInstance(), this);
    if (!window) {
        unregisterWindowClassIfUnused();
        return;
    }
    ++liveWindows;
    createBackBuffer();
    if (editBox) {
        // Return, Escape and Ctrl+A are the editor's, not the edit control's.
        editBoxDefault = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(editBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editBoxProc)));
        SetWindowLongPtrA(editBox, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        setEditBoxFont();
    }
    handle.wake = wakeWindow;
    rememberWindow(&handle, window);
}

void Win32EditorWindow::createBackBuffer() {
    HDC windowDC = GetDC(window);
    if (!windowDC) return;
    backBitmap = CreateCompatibleBitmap(windowDC, width, height);
    backDC = CreateCompatibleDC(nullptr);
    ReleaseDC(window, windowDC);
    if (!backBitmap || !backDC) return;
    SelectObject(backDC, backBitmap);
    // Text is drawn without a background box.
    SetBkMode(backDC, TRANSPARENT);
    surface.attach(backDC);
}

void Win32EditorWindow::releaseBackBuffer() {
    surface.attach(nullptr);
    if (backDC) DeleteDC(backDC);
    backDC = nullptr;
    if (backBitmap) DeleteObject(backBitmap);
    backBitmap = nullptr;
}

void Win32EditorWindow::resizeWindow(int32_t w, int32_t h) {
    if (!window || w <= 0 || h <= 0) return;
    width = w;
    height = h;
    releaseBackBuffer();
    SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    createBackBuffer();
    setEditBoxFont();
    invalidate();
}

// At 100 % the edit box keeps the system's font, as it always had; at other
// zooms its text grows with the panel's.
void Win32EditorWindow::setEditBoxFont() {
    if (!editBox) return;
    const float scale = session.core ? session.core->editorScale : 1.0f;
    if (scale == 1.0f && !editBoxFont) return;
    HFONT font = nullptr;
    if (scale != 1.0f)
        font = CreateFontA(scaledLength(kEditBoxFontHeight, scale), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    SendMessageA(editBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (editBoxFont) DeleteObject(editBoxFont);
    editBoxFont = font;
}

LRESULT CALLBACK Win32EditorWindow::editBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrA(box, GWLP_USERDATA));
    if (!self || !self->editBoxDefault) return DefWindowProcA(box, message, wParam, lParam);
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        // Carried out by the editor window once this message is done: it
        // takes the box out of sight.
        PostMessageA(self->window, kEditKeyMessage, wParam == VK_RETURN ? 1 : 0, 0);
        return 0;
    }
    if (message == WM_KEYDOWN && control && (wParam == 'A')) {
        SendMessageA(box, EM_SETSEL, 0, -1);
        return 0;
    }
    // The characters of those keys would only make the control beep.
    if (message == WM_CHAR && (wParam == '\r' || wParam == 0x1B || wParam == 0x01)) return 0;
    return CallWindowProcA(self->editBoxDefault, box, message, wParam, lParam);
}

Win32EditorWindow::~Win32EditorWindow() {
    // handle.wake stays set: a host thread may be reading it right now, and
    // with the window forgotten it finds nothing to wake.
    forgetWindow(&handle);
    releaseBackBuffer();
    if (editBox) {
        SetWindowLongPtrA(editBox, GWLP_USERDATA, 0);
        DestroyWindow(editBox);
    }
    editBox = nullptr;
    if (editBoxFont) DeleteObject(editBoxFont);
    editBoxFont = nullptr;
    if (window) {
        HWND closing = window;
        // No later message may reach this object.
        SetWindowLongPtrA(closing, GWLP_USERDATA, 0);
        window = nullptr;
        DestroyWindow(closing);
        --liveWindows;
    }
    unregisterWindowClassIfUnused();
}

void Win32EditorWindow::presentBackBuffer(int32_t w, int32_t h) {
    if (!window) return;
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    if (target && backDC) BitBlt(target, 0, 0, w, h, backDC, 0, 0, SRCCOPY);
    EndPaint(window, &paint);
}

void Win32EditorWindow::invalidate() {
    if (window) InvalidateRect(window, nullptr, FALSE);
}

bool Win32EditorWindow::shiftDown() { return GetKeyState(VK_SHIFT) < 0; }

void Win32EditorWindow::setEditBoxText(const char* text) {
    if (editBox) SetWindowTextA(editBox, text ? text : "");
}

int32_t Win32EditorWindow::editBoxText(char* text, int32_t capacity) {
    if (!text || capacity <= 0) return 0;
    text[0] = 0;
    if (!editBox) return 0;
    const int n = GetWindowTextA(editBox, text, capacity);
    text[capacity - 1] = 0;
    return n < 0 ? 0 : n;
}

void Win32EditorWindow::moveEditBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (editBox) MoveWindow(editBox, x, y, w, h, TRUE);
}

// A single-file open dialog, used for saving as well, with only
// OFN_PATHMUSTEXIST: a new name may be typed for saving.
bool Win32EditorWindow::chooseFile(const FileDialogRequest& request, FileChosenFn chosen, void* context) {
    if (!chosen || choosingFile) return false;
    choosingFile = true;
    const char* path = runOpenFileDialog(request) ? lastChosenFile : nullptr;
    choosingFile = false;
    chosen(context, path);
    // What the answer changed is painted now, as the dialog closes: the
    // invalidation alone would wait for the host's loop to fetch the paint,
    // and a host that does not fetch it soon (or only with its next input)
    // would go on showing the sound before.
    if (window) UpdateWindow(window);
    return true;
}

// The modal dialog: while it is open its own loop delivers this thread's
// messages, the host's included. The chosen path lands in lastChosenFile.
bool Win32EditorWindow::runOpenFileDialog(const FileDialogRequest& request) {
    // The name offered for saving is the buffer's first content.
    lastChosenFile[0] = 0;
    const char* offered = request.forSaving && request.suggestedName ? request.suggestedName : "";
    if (std::strlen(offered) < sizeof lastChosenFile) std::strcpy(lastChosenFile, offered);
    // One filter entry: description NUL pattern NUL, and a closing NUL.
    char filter[128];
    std::memset(filter, 0, sizeof filter);
    const size_t description = std::strlen(request.filterDescription ? request.filterDescription : "");
    const size_t pattern = std::strlen(request.filterPattern ? request.filterPattern : "");
    if (description + pattern + 3 <= sizeof filter) {
        std::memcpy(filter, request.filterDescription, description);
        std::memcpy(filter + description + 1, request.filterPattern, pattern);
    }
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = filter[0] ? filter : nullptr;
    dialog.lpstrFile = lastChosenFile;
    dialog.nMaxFile = sizeof lastChosenFile;
    dialog.lpstrInitialDir = request.initialDirectory && request.initialDirectory[0] ? request.initialDirectory : nullptr;
    dialog.lpstrTitle = request.title;
    dialog.Flags = OFN_PATHMUSTEXIST;
    dialog.lpstrDefExt = request.defaultExtension;
    if (!GetOpenFileNameA(&dialog)) return false;
    // The dialog refuses a path its buffer cannot hold, so one that fills it
    // was cut and would name another file.
    return lastChosenFile[0] != 0 && std::memchr(lastChosenFile, 0, sizeof lastChosenFile - 1) != nullptr;
}

void Win32EditorWindow::processEvents() {
    // The host's message loop delivers this window's messages; what is left
    // is a repaint a host thread asked for, should its wake have been missed.
    if (window && handle.repaintRequested.load(std::memory_order_acquire)) invalidate();
}

bool Win32EditorWindow::startIdleTimer(uint32_t periodMs, IdleFn idle, void* context) {
    if (!window || !idle) return false;
    idleFn = idle;
    idleContext = context;
    if (SetTimer(window, kIdleTimerId, periodMs, nullptr) != 0) return true;
    idleFn = nullptr;
    idleContext = nullptr;
    return false;
}

void Win32EditorWindow::stopIdleTimer() {
    if (window && idleFn) KillTimer(window, kIdleTimerId);
    idleFn = nullptr;
    idleContext = nullptr;
}

LRESULT CALLBACK Win32EditorWindow::editorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* self = static_cast<Win32EditorWindow*>(create->lpCreateParams);
        DragAcceptFiles(hwnd, TRUE);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self) {
            self->window = hwnd;
            self->editBox = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, hwnd,
                                            reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditBoxId)),
                                            create->hInstance, nullptr);
        }
        return 0;
    }
    auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Before WM_CREATE and after close the window holds no editor.
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

bool Win32EditorWindow::commandKey(WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shifted = GetKeyState(VK_SHIFT) < 0;
    if (control && key == 'Z') return handleCommandKey(session, shifted ? CommandKey::redo : CommandKey::undo);
    if (control && key == 'Y') return handleCommandKey(session, CommandKey::redo);
    if (!session.menu.open) return false;
    switch (key) {
    case VK_UP: return handleCommandKey(session, CommandKey::up);
    case VK_DOWN: return handleCommandKey(session, CommandKey::down);
    case VK_LEFT: return handleCommandKey(session, CommandKey::left);
    case VK_RIGHT: return handleCommandKey(session, CommandKey::right);
    case VK_RETURN: return handleCommandKey(session, CommandKey::enter);
    case VK_ESCAPE: return handleCommandKey(session, CommandKey::escape);
    default: return false;
    }
}

namespace {

LRESULT passToParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND parent = GetParent(hwnd)) return SendMessageA(parent, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

EditorKey editorKeyOf(WPARAM key) {
    switch (key) {
    case VK_TAB: return GetKeyState(VK_SHIFT) < 0 ? EditorKey::backTab : EditorKey::tab;
    case VK_UP: return EditorKey::up;
    case VK_DOWN: return EditorKey::down;
    case VK_LEFT: return EditorKey::left;
    case VK_RIGHT: return EditorKey::right;
    case VK_PRIOR: return EditorKey::pageUp;
    case VK_NEXT: return EditorKey::pageDown;
    case VK_HOME: return EditorKey::home;
    case VK_END: return EditorKey::end;
    case VK_RETURN: return EditorKey::enter;
    case VK_SPACE: return EditorKey::space;
    default: return EditorKey::other;
    }
}

}  // namespace

LRESULT Win32EditorWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window;
    switch (message) {
        case WM_PAINT:
            takeForeignRepaint(session, handle);
            paintEditor(session);
            return 0;
        case WM_PRINTCLIENT:
            // Hands over what the window shows: the last picture painted.
            if (backDC) BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, width, height, backDC, 0, 0, SRCCOPY);
            return 0;
        case WM_KEYDOWN:
            // The editor's keys are its own; every other key goes on to the
            // host's window, as do the releases and characters of those.
            if (commandKey(wParam) || handleKey(session, editorKeyOf(wParam))) return 0;
            return passToParent(hwnd, message, wParam, lParam);
        case WM_KEYUP:
            if (session.keyFocus && editorKeyOf(wParam) != EditorKey::other) return 0;
            return passToParent(hwnd, message, wParam, lParam);
        case WM_CHAR:
            if (session.keyFocus && (wParam == '\t' || wParam == '\r' || wParam == ' ')) return 0;
            return passToParent(hwnd, message, wParam, lParam);
        case WM_TIMER:
            if (wParam == kIdleTimerId && idleFn) idleFn(idleContext);
            return 0;
        case kEditKeyMessage:
            handleEditKey(session, wParam ? EditKey::commit : EditKey::cancel);
            return 0;
        case kDpiChangedAfterParent:
            // The window moved to a monitor of another DPI: unless the user
            // chose a zoom, the editor follows the monitor.
            applyZoom(session, openingZoom(*session.core, displayZoomPercent(GetParent(hwnd), 0)));
            return 0;
        case WM_RBUTTONDOWN: {
            const bool handled = handleMouse(session, MouseEvent{MouseMessage::rightButtonDown, signedLow(lParam),
                                                                 signedHigh(lParam), nullptr});
            // The open menu's keys come here while it is open.
            if (session.menu.open) SetFocus(hwnd);
            return handled ? 0 : DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_MOUSELEAVE:
            trackingLeave = false;
            handleMouse(session, MouseEvent{MouseMessage::leave, 0, 0, nullptr});
            return 0;
        case WM_MOUSEWHEEL: {
            // One notch is 120; finer wheels send less and add up.
            wheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
            const int32_t steps = wheelRemainder / WHEEL_DELTA;
            wheelRemainder -= steps * WHEEL_DELTA;
            POINT at{signedLow(lParam), signedHigh(lParam)};   // screen coordinates
            ScreenToClient(hwnd, &at);
            if (steps != 0 &&
                handleMouse(session, MouseEvent{MouseMessage::wheel, int32_t(at.x), int32_t(at.y), nullptr, steps}))
                return 0;
            // The host (the parent) may scroll with what the editor does not take.
            return steps == 0 ? 0 : DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_LBUTTONDOWN:
            SetCapture(hwnd);
            // The keys follow the pointer into the editor; those it does not
            // use go back to the host.
            if (GetFocus() != hwnd) SetFocus(hwnd);
            break;
        case WM_LBUTTONUP:
            ReleaseCapture();
            break;
        case WM_NCDESTROY:
            // The host destroyed its window (and with it this child) first.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            forgetWindow(&handle);
            window = nullptr;
            editBox = nullptr;
            --liveWindows;
            return DefWindowProcA(hwnd, message, wParam, lParam);
        default:
            break;
    }
    if (passMouse(message, wParam, lParam)) return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool Win32EditorWindow::passMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            if (!trackingLeave) {
                TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
                trackingLeave = TrackMouseEvent(&track) != 0;
            }
            return handleMouse(session, MouseEvent{MouseMessage::move, signedLow(lParam), signedHigh(lParam), nullptr});
        case WM_LBUTTONDBLCLK:
            return handleMouse(session,
                               MouseEvent{MouseMessage::doubleClick, signedLow(lParam), signedHigh(lParam), nullptr});
        case WM_LBUTTONDOWN:
            return handleMouse(session,
                               MouseEvent{MouseMessage::buttonDown, signedLow(lParam), signedHigh(lParam), nullptr});
        case WM_LBUTTONUP:
            return handleMouse(session,
                               MouseEvent{MouseMessage::buttonUp, signedLow(lParam), signedHigh(lParam), nullptr});
        case WM_DROPFILES: {
            HDROP drop = reinterpret_cast<HDROP>(wParam);
            // Where the pointer is, relative to the editor window.
            POINT pointer{0, 0};
            RECT frame{0, 0, 0, 0};
            GetCursorPos(&pointer);
            GetWindowRect(window, &frame);
            char file[kDialogPathCapacity];
            file[0] = 0;
            if (!DragQueryFileA(drop, 0, file, sizeof file)) file[0] = 0;
            DragFinish(drop);
            handleMouse(session, MouseEvent{MouseMessage::dropFiles, int32_t(pointer.x - frame.left),
                                            int32_t(pointer.y - frame.top), file});
            return true;
        }
        default:
            return false;
    }
}
