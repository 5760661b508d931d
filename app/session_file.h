#pragma once
// The last session in a file of the user's configuration folder: the
// application's settings as lines of text, then the sound's host-state
// bytes. A file is written beside its place and renamed over it, so a crash
// mid-write leaves the previous session whole.
//
//   kor041-session 1
//   program 6
//   channel 0          (0 every channel, 1..16 one)
//   audio <device>     (empty: the system's default)
//   midi <device>
//   buffer 256         (0: what the audio system has)
//   state 436
//   <436 bytes>
#include <cstdint>
#include <string>
#include <vector>

struct Session {
    int32_t program = 0;
    int32_t midiChannel = 0;
    std::string audioDevice;
    std::string midiDevice;
    int32_t bufferFrames = 0;
    std::vector<uint8_t> state;

    std::string encode() const;
    // False, with the reason, for anything but a whole, well-formed session.
    bool decode(const std::string& bytes, std::string& problem);
};

enum class SessionRead { loaded, missing, damaged };
SessionRead readSessionFile(const std::string& path, Session& session, std::string& problem);
bool writeSessionFile(const std::string& path, const Session& session, std::string& error);

// <config>/kor041/session: $XDG_CONFIG_HOME or ~/.config on Linux,
// %APPDATA% on Windows; empty when none of them is set.
std::string defaultSessionPath();
