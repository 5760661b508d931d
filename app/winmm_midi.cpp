/*
 * Lists the winmm inputs, keeps at most one open and passes its short messages to the instance's
 * ring. The menu's calls run the open and close methods, while `received` runs on the driver's
 * thread with the instance as its context, so the instance must outlive the open device.
 */
#include "winmm_midi.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

std::string deviceName(UINT index) {
    MIDIINCAPSA caps{};
    if (midiInGetDevCapsA(index, &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
    return caps.szPname;
}

// The message is packed from the low byte up: 0x007F3C90 becomes 0x90, 0x3C, 0x7F.
void CALLBACK received(HMIDIIN, UINT message, DWORD_PTR context, DWORD_PTR data, DWORD_PTR) {
    if (message != MIM_DATA) return;
    auto* app = reinterpret_cast<AppInstance*>(context);
    const uint32_t bytes = uint32_t(data);
    // A full ring drops the message rather than wait for the audio thread.
    app->incoming.push({uint8_t(bytes), uint8_t(bytes >> 8), uint8_t(bytes >> 16)});
}

}  // namespace

void WinmmMidiInput::open(AppInstance& owner, int index) {
    app = &owner;
    if (index >= 0) openIndex(index);
}

// The previous input is closed first, so a failure leaves none open.
bool WinmmMidiInput::openIndex(int index) {
    close();
    if (!app || index < 0 || UINT(index) >= midiInGetNumDevs()) return false;
    HMIDIIN device = nullptr;
    if (midiInOpen(&device, UINT(index), DWORD_PTR(received), DWORD_PTR(app), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return false;
    midiInStart(device);
    handle = device;
    opened = index;
    return true;
}

void WinmmMidiInput::close() {
    if (!handle) return;
    auto* device = static_cast<HMIDIIN>(handle);
    // Reset before close, since midiInClose fails while input buffers are still queued.
    midiInStop(device);
    midiInReset(device);
    midiInClose(device);
    handle = nullptr;
    opened = -1;
}

std::vector<DeviceChoice> WinmmMidiInput::sources() {
    std::vector<DeviceChoice> out;
    const UINT count = midiInGetNumDevs();
    for (UINT i = 0; i < count; ++i) out.push_back({deviceName(i), int(i) == opened});
    return out;
}

// Inputs are matched by name, so the first of two equal names wins.
bool WinmmMidiInput::choose(const std::string& name) {
    const UINT count = midiInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        if (deviceName(i) != name) continue;
        if (int(i) == opened) {
            close();
            return true;
        }
        return openIndex(int(i));
    }
    return false;
}
