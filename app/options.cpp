/*
 * Reads the arguments from left to right into the fields of Options and stops at the first one it
 * cannot accept, with the reason in `problem`. Options that need a value draw it through one
 * helper, which moves the loop's own index past it. Port names and the state path are stored
 * unchecked; whoever uses them finds out whether they work.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>

const char kUsageText[] =
    "usage: kor041 [options]\n"
    "  --no-gui          run without a window (stop it with Ctrl-C or a TERM signal)\n"
    "  --connect         connect the outputs to the system's playback ports and\n"
    "                    every MIDI source to the input\n"
    "  --to PORT         connect out_l to PORT (given twice: out_r to the second)\n"
    "  --from PORT       connect the MIDI source PORT to the input (may be repeated)\n"
    "  --channel N       listen to MIDI channel N (1-16), or to every channel (omni)\n"
    "  --low-latency     play without the 11 ms look-ahead that puts program\n"
    "                    changes exactly at their frame (they then come a moment late)\n"
    "  --state FILE      keep the session in FILE instead of the configuration folder\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

bool Options::parse(int argc, const char* const* argv, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument whatever it looks like, so "--state --help" names a file
        // "--help". A missing or empty one is refused.
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                problem = option + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (option == "--help" || option == "-h") help = true;
        else if (option == "--version") version = true;
        else if (option == "--no-gui") noGui = true;
        else if (option == "--connect") connect = true;
        else if (option == "--low-latency") lowLatency = true;
        else if (option == "--to") {
            if (!value(text)) return false;
            if (audioTo.size() == 2) {
                problem = "--to names at most two ports";
                return false;
            }
            audioTo.push_back(text);
        } else if (option == "--from") {
            if (!value(text)) return false;
            midiFrom.push_back(text);
        } else if (option == "--state") {
            // Given twice, the last file wins.
            if (!value(statePath)) return false;
        } else if (option == "--channel") {
            if (!value(text)) return false;
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // omni is stored as 0, apart from the default -1, which leaves the session's channel
            // in force. Otherwise the whole text must be a number: "5x" stops at the x and is
            // refused, as is 17.
            if (text == "omni") channel = 0;
            else if (end != text.c_str() && !*end && n >= 1 && n <= 16) channel = int32_t(n);
            else {
                problem = "--channel takes 1 to 16 or omni, not \"" + text + "\"";
                return false;
            }
        } else {
            problem = "unknown option \"" + option + "\" (kor041 --help lists them)";
            return false;
        }
    }
    return true;
}
