#pragma once
// MIDI from one Windows MIDI input device (winmm), chosen in the menu. The
// driver calls back on a thread of its own, the one producer of the
// instance's ring.
#include <string>
#include <vector>

#include "audio_system.h"

class WinmmMidiInput {
public:
    ~WinmmMidiInput() { close(); }
    // Opens device `index` (-1: none yet).
    void open(AppInstance& app, int index);
    void close();
    std::vector<DeviceChoice> sources();
    // Opens the named device in place of the open one; picking the open one closes it.
    bool choose(const std::string& name);

private:
    bool openIndex(int index);
    AppInstance* app = nullptr;
    void* handle = nullptr;   // HMIDIIN
    int opened = -1;
};
