/*
 * Runs the command-line parser on short argument lists and checks the fields it fills, or the
 * one-line problem it reports on refusal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "options.h"

namespace {

bool parse(std::vector<const char*> args, Options& options, std::string& problem) {
    // The parser expects the program name first, as in main's argv; `args` is a copy, so the
    // caller's list is unchanged.
    args.insert(args.begin(), "kor041");
    return options.parse(int(args.size()), args.data(), problem);
}

TEST(AppOptions, EveryOptionIsTaken) {
    Options o;
    std::string problem;
    ASSERT_TRUE(parse({"--no-gui", "--connect", "--to", "a:1", "--to", "a:2", "--from", "m:out", "--channel", "10",
                       "--state", "/tmp/s", "--low-latency"},
                      o, problem))
        << problem;
    EXPECT_TRUE(o.noGui && o.connect && o.lowLatency);
    EXPECT_EQ(o.audioTo, (std::vector<std::string>{"a:1", "a:2"}));
    EXPECT_EQ(o.midiFrom, (std::vector<std::string>{"m:out"}));
    EXPECT_EQ(o.channel, 10);
    EXPECT_EQ(o.statePath, "/tmp/s");
    Options omni;
    ASSERT_TRUE(parse({"--channel", "omni"}, omni, problem));
    EXPECT_EQ(omni.channel, 0);
}

TEST(AppOptions, RefusalsNameTheOption) {
    // The first word of each list is the option the problem must name. "3x" covers a number with
    // trailing text, and the three --to cover one target too many.
    const std::vector<std::vector<const char*>> refused = {
        {"--bogus"}, {"-x"}, {"--state"}, {"--channel", "0"}, {"--channel", "17"}, {"--channel", "3x"},
        {"--to", "a", "--to", "b", "--to", "c"}, {"--from", ""},
    };
    for (const auto& args : refused) {
        Options o;
        std::string problem;
        EXPECT_FALSE(parse(args, o, problem)) << args[0];
        EXPECT_NE(problem.find(args[0]), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
}

}  // namespace
