// Compares two renderings of the same song sample by sample:
//   kor_wav_compare <reference.wav> <other.wav> <rms-margin-dB> <largest-margin-dB>
// Prints whether they are identical and, if not, the level of the difference
// (its RMS) and its largest single sample, both in dB below the reference's
// peak. Fails when the formats or lengths differ, when the reference is
// silent, or when either comes closer to the peak than its margin.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stereo frame i sits at samples[2 * i] and samples[2 * i + 1], so a frame number is a sample
// index divided by channels.
struct Sound {
    int channels = 0, rate = 0;
    std::vector<float> samples;   // interleaved
};

// The top byte is widened to unsigned before its shift, because a value of 0x80 or more moved up
// by 24 bits would not fit a signed int.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// 32-bit float or 16/24-bit integer WAV; other chunks are skipped.
bool readWav(const char* path, Sound& s, std::string& error) {
    // Binary mode matters on Windows: text mode would turn CR LF pairs in the sample data into LF
    // and could end the read at a 0x1A byte.
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return (error = std::string("cannot open ") + path), false;
    std::vector<unsigned char> b;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    // The size test comes first, so a file shorter than the 12-byte header never reaches the reads
    // at offsets 0 and 8.
    if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4))
        return (error = std::string(path) + " is not a WAV file"), false;
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(&b[at + 4]);
        const size_t body = at + 8;
        // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap, whereas
        // body + size could overflow where size_t has 32 bits.
        if (size > b.size() - body) return (error = std::string(path) + ": cut chunk"), false;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16) {
            format = le16(&b[body]);
            s.channels = le16(&b[body + 2]);
            s.rate = int(le32(&b[body + 4]));
            bits = le16(&b[body + 14]);
            // An extensible header holds the real format code in the first two bytes of its
            // subformat field, at offset 24, hence the need for 26 bytes. A code of 1 or 3 found
            // there then takes the same path as a plain header.
            if (format == 0xFFFE && size >= 26) format = le16(&b[body + 24]);   // extensible
        } else if (!std::memcmp(&b[at], "data", 4)) {
            // format and bits come from a "fmt " chunk met earlier in the walk. If the data comes
            // first, both are still 0 and the file is refused as unsupported.
            if (format == 3 && bits == 32) {
                s.samples.resize(size / 4);
                for (size_t i = 0; i < s.samples.size(); ++i) {
                    const uint32_t v = le32(&b[body + 4 * i]);
                    std::memcpy(&s.samples[i], &v, 4);
                }
            } else if (format == 1 && (bits == 16 || bits == 24)) {
                const size_t step = size_t(bits / 8);
                s.samples.resize(size / step);
                for (size_t i = 0; i < s.samples.size(); ++i) {
                    const unsigned char* p = &b[body + step * i];
                    // The three bytes of a 24-bit sample go into the top of a 32-bit word, so that
                    // shifting back by 8 copies the sign down: FF FF FF becomes 0xFFFFFF00 and
                    // then -1.
                    const int32_t v = bits == 16 ? int32_t(int16_t(le16(p)))
                                                 : int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) |
                                                           (uint32_t(p[2]) << 24)) >> 8;
                    // Dividing by 2^15 or 2^23 is exact in a float, so 16384 in 16 bits and
                    // 4194304 in 24 bits both give 0.5 and count as bit-identical.
                    s.samples[i] = float(v) / (bits == 16 ? 32768.0f : 8388608.0f);
                }
            } else {
                return (error = std::string(path) + ": unsupported sample format"), false;
            }
            return s.channels > 0 ? true : ((error = std::string(path) + ": no format chunk"), false);
        }
        // RIFF chunks are padded to an even length that the size field leaves out: a 5-byte body
        // starting at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return (error = std::string(path) + ": no data chunk"), false;
}

}  // namespace

