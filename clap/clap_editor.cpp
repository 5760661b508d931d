/*
 * Runs the synth editor as a child of a window the host supplies, driven by host callbacks. create
 * only marks the editor as wanted; setParent builds the window, starts the session and registers a
 * timer and file descriptor, whose callbacks both end in idle. Edits go the other way: the core's
 * host link, filled in by connect, puts reports in a ring that sendReports later empties into CLAP
 * events. Size calls work on the core's editorScale, so they answer before a window exists. close
 * undoes setParent and can be called repeatedly.
 */
#include "clap_editor.h"

#include <cstring>

#include "editor_commands.h"
#include "editor_lifecycle.h"
#include "editor_zoom.h"
#include "parameter_table.h"
#include "platform/platform_window.h"
#include "zoom.h"

namespace {

#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
#endif

template <typename Extension>
const Extension* hostExtension(const clap_host* host, const char* id) {
    // Null covers a missing host, a host without get_extension and an extension it does not offer,
    // so callers need one test.
    return host && host->get_extension ? static_cast<const Extension*>(host->get_extension(host, id)) : nullptr;
}

void queue(ClapEditor& e, ClapEditor::Kind kind, int32_t index, float value) {
    // Both counters run freely and the slot is the remainder: with written 1030 and read 10, 1020
    // reports wait and the next goes to slot 6. Unsigned subtraction keeps the count right when a
    // counter wraps, and the slots stay in sequence because 1024 divides 2^32. The acquire load
    // ensures the reader has finished with a slot before it is reused.
    const uint32_t w = e.written.load(std::memory_order_relaxed);
    // A full queue drops the report: the host reads the value again anyway.
    if (w - e.read.load(std::memory_order_acquire) >= ClapEditor::kReportCapacity) return;
    e.reports[w % ClapEditor::kReportCapacity] = {kind, index, value};
    // Published only after the slot is filled, or the reader could take a half-written report.
    e.written.store(w + 1, std::memory_order_release);
    if (const auto* params = hostExtension<clap_host_params>(e.host, CLAP_EXT_PARAMS))
        params->request_flush(e.host);   // taken by the next process call, or by a flush
}

void beginEdit(void* context, int32_t index) { queue(*static_cast<ClapEditor*>(context), ClapEditor::gestureBegin, index, 0.0f); }
void endEdit(void* context, int32_t index) { queue(*static_cast<ClapEditor*>(context), ClapEditor::gestureEnd, index, 0.0f); }
void edited(void* context, int32_t index, float value) {
    queue(*static_cast<ClapEditor*>(context), ClapEditor::value, index, value);
}
void displayChanged(void* context) {
    const ClapEditor& e = *static_cast<ClapEditor*>(context);
    if (const auto* params = hostExtension<clap_host_params>(e.host, CLAP_EXT_PARAMS))
        params->rescan(e.host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
    // Marking the state dirty tells the host that its saved project no longer matches the sound.
    if (const auto* state = hostExtension<clap_host_state>(e.host, CLAP_EXT_STATE)) state->mark_dirty(e.host);
}
bool resizeFrame(void* context, int32_t width, int32_t height) {
    const ClapEditor& e = *static_cast<ClapEditor*>(context);
    const auto* gui = hostExtension<clap_host_gui>(e.host, CLAP_EXT_GUI);
    return gui && gui->request_resize(e.host, uint32_t(width), uint32_t(height));
}

bool isSupported(const clap_plugin*, const char* api, bool floating) {
    return !floating && api && std::strcmp(api, kWindowApi) == 0;
}
bool preferredApi(const clap_plugin*, const char** api, bool* floating) {
    *api = kWindowApi;
    *floating = false;
    return true;
}
bool create(const clap_plugin* p, const char* api, bool floating) {
    ClapEditor& e = editorOf(p);
    // A second create without a destroy between is refused.
    if (!isSupported(p, api, floating) || e.created) return false;
    e.created = true;
    return true;
}
void destroy(const clap_plugin* p) {
    ClapEditor& e = editorOf(p);
    // hostScale survives this, so an editor created again still opens by the host's scale.
    e.close();
    e.created = false;
}
// The host's scale picks the zoom step the editor opens at, as a display's
// does for the VST editor (the user's own choice still comes first).
bool setScale(const clap_plugin* p, double scale) {
    ClapEditor& e = editorOf(p);
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0)) return false;
    e.hostScale = scale;
    // With a window open the scale is only remembered; the zoom on screen stays.
    if (!e.window) e.core->editorScale = zoomScale(openingZoom(*e.core, nearestZoomStep(scale), true));
    return true;
}
bool getSize(const clap_plugin* p, uint32_t* width, uint32_t* height) {
    const SynthCore& core = *editorOf(p).core;
    *width = uint32_t(editorPixelWidth(core));
    *height = uint32_t(editorPixelHeight(core));
    return true;
}
bool canResize(const clap_plugin*) { return true; }
// Both directions may be resized, but the width to height ratio is held at that of the unscaled
// editor.
bool resizeHints(const clap_plugin* p, clap_gui_resize_hints* hints) {
    const SynthCore& core = *editorOf(p).core;
    *hints = {true, true, true, uint32_t(core.editorWidth), uint32_t(core.editorHeight)};
    return true;
}
bool adjustSize(const clap_plugin* p, uint32_t* width, uint32_t* height) {
    const SynthCore& core = *editorOf(p).core;
    // The host's size is replaced by the exact pixel size of one zoom step, computed just as
    // setSize checks it.
    const float scale = zoomScale(zoomStepForSize(core, *width, *height));
    *width = uint32_t(scaledLength(core.editorWidth, scale));
    *height = uint32_t(scaledLength(core.editorHeight, scale));
    return true;
}
bool setSize(const clap_plugin* p, uint32_t width, uint32_t height) {
    ClapEditor& e = editorOf(p);
    const SynthCore& core = *e.core;
    const int32_t step = zoomStepForSize(core, width, height);
    const float scale = zoomScale(step);
    // Only a step's exact size is taken: where the step gives 1200 by 900, a request for 1201 by
    // 900 fails and changes nothing.
    if (uint32_t(scaledLength(core.editorWidth, scale)) != width ||
        uint32_t(scaledLength(core.editorHeight, scale)) != height)
        return false;
    if (e.window) applyZoom(e.session, step);
    else e.core->editorScale = scale;
    return true;
}

