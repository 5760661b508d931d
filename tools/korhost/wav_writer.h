#pragma once
// Writes rendered blocks to a WAV file, 32-bit float or 24-bit integer.
#include <cstdint>
#include <string>
#include <vector>

struct WavWriter {
    void* file = nullptr;         // the open file and what its header needs
    int32_t channels = 0;
    std::vector<float> interleaved;

    bool open(const std::string& path, int32_t sampleRate, int32_t channelCount, bool pcm24,
              std::string& error);
    bool write(float* const* planar, int32_t frames);
    bool close();
    ~WavWriter() { close(); }
};
