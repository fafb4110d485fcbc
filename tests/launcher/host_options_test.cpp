// --help and --version are answered by the launcher only as the sole argument; every
// other command line goes to the program untouched.
#include "host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> arguments;
    bool answered;
    const char* printed;  // a piece of what standard output shows; "" when nothing
};

class HostOptions : public testing::TestWithParam<Case> {};

TEST_P(HostOptions, AnsweredOnlyAsTheSoleArgument) {
    const Case& c = GetParam();
    std::vector<std::string> words = {"util7d40"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    testing::internal::CaptureStdout();
    bool answered = answerHostOption(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answered, c.answered);
    if (*c.printed) {
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostOptions,
    testing::Values(Case{.arguments = {"--help"}, .answered = true, .printed = "VLIST [path]"},
                    Case{.arguments = {"--version"}, .answered = true, .printed = "util7d40 1."},
                    Case{.arguments = {}, .answered = false, .printed = ""},
                    Case{.arguments = {"--help", "x"}, .answered = false, .printed = ""},
                    Case{.arguments = {"VLIST", "--version"}, .answered = false, .printed = ""},
                    Case{.arguments = {"--HELP"}, .answered = false, .printed = ""},
                    Case{.arguments = {"/?"}, .answered = false, .printed = ""}));

}  // namespace
