// The WAV writer the Windows build uses, read back by the sound file library:
// both formats, an odd data size, and the log free of complaints.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wav_writer.h"

namespace {

TEST(PlainWavWriter, WritesFilesTheLibraryReadsWithoutWarnings) {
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
            EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAVEX);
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
        }
    }
    std::remove(path.c_str());
}

}  // namespace
