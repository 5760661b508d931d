#pragma once
// CPU cost of a module for held chords of several sizes, with a chosen
// parameter (the chorus amount, for this instrument) off and on.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "plugin_host.h"
#include "render.h"

struct BenchSettings {
    SessionSettings session;            // rate, block size, parameters
    double seconds = 10.0;              // measured audio per case
    double warmUpSeconds = 1.0;
    int32_t repeats = 3;                // each case runs this often; the fastest run counts
    int64_t minimumCpuNanoseconds = 250000000;   // measuring goes on until this much CPU time
    int32_t switchParam = 26;           // -1: measure one setting only
    float switchOff = 0.0f, switchOn = 1.0f;
    std::vector<int32_t> voiceCounts{0, 1, 8, 16};
};

struct BenchResult {
    int32_t voices;
    bool switchedOn;
    double cpuNanoseconds;
    int64_t frames;
    double rms;                         // of the last block: shows the voices still sound

    double nsPerFrame() const { return frames ? cpuNanoseconds / double(frames) : 0.0; }
};

// Runs every case on a fresh instance of module; false with error if one
// cannot be created or set up.
bool runBench(const PluginModule& module, const BenchSettings& settings, std::vector<BenchResult>& results,
              std::string& error);
void printBench(const BenchSettings& settings, const std::vector<BenchResult>& results, FILE* out);
