/*
 * Checks that a session survives encoding and decoding, that damaged bytes are refused with a
 * reason, and that the file functions tell a missing, a loaded and a damaged file apart. The tests
 * share one sample session.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "session_file.h"

namespace {

Session sample() {
    Session s;
    s.program = 6;
    s.midiChannel = 3;
    s.audioDevice = "Speakers (High Definition Audio)";
    s.midiDevice = "";
    s.bufferFrames = 256;
    // The cast keeps the low eight bits: i = 38 gives 266, stored as 10, a newline.
    for (int i = 0; i < 436; ++i) s.state.push_back(uint8_t(i * 7));   // newlines and NULs among them
    return s;
}

TEST(SessionFile, EncodedSessionDecodesToTheSame) {
    const Session s = sample();
    Session back;
    std::string problem;
    ASSERT_TRUE(back.decode(s.encode(), problem)) << problem;
    EXPECT_EQ(back.program, 6);
    EXPECT_EQ(back.midiChannel, 3);
    EXPECT_EQ(back.audioDevice, s.audioDevice);
    EXPECT_EQ(back.bufferFrames, 256);
    EXPECT_EQ(back.state, s.state);
}

TEST(SessionFile, DamagedSessionsAreRefusedWithAReason) {
    const std::string whole = sample().encode();
    // The state is the last 436 bytes of the encoding, so cutting them off leaves the text header.
    const std::string header = whole.substr(0, whole.size() - 436);
    // The fifth case drops the channel field but keeps the state. The last two leave the layout
    // whole and change a value: a channel above 16, and a state length of 0 with 436 bytes still
    // following.
    const std::string damaged[] = {
        "",
        whole.substr(0, whole.size() - 1),                      // cut short
        whole + "x",                                            // trailing bytes
        "kor041-session 2" + whole.substr(whole.find('\n')),   // a version not known
        header.substr(0, header.find("channel")) + header.substr(header.find("audio")) + whole.substr(header.size()),
        [&] { std::string t = whole; t.replace(t.find("channel 3"), 9, "channel 17"); return t; }(),
        [&] { std::string t = whole; t.replace(t.find("state 436"), 9, "state 0"); return t; }(),
    };
    for (const std::string& bytes : damaged) {
        Session s;
        std::string problem;
        EXPECT_FALSE(s.decode(bytes, problem)) << bytes.size();
        EXPECT_FALSE(problem.empty());
    }
}

TEST(SessionFile, WrittenIntoMissingFoldersAndReadBack) {
    const std::string folder = ::testing::TempDir() + "kor041_session_test";
    const std::string path = folder + "/deeper/session";
    // Removes what an earlier run may have left, or the first read would not report `missing`.
    std::remove(path.c_str());
    Session s;
    std::string problem;
    EXPECT_EQ(readSessionFile(path, s, problem), SessionRead::missing);
    ASSERT_TRUE(writeSessionFile(path, sample(), problem)) << problem;
    ASSERT_EQ(readSessionFile(path, s, problem), SessionRead::loaded) << problem;
    EXPECT_EQ(s.state, sample().state);
    // Nothing of the temporary file is left beside it.
    EXPECT_FALSE(std::ifstream(path + ".new").good());
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before it is read.
    std::ofstream(path, std::ios::binary) << "garbage";
    EXPECT_EQ(readSessionFile(path, s, problem), SessionRead::damaged);
}

}  // namespace
