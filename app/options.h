#pragma once
// The command line. Every refusal is one line naming the option.
#include <cstdint>
#include <string>
#include <vector>

struct Options {
    bool help = false;
    bool version = false;
    bool noGui = false;
    bool connect = false;               // playback ports and every MIDI source
    bool lowLatency = false;            // no look-ahead: program changes a moment late
    std::vector<std::string> audioTo;   // --to: out_l to the first, out_r to the second (or the first)
    std::vector<std::string> midiFrom;  // --from: MIDI sources
    std::string statePath;              // empty: the user's configuration folder
    int32_t channel = -1;               // --channel: 0 omni, 1..16; -1 as the session had it

    // False with `problem` set for an unknown option or a bad value.
    bool parse(int argc, const char* const* argv, std::string& problem);
};

extern const char kUsageText[];
