// The host's WAV writer, read back by the sound file library and by sox:
// both formats, an odd data size, and neither reader complaining.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wav_writer.h"

namespace {

// What `sox --i` says about the file, its warnings included; empty where
// sox is not installed.
std::string soxInfo(const std::string& path) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) return "";
    std::string said;
    if (std::FILE* out = popen(("sox --i '" + path + "' 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, out)) said += line;
        pclose(out);
    }
    return said;
}

TEST(WavWriter, WritesFilesTheLibraryAndSoxReadWithoutWarnings) {
    const std::string path = ::testing::TempDir() + "plain_wav_" + std::to_string(getpid()) + ".wav";
    const float left[3] = {0.5f, -0.25f, 1.5f};
    const float right[3] = {0.0f, 0.125f, -1.0f};
    float* const planar[2] = {const_cast<float*>(left), const_cast<float*>(right)};
    for (bool pcm24 : {false, true}) {
        SCOPED_TRACE(pcm24 ? "24-bit" : "float");
        for (int32_t channels : {1, 2}) {
            WavWriter writer;
            std::string error;
            ASSERT_TRUE(writer.open(path, 48000, channels, pcm24, error)) << error;
            ASSERT_TRUE(writer.write(planar, 3));
            ASSERT_TRUE(writer.close());

            SF_INFO info{};
            SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
            ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
            char log[4096] = {};
            sf_command(in, SFC_GET_LOG_INFO, log, sizeof log);
            EXPECT_EQ(std::string(log).find("arning"), std::string::npos) << log;
            // Float in the plain header, with its empty extension; 24-bit in the extensible one.
            EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, pcm24 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV);
            EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, pcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
            EXPECT_EQ(info.samplerate, 48000);
            EXPECT_EQ(info.channels, channels);
            ASSERT_EQ(info.frames, 3);
            std::vector<float> back(size_t(3 * channels));
            ASSERT_EQ(sf_readf_float(in, back.data(), 3), 3);
            sf_close(in);
            for (int32_t i = 0; i < 3; ++i)
                for (int32_t c = 0; c < channels; ++c) {
                    float expected = planar[c][i];
                    if (pcm24) expected = expected >= 1.0f ? 1.0f - 1.0f / 8388608.0f : expected;
                    EXPECT_EQ(back[size_t(i * channels + c)], expected) << "frame " << i << " channel " << c;
                }
            const std::string said = soxInfo(path);
            EXPECT_EQ(said.find("WARN"), std::string::npos) << said;
            if (!said.empty()) {
                EXPECT_NE(said.find(pcm24 ? "24-bit Signed" : "32-bit Floating"), std::string::npos) << said;
            }
        }
    }
    std::remove(path.c_str());
}

}  // namespace