void idle(ClapEditor& e) {
    // Cleared in one exchange, so a value arriving afterwards raises the flag again for the next
    // idle. It is consumed even without a window, since setParent invalidates a new one whole.
    const bool hostChanged = e.hostChanged.exchange(0) != 0;
    if (!e.window) return;
    if (hostChanged) invalidateEditorWindow(&e.handle);
    editorIdle(e.session);
    e.window->processEvents();
}

bool setParent(const clap_plugin* p, const clap_window* parent) {
    ClapEditor& e = editorOf(p);
    if (!e.created || !parent) return false;
    // Parenting again first drops the old window and its registrations, whose ids would otherwise
    // be overwritten and never unregistered.
    e.close();
    // A host scale has already set the zoom in setScale; without one the display decides.
    if (e.hostScale <= 0.0) e.core->editorScale = zoomScale(openingZoom(*e.core, displayZoomPercent(nullptr, 0)));
#ifdef _WIN32
    void* native = parent->win32;
#else
    // An X11 window is an integer id, carried here in a pointer-sized value.
    void* native = reinterpret_cast<void*>(uintptr_t(parent->x11));
#endif
    PlatformWindow* window = createPlatformWindow(e.session, e.handle, native, 0, editorPixelWidth(*e.core),
                                                  editorPixelHeight(*e.core));
    // e.window is still null here, so after a failure the editor stays created and the host may
    // call setParent again.
    if (!window || !window->exists()) {
        delete window;
        return false;
    }
    e.window = window;
    e.handle.platformWindow = window;
    beginEditorSession(e.session, e.handle, window);
    window->invalidate();
    // A refused timer does not stop the editor opening; the invalid id tells close there is
    // nothing to unregister.
    if (const auto* timers = hostExtension<clap_host_timer_support>(e.host, CLAP_EXT_TIMER_SUPPORT))
        if (!timers->register_timer(e.host, kEditorIdlePeriodMs, &e.timer)) e.timer = CLAP_INVALID_ID;
    const auto* fds = hostExtension<clap_host_posix_fd_support>(e.host, CLAP_EXT_POSIX_FD_SUPPORT);
    // The descriptor is stored only once registered, so close never unregisters one the host did
    // not accept.
    if (fds && window->eventFd() >= 0 && fds->register_fd(e.host, window->eventFd(), CLAP_POSIX_FD_READ))
        e.fd = window->eventFd();
    // One pass at once, without waiting for the host's first callback.
    idle(e);
    return true;
}
bool setTransient(const clap_plugin*, const clap_window*) { return false; }
void suggestTitle(const clap_plugin*, const char*) {}
// show and hide change nothing and only report whether a window exists.
bool show(const clap_plugin* p) { return editorOf(p).window != nullptr; }
bool hide(const clap_plugin* p) { return editorOf(p).window != nullptr; }

