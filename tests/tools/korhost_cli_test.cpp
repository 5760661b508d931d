// The korhost and korpatch executables end to end, mostly against the fake
// instrument.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "smf_builder.h"

namespace {

// status holds the exit code, or -1 when the program could not be started or did not end by
// exiting. output holds both of its streams in one string, so a test can search reports and error
// messages alike.
struct CommandRun {
    int status;
    std::string output;
};

CommandRun runProgram(const char* program, const std::string& arguments) {
    // popen hands the line to a shell, which splits the arguments at spaces; 2>&1 brings the error
    // stream into the same pipe.
    std::string command = std::string(program) + " " + arguments + " 2>&1";
    CommandRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // The loop above has read to the end of the pipe, so the program cannot be stuck on a full one
    // while pclose waits for it.
    int status = pclose(pipe);
    // A program killed by a signal becomes -1, so a crash never matches the 0, 1 or 2 that the
    // tests expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CommandRun korhost(const std::string& arguments) { return runProgram(KORHOST_PATH, arguments); }
CommandRun korpatch(const std::string& arguments) { return runProgram(KORPATCH_PATH, arguments); }

// A file that cannot be opened gives an empty string, so callers check the exit status before they
// compare contents.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file in the temporary folder, removed again at the end of the test. Other
// builds may run the same tests at the same time, hence the process number.
struct TemporaryFile {
    // Only the name is made here; the test or the program under test creates the file. Where none
    // was created, the remove in the destructor fails and the result is ignored.
    std::string path;
    explicit TemporaryFile(const char* name)
        : path(::testing::TempDir() + "korhost_cli_" + std::to_string(getpid()) + "_" + name) {}
    ~TemporaryFile() { std::remove(path.c_str()); }
};

TEST(KorhostCli, RendersAMidiFileToWav) {
    TrackBytes t;
    t.event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end(0);   // half a second
    // No tempo is set, so the MIDI default of 120 beats a minute holds: 480 ticks are one quarter,
    // 0.5 s, or 16000 frames at 32000 Hz.
    Bytes file = smfFile(0, 480, {t});
    TemporaryFile midiFile("song.mid"), wavFile("song.wav"), againFile("again.wav");
    const std::string &midi = midiFile.path, &wav = wavFile.path, &again = againFile.path;
    // The stream is a temporary, closed and flushed at the end of this statement, so the whole
    // file is on disk before korhost opens it.
    std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));

    // The string is both the option added to the command and the flag for what to expect: *format
    // is zero for the empty string, which means float, and a space for the other.
    for (const char* format : {"", " --pcm24"}) {
        SCOPED_TRACE(format);
        CommandRun run = korhost(std::string("render ") + FAKE_INSTRUMENT_PATH + " " + midi + " " + wav +
                          " --rate 32000 --block 100 --tail 0.25 --program 2 --param 1=0.25" + format);
        ASSERT_EQ(run.status, 0) << run.output;
        SF_INFO info{};
        SNDFILE* in = sf_open(wav.c_str(), SFM_READ, &info);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(info.samplerate, 32000);
        EXPECT_EQ(info.channels, 2);
        // The note-off falls on frame 16000 counted from 0, so the song takes 16001 frames. The
        // tail adds 0.25 * 32000 = 8000, which makes 24001, a multiple of neither block size used
        // here.
        EXPECT_EQ(info.frames, 16000 + 1 + 8000);   // song, the note-off's frame, tail
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, *format ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
        float frame[2];
        ASSERT_EQ(sf_readf_float(in, frame, 1), 1);
        // Output 1 carries the program; written as 24-bit it clips at full scale.
        EXPECT_EQ(frame[1], *format ? 1.0f - 1.0f / 8388608.0f : 2.0f);
        sf_close(in);

        // The same song at another block size gives the same file, byte for byte.
        run = korhost(std::string("render ") + FAKE_INSTRUMENT_PATH + " " + midi + " " + again +
                      " --rate 32000 --block 4096 --tail 0.25 --program 2 --param 1=0.25 --quiet" + format);
        ASSERT_EQ(run.status, 0) << run.output;
        // Comparing whole files covers the header as well as the samples.
        EXPECT_EQ(fileBytes(again), fileBytes(wav));
    }
}

