#include "wav_writer.h"

#include <sndfile.h>

bool WavWriter::open(const std::string& path, int32_t sampleRate, int32_t channelCount, bool pcm24,
                     std::string& error) {
    close();
    if (channelCount < 1) {
        error = "the module has no outputs";
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    // Float samples go in the extensible header, which tools expect for any
    // format beyond 16-bit integers; the 24-bit file keeps the plain one.
    info.format = pcm24 ? (SF_FORMAT_WAV | SF_FORMAT_PCM_24) : (SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!handle) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The peak chunk carries a time stamp; without it the same render gives
    // the same bytes.
    sf_command(handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer output clips instead of wrapping round.
    if (pcm24) sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file = handle;
    channels = channelCount;
    return true;
}

bool WavWriter::write(float* const* planar, int32_t frames) {
    if (!file) return false;
    interleaved.resize(size_t(frames) * size_t(channels));
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            interleaved[size_t(i) * size_t(channels) + size_t(c)] = planar[c][i];
    return sf_writef_float(static_cast<SNDFILE*>(file), interleaved.data(), frames) == frames;
}

bool WavWriter::close() {
    if (!file) return true;
    bool ok = sf_close(static_cast<SNDFILE*>(file)) == 0;
    file = nullptr;
    return ok;
}
