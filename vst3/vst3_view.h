#pragma once
// The editor of one instance as a VST3 view: the same editor as the VST
// module's, in a child of the host's window (X11EmbedWindowID on Linux, HWND
// on Windows), sized by the zoom steps. On Linux its X connection and idle
// work run from the host's run loop (an event handler on the connection, a
// timer), never from a thread of its own.
#include <atomic>
#include <cstdint>

#include "synth_core.h"
#include "vst3_abi.h"

class Vst3View;

// What the instance does with its view.
struct Vst3ViewOwner {
    vst3::FUnknown* object;   // referenced while the view lives
    SynthCore* core;
    Vst3View** slot;          // the instance's pointer to its open view, cleared when it goes
    // Raised where a host's change was made: the window shows it at its next idle.
    std::atomic<uint8_t>* hostChanged;
};

// A new view with one reference; null when it cannot be made.
Vst3View* createVst3View(const Vst3ViewOwner& owner);
vst3::IPlugView* asPlugView(Vst3View* view);
// The window closed, before the instance's engine goes.
void closeVst3View(Vst3View* view);
// The zoom menu's new size, asked of the host's frame; false when it will not.
bool resizeVst3View(Vst3View* view, int32_t width, int32_t height);