TEST(KorhostCli, InfoDescribesTheModule) {
    CommandRun run = korhost(std::string("info ") + FAKE_INSTRUMENT_PATH);
    ASSERT_EQ(run.status, 0) << run.output;
    // Each text is searched for on its own, so the spacing within a line matters but the order of
    // the lines does not. The flags value is the sum of its two names: 0x10 for can-replacing and
    // 0x100 for is-synth.
    for (const char* line : {"effect name:    Fake\n", "flags:          can-replacing is-synth (0x110)\n",
                             "\"receiveVstEvents\"     1\n", "\"\"                     -1\n",
                             "programs (read by selecting each):\n",
                             "warning: the module wrote past the end of the name of program 0"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nin:\n" << run.output;
}

TEST(KorhostCli, BenchRunsAnyModuleWithItsOwnSwitchParameter) {
    // The default switch, parameter 26, is this instrument's chorus; another
    // module names its own or none.
    CommandRun run = korhost(std::string("bench ") + FAKE_INSTRUMENT_PATH + " --seconds 0.05");
    // The command line itself is well formed and fails only against this module, hence 1 and not
    // the 2 of a usage error.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("parameter 26 does not exist"), std::string::npos) << run.output;

    run = korhost(std::string("bench ") + FAKE_INSTRUMENT_PATH + " --seconds 0.05 --min-cpu 0 --repeat 1 --chorus-param 1 --block 256");
    ASSERT_EQ(run.status, 0) << run.output;
    size_t rows = 0;
    // The leading newline and the padding tie each text to the start of a row, so "1" cannot match
    // the row of "16". Each text found adds one: four counts, each off and on, make 8.
    for (const char* row : {"\n0      off", "\n1      off", "\n8      off", "\n16     off", "\n0      on",
                            "\n1      on", "\n8      on", "\n16     on"})
        rows += run.output.find(row) != std::string::npos;
    EXPECT_EQ(rows, 8u) << run.output;

    // With -1 there is no switch parameter, so no row may read "on".
    run = korhost(std::string("bench ") + FAKE_INSTRUMENT_PATH + " --seconds 0.05 --min-cpu 0 --repeat 1 --chorus-param -1");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find(" on "), std::string::npos) << run.output;
}

TEST(KorhostCli, RefusesBadRequests) {
    TemporaryFile badFile("bad.mid"), neverFile("never.wav");
    const std::string& midi = badFile.path;
    // The signature is right but the rest is not: the four bytes after it, " but", read as a chunk
    // length of 0x20627574 in a file of 19 bytes.
    std::ofstream(midi, std::ios::binary) << "MThd but not really";
    // Status 2 stands for a command line that is wrong in itself, 1 for a proper request that
    // fails on the files it names.
    const struct { const char* what; std::string arguments; int status; } cases[] = {
        {"no verb", "", 2},
        {"unknown verb", "play x", 2},
        {"unknown option", std::string("info ") + FAKE_INSTRUMENT_PATH + " --loud", 2},
        {"unknown option with a value", std::string("info ") + FAKE_INSTRUMENT_PATH + " --loud 3", 2},
        {"option of another verb", std::string("info ") + FAKE_INSTRUMENT_PATH + " --tail 1", 2},
        {"bad block", std::string("bench ") + FAKE_INSTRUMENT_PATH + " --block 0", 2},
        {"missing module", "info /nonexistent/module.so", 1},
        {"not a module", std::string("info ") + midi, 1},
        {"hostile MIDI file", std::string("render ") + FAKE_INSTRUMENT_PATH + " " + midi + " " +
                                  neverFile.path, 1},
    };
    for (const auto& c : cases) {
        CommandRun run = korhost(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    }
}

TEST(KorhostCli, NamesAnUnknownOptionWhereverItStands) {
    // Last on the line, where a value-taking option would miss its value.
    for (const char* tail : {" --loud", " --loud 3", " --loud --quiet"}) {
        CommandRun run = korhost(std::string("info ") + FAKE_INSTRUMENT_PATH + tail);
        EXPECT_EQ(run.status, 2) << tail;
        // rfind with position 0 matches only at the very start, so the message must come before
        // any other output and must name --loud, not the word after it.
        EXPECT_EQ(run.output.rfind("korhost: unknown option --loud\n", 0), 0u) << tail << "\n" << run.output;
    }
    CommandRun help = korhost("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--tail seconds more (default 3)"), std::string::npos) << help.output;
}

TEST(KorhostCli, SilenceIsReportedAsSilence) {
    TrackBytes t;
    // The track holds nothing but its end, 480 ticks in: half a second without a note.
    t.end(480);
    Bytes file = smfFile(0, 480, {t});
    TemporaryFile midiFile("quiet.mid"), wavFile("quiet.wav");
    std::ofstream(midiFile.path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    // Program 0 matters: the fake instrument puts the program number on output 1, so any other
    // program would not be silent.
    CommandRun run = korhost(std::string("render ") + FAKE_INSTRUMENT_PATH + " " + midiFile.path + " " +
                             wavFile.path + " --tail 0.1 --program 0");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(", silent, "), std::string::npos) << run.output;
}

// The float file in the plain IEEE float header that every reader takes
// without a word: sox warns about float samples in the extensible one.
TEST(KorhostCli, FloatFilesCarryThePlainFloatHeaderThatSoxReadsWithoutAWarning) {
    TrackBytes t;
    t.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0}).end(0);
    Bytes file = smfFile(0, 480, {t});
    TemporaryFile midiFile("short.mid"), wavFile("short.wav");
    std::ofstream(midiFile.path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    CommandRun run = korhost(std::string("render ") + FAKE_INSTRUMENT_PATH + " " + midiFile.path + " " +
                             wavFile.path + " --tail 0 --quiet");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string bytes = fileBytes(wavFile.path);
    // 58 bytes are the headers alone: 12 for RIFF, 8 + 18 for "fmt ", 8 + 4 for "fact" and 8 for
    // "data". More than that means there are samples, and the fixed offsets below are within the
    // string.
    ASSERT_GT(bytes.size(), 58u);
    // "fmt " of 18 bytes, format tag 3 (IEEE float), an empty extension,
    // then "fact" and "data".
    EXPECT_EQ(bytes.substr(12, 8), std::string("fmt \x12\0\0\0", 8));
    // The length is passed because the literal contains a zero byte, at which the string would
    // otherwise end.
    EXPECT_EQ(bytes.substr(20, 2), std::string("\x03\0", 2));
    EXPECT_EQ(bytes.substr(36, 2), std::string("\0\0", 2));
    EXPECT_EQ(bytes.substr(38, 4), "fact");
    EXPECT_EQ(bytes.substr(50, 4), "data");
    // The skip comes after the header checks, so those run without sox too.
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    std::string said;
    if (std::FILE* out = popen(("sox --i '" + wavFile.path + "' 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, out)) said += line;
        pclose(out);
    }
    // This also proves that sox read the file; with no output at all, the search for WARN below
    // would pass.
    EXPECT_NE(said.find("32-bit Floating Point PCM"), std::string::npos) << said;
    EXPECT_EQ(said.find("WARN"), std::string::npos) << said;
}

TEST(KorhostCli, RefusesAChunkTheModuleDoesNotTake) {
    if (!std::ifstream(KOR_MODULE_PATH).good()) GTEST_SKIP() << KOR_MODULE_PATH << " not built";
    TrackBytes t;
    t.end(48);
    Bytes file = smfFile(0, 480, {t});
    TemporaryFile midiFile("chunk.mid"), wavFile("chunk.wav"), chunkFile("chunk.bin");
    std::ofstream(midiFile.path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    const std::string render = std::string("render ") + KOR_MODULE_PATH + " " + midiFile.path + " " + wavFile.path +
                               " --tail 0 --quiet --chunk " + chunkFile.path;
    for (size_t size : {size_t(0), size_t(100), size_t(436)}) {
        // Opening the stream truncates the file, so each round leaves exactly size bytes.
        std::ofstream(chunkFile.path, std::ios::binary) << std::string(size, 'x');
        CommandRun run = korhost(render);
        EXPECT_EQ(run.status, 1) << size << " bytes\n" << run.output;
        EXPECT_NE(run.output.find("is not a chunk the module accepts (" + std::to_string(size) + " bytes"),
                  std::string::npos) << run.output;
    }
    // A factory patch file is a chunk the module takes.
    std::ofstream(chunkFile.path, std::ios::binary) << fileBytes(KOR_PRESET_DIR "/06-Warm-Pad.bin");
    // The command is the same as in the refused rounds, so its success shows that the chunk's
    // bytes alone caused the refusals.
    CommandRun run = korhost(render);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(KorpatchCli, HelpSucceedsAndAnUnknownVerbIsNamed) {
    CommandRun run = korpatch("--help");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("usage:\n", 0), 0u) << run.output;
    run = korpatch("frobnicate x");
    EXPECT_EQ(run.status, 2);
    // The complaint must come first and the usage text right after it.
    EXPECT_EQ(run.output.rfind("korpatch: unknown verb frobnicate\nusage:\n", 0), 0u) << run.output;
}

}  // namespace
