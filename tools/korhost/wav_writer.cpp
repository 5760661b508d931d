// WavWriter: a RIFF/WAVE writer for the two formats the host offers, the
// same bytes on every platform (mingw-w64 has no sound file library). The
// header is written with zero sizes and completed at close.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "wav_writer.h"

namespace {

struct PlainWavFile {
    std::FILE* stream;
    bool pcm24;
    int32_t sampleRate;
    uint64_t dataBytes;
    bool failed;
};

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// RIFF sizes are 32 bits; stop a little before they would wrap.
constexpr uint64_t kMaxDataBytes = 0xFFFFFF00u;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// RIFF header, "fmt ", "fact" and the "data" chunk header. Float samples
// take the plain IEEE float format with its empty extension (18 bytes of
// "fmt "): sox warns about float samples in the extensible header, which
// ends where it expects that extension. 24-bit samples take the extensible
// header, as readers expect for integers wider than 16 bits.
constexpr size_t kMaxHeaderBytes = 80;
constexpr size_t kRiffSizeAt = 4;
constexpr uint16_t kFormatExtensible = 0xFFFE;

size_t formatBytes(bool pcm24) { return pcm24 ? 40 : 18; }
size_t headerBytes(bool pcm24) { return 12 + 8 + formatBytes(pcm24) + 12 + 8; }
// The sub-format GUID after its first two bytes (the plain format code).
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t speakerMask(int32_t channels) {
    if (channels == 1) return 0x4;   // front centre
    if (channels == 2) return 0x3;   // front left and right
    return 0;                        // no positions claimed
}

// Fills headerBytes(pcm24) bytes.
void fillHeader(uint8_t* h, int32_t rate, int32_t channels, bool pcm24, uint32_t dataBytes) {
    const uint16_t bytesPerSample = pcm24 ? 3 : 4;
    const uint16_t blockAlign = uint16_t(bytesPerSample * channels);
    const size_t header = headerBytes(pcm24);
    std::memcpy(h, "RIFF", 4);
    // An odd-sized data chunk is followed by a pad byte that RIFF counts.
    put32(h + kRiffSizeAt, uint32_t(header - 8) + dataBytes + (dataBytes & 1));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, uint32_t(formatBytes(pcm24)));
    put16(h + 20, pcm24 ? kFormatExtensible : kFormatFloat);
    put16(h + 22, uint16_t(channels));
    put32(h + 24, uint32_t(rate));
    put32(h + 28, uint32_t(rate) * blockAlign);
    put16(h + 32, blockAlign);
    put16(h + 34, uint16_t(bytesPerSample * 8));
    uint8_t* p = h + 36;
    if (pcm24) {
        put16(p, 22);
        put16(p + 2, uint16_t(bytesPerSample * 8));
        put32(p + 4, speakerMask(channels));
        put16(p + 8, kFormatPcm);
        std::memcpy(p + 10, kSubFormatTail, sizeof kSubFormatTail);
        p += 24;
    } else {
        put16(p, 0);   // no extension
        p += 2;
    }
    std::memcpy(p, "fact", 4);
    put32(p + 4, 4);
    put32(p + 8, blockAlign ? dataBytes / blockAlign : 0);
    std::memcpy(p + 12, "data", 4);
    put32(p + 16, dataBytes);
}

}  // namespace

bool WavWriter::open(const std::string& path, int32_t sampleRate, int32_t channelCount, bool pcm24,
                     std::string& error) {
    close();
    if (channelCount < 1) {
        error = "the module has no outputs";
        return false;
    }
    if (channelCount > 0xFFFF / 4 || sampleRate < 1) {
        error = "cannot describe this format in a WAV header";
        return false;
    }
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (!stream) {
        error = "cannot write " + path;
        return false;
    }
    uint8_t header[kMaxHeaderBytes];
    fillHeader(header, sampleRate, channelCount, pcm24, 0);
    if (std::fwrite(header, 1, headerBytes(pcm24), stream) != headerBytes(pcm24)) {
        std::fclose(stream);
        error = "cannot write " + path;
        return false;
    }
    file = new PlainWavFile{stream, pcm24, sampleRate, 0, false};
    channels = channelCount;
    return true;
}

bool WavWriter::write(float* const* planar, int32_t frames) {
    auto* wav = static_cast<PlainWavFile*>(file);
    if (!wav || wav->failed) return false;
    if (frames <= 0) return true;
    const size_t bytesPerSample = wav->pcm24 ? 3 : 4;
    const uint64_t bytes = uint64_t(frames) * uint64_t(channels) * bytesPerSample;
    if (wav->dataBytes + bytes > kMaxDataBytes) return !(wav->failed = true);
    // Reuses the interleaving buffer as raw bytes: 4 per sample is enough for both formats.
    interleaved.resize(size_t(frames) * size_t(channels));
    auto* out = reinterpret_cast<uint8_t*>(interleaved.data());
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            const float x = planar[c][i];
            if (wav->pcm24) {
                // Clip rather than wrap round, as the library-backed writer does.
                double v = std::isfinite(x) ? std::nearbyint(double(x) * 8388608.0) : 0.0;
                if (v > 8388607.0) v = 8388607.0;
                if (v < -8388608.0) v = -8388608.0;
                const uint32_t s = uint32_t(int32_t(v));
                out[0] = uint8_t(s);
                out[1] = uint8_t(s >> 8);
                out[2] = uint8_t(s >> 16);
                out += 3;
            } else {
                uint32_t bits;
                std::memcpy(&bits, &x, 4);
                put32(out, bits);
                out += 4;
            }
        }
    }
    if (std::fwrite(interleaved.data(), 1, size_t(bytes), wav->stream) != size_t(bytes))
        return !(wav->failed = true);
    wav->dataBytes += bytes;
    return true;
}

bool WavWriter::close() {
    auto* wav = static_cast<PlainWavFile*>(file);
    if (!wav) return true;
    bool ok = !wav->failed;
    if (wav->dataBytes & 1) ok = std::fputc(0, wav->stream) != EOF && ok;
    uint8_t header[kMaxHeaderBytes];
    fillHeader(header, wav->sampleRate, channels, wav->pcm24, uint32_t(wav->dataBytes));
    if (std::fseek(wav->stream, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, headerBytes(wav->pcm24), wav->stream) != headerBytes(wav->pcm24))
        ok = false;
    if (std::fclose(wav->stream) != 0) ok = false;
    delete wav;
    file = nullptr;
    return ok;
}
