#pragma once
// The editor of one instance through the gui extension: the same editor as
// the VST module's, in a child of the host's window, its window-system work
// done from the host's event loop (its X connection through posix-fd-support,
// idle work through timer-support), never from a thread of its own.
//
// What the user changes reaches the host as output events: the editor's
// reports are queued here on the host's main thread and taken by the next
// process call, or through params.flush once request_flush has asked for one
// while the host is not processing.
#include <atomic>
#include <cstdint>

#include "clap_abi.h"
#include "editor_session.h"
#include "editor_window.h"
#include "synth_core.h"

class PlatformWindow;

struct ClapEditor {
    enum Kind : uint8_t { gestureBegin, value, gestureEnd };
    struct Report {
        Kind kind;
        int32_t index;
        float value;   // normalised
    };
    static constexpr uint32_t kReportCapacity = 1024;

    const clap_plugin* plugin = nullptr;
    const clap_host* host = nullptr;
    SynthCore* core = nullptr;
    EditorSession session;
    EditorWindowHandle handle;
    PlatformWindow* window = nullptr;
    bool created = false;
    double hostScale = 0.0;   // 0 until the host gives one
    clap_id timer = CLAP_INVALID_ID;
    int fd = -1;
    // One writer (the main thread), one reader (process or flush).
    Report reports[kReportCapacity];
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> read{0};
    // Raised where a host's value was taken: the window shows it at the next idle.
    std::atomic<uint8_t> hostChanged{0};

    // The host link entries the editor reports through; set at init.
    void connect(const clap_plugin* plugin, const clap_host* host, SynthCore& core);
    // Every queued report as events on out: gestures as they are, values in
    // the parameter's units.
    void sendReports(const clap_output_events* out);
    // Closes the window; the host's destroy and the instance's end.
    void close();
};

// The instance's editor, for the extension's entries (kor_clap.cpp).
ClapEditor& editorOf(const clap_plugin* plugin);

extern const clap_plugin_gui clapGui;
extern const clap_plugin_timer_support clapTimerSupport;
extern const clap_plugin_posix_fd_support clapFdSupport;