// Drops the frames before the first one that is not silent. Returns them.
size_t dropLeadingSilence(Sound& s) {
    size_t first = 0;
    while (first < s.samples.size() && s.samples[first] == 0.0f) ++first;
    // Rounding down to a whole frame keeps the channels in their places. In stereo, a first sound
    // at sample 7 gives frame 3, so 6 samples go and the silent left sample of that frame stays.
    const size_t frames = s.channels > 0 ? first / size_t(s.channels) : 0;
    s.samples.erase(s.samples.begin(), s.samples.begin() + std::ptrdiff_t(frames * size_t(s.channels)));
    return frames;
}

int main(int argc, char** argv) {
    const bool align = argc == 6 && std::strcmp(argv[5], "--from-first-sound") == 0;
    if (argc != 5 && !align) {
        std::fprintf(stderr, "usage: kor_wav_compare <reference.wav> <other.wav> <rms-margin-dB> <largest-margin-dB>"
                             " [--from-first-sound]\n");
        return 2;
    }
    Sound a, b;
    std::string error;
    if (!readWav(argv[1], a, error) || !readWav(argv[2], b, error)) {
        std::fprintf(stderr, "kor_wav_compare: %s\n", error.c_str());
        return 1;
    }
    // A host that starts a take a few frames early or late shifts the whole
    // sound: compared from each one's first sound, over the length both have.
    if (align && a.channels == b.channels && a.rate == b.rate) {
        const size_t skippedA = dropLeadingSilence(a), skippedB = dropLeadingSilence(b);
        const size_t common = std::min(a.samples.size(), b.samples.size());
        a.samples.resize(common);
        b.samples.resize(common);
        if (skippedA != skippedB)
            std::printf("(the sound starts at frame %zu in one, %zu in the other)\n", skippedA, skippedB);
    }
    // Files whose channels or rates differ skipped the alignment above and are reported here with
    // their full lengths.
    if (a.channels != b.channels || a.rate != b.rate || a.samples.size() != b.samples.size()) {
        std::printf("formats differ: %d ch %d Hz %zu samples against %d ch %d Hz %zu samples\n", a.channels,
                    a.rate, a.samples.size(), b.channels, b.rate, b.samples.size());
        return 1;
    }
    double peak = 0, worst = 0, energy = 0;
    size_t differing = 0, worstAt = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        peak = std::fmax(peak, std::fabs(double(a.samples[i])));
        const double d = std::fabs(double(a.samples[i]) - double(b.samples[i]));
        // Comparing bits is stricter than comparing values: 0.0 and -0.0 count as differing
        // although d is 0. If nothing else differs, the levels below come out as infinite and pass
        // any finite margin.
        if (std::memcmp(&a.samples[i], &b.samples[i], 4) != 0) ++differing;
        energy += d * d;
        if (d > worst) worst = d, worstAt = i;
    }
    const double frames = double(a.samples.size()) / a.channels;
    // This also catches a file without samples, and it must precede the divisions by the sample
    // count and the logarithms of peak ratios below.
    if (peak == 0) {
        std::printf("the reference is silent: nothing to compare\n");
        return 1;
    }
    if (differing == 0) {
        std::printf("bit-identical: %.0f frames, %d channels, peak %.6f\n", frames, a.channels, peak);
        return 0;
    }
    const double rmsMargin = std::atof(argv[3]), largestMargin = std::atof(argv[4]);
    const double rms = std::sqrt(energy / double(a.samples.size()));
    // A larger figure means a closer match: a peak of 0.5 against an RMS of 0.0005 is a ratio of
    // 1000, or 60 dB.
    const double rmsBelow = 20 * std::log10(peak / rms);
    const double below = 20 * std::log10(peak / worst);
    std::printf("not bit-identical: %zu of %zu samples differ (peak %.6f).\n"
                "  difference level (RMS) %.3g: %.1f dB below the peak (needed: %.1f dB)\n"
                "  largest difference %.3g at frame %.0f: %.1f dB below the peak (needed: %.1f dB)\n",
                differing, a.samples.size(), peak, rms, rmsBelow, rmsMargin, worst,
                std::floor(double(worstAt) / a.channels), below, largestMargin);
    // The RMS averages over matching samples too, so a single loud click can hide in it; the
    // second margin catches that. Meeting a margin exactly passes.
    return rmsBelow >= rmsMargin && below >= largestMargin ? 0 : 1;
}