void onTimer(const clap_plugin* p, clap_id id) {
    ClapEditor& e = editorOf(p);
    if (id == e.timer) idle(e);
}
void onFd(const clap_plugin* p, int fd, uint32_t) {
    ClapEditor& e = editorOf(p);
    if (fd == e.fd) idle(e);
}

}  // namespace

// The core keeps this object's address as its callback context, so the editor must stay in place
// while the core can report.
void ClapEditor::connect(const clap_plugin* owner, const clap_host* h, SynthCore& c) {
    plugin = owner;
    host = h;
    core = &c;
    session.core = &c;
    c.editorCommand = runEditorCommand;
    c.host.context = this;
    c.host.beginEdit = beginEdit;
    c.host.endEdit = endEdit;
    c.host.parameterEdited = edited;
    c.host.displayChanged = displayChanged;
    c.host.resize = resizeFrame;
}

void ClapEditor::sendReports(const clap_output_events* out) {
    // Reports queued after this load wait for the next call.
    const uint32_t w = written.load(std::memory_order_acquire);
    uint32_t r = read.load(std::memory_order_relaxed);
    for (; r != w; ++r) {
        const Report& report = reports[r % kReportCapacity];
        // Skipped reports are still consumed; with no output list the whole queue is discarded.
        if (!out || report.index < 0 || report.index >= kParams) continue;
        if (report.kind == value) {
            const ConversionLaw& law = parameterTable[report.index].law();
            // Settings that take whole numbers are rounded by their law first, so the host
            // receives a value the parameter can hold.
            const float setting = law.whole ? float(law.wholeSettingFor(report.value)) : law.settingFor(report.value);
            clap_event_param_value event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            event.param_id = clap_id(report.index);
            // In CLAP -1 is a wildcard: the value applies to the parameter as a whole, not to one
            // note.
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = law.unitsOf(setting);
            out->try_push(out, &event.header);
        } else {
            clap_event_param_gesture event{};
            event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID,
                            uint16_t(report.kind == gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                 : CLAP_EVENT_PARAM_GESTURE_END),
                            0};
            event.param_id = clap_id(report.index);
            out->try_push(out, &event.header);
        }
    }
    // Stored once, after the last report is read; this hands the slots back to queue.
    read.store(r, std::memory_order_release);
}

void ClapEditor::close() {
    // Callbacks are unregistered while the window still exists, so the host has none left that
    // lead to a deleted one.
    if (timer != CLAP_INVALID_ID)
        if (const auto* timers = hostExtension<clap_host_timer_support>(host, CLAP_EXT_TIMER_SUPPORT))
            timers->unregister_timer(host, timer);
    timer = CLAP_INVALID_ID;
    if (fd >= 0)
        if (const auto* fds = hostExtension<clap_host_posix_fd_support>(host, CLAP_EXT_POSIX_FD_SUPPORT))
            fds->unregister_fd(host, fd);
    fd = -1;
    if (!window) return;
    // The session ends while its handle still points to a live window; only then is the pointer
    // cleared and the window deleted.
    endEditorSession(session, handle);
    handle.platformWindow = nullptr;
    delete window;
    window = nullptr;
}

// Entries are matched by position, and show and hide share a signature, so swapping them would
// still compile.
const clap_plugin_gui clapGui = {isSupported, preferredApi, create,      destroy,  setScale,
                                 getSize,     canResize,    resizeHints, adjustSize, setSize,
                                 setParent,   setTransient, suggestTitle, show,    hide};
const clap_plugin_timer_support clapTimerSupport = {onTimer};
const clap_plugin_posix_fd_support clapFdSupport = {onFd};
