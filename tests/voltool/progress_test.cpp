// The one progress line of long work: shown only after a second, redrawn at most four
// times a second, cleared at the end; and the built voltool showing it on a terminal
// only, unless --quiet.
#include "tools/voltool/progress.h"

#include <gtest/gtest.h>

#include "tests/voltool/voltool_fixture.h"

namespace {

using namespace voltool_test;
using voltool::Progress;
using namespace std::chrono_literals;

class ProgressLine : public ::testing::Test {
  protected:
    Progress::Clock::time_point now{};
    std::string shown;
    Progress make(std::optional<uint64_t> total) {
        return Progress(
            "importing", total, [this] { return now; },
            [this](const std::string& text) { shown += text; });
    }
};

TEST_F(ProgressLine, AppearsAfterASecondAndAtMostFourTimesASecond) {
    Progress p = make(48'000'000);
    now += 900ms;
    p.update(1'000'000);
    EXPECT_EQ(shown, "") << "work under a second shows nothing";
    now += 200ms;
    p.update(12'000'000);
    EXPECT_EQ(shown, "\rvoltool: importing: 12.0 of 48.0 MB, 10.9 MB/s, 0:03 left");
    shown.clear();
    now += 100ms;
    p.update(13'000'000);
    EXPECT_EQ(shown, "") << "not redrawn within a quarter second";
    now += 200ms;
    p.update(14'000'000);
    EXPECT_NE(shown, "");
    shown.clear();
    p.finish();
    EXPECT_EQ(shown, "\r" + std::string(57, ' ') + "\r") << "the line is cleared";
    shown.clear();
    now += 1s;
    p.update(20'000'000);
    EXPECT_EQ(shown, "") << "nothing after the end";
}

TEST_F(ProgressLine, CountsFromNothing) {
    Progress p = make(std::nullopt);
    now += 2s;
    p.advance(49'999);
    EXPECT_EQ(shown, "\rvoltool: importing: 0.0 MB, 0.0 MB/s") << "49999 bytes are not yet 0.1 MB";
}

TEST_F(ProgressLine, NothingToClearWhenNothingWasShown) {
    {
        Progress p = make(10);
        p.advance(5);
    }
    EXPECT_EQ(shown, "");
}

TEST(ProgressText, TotalRateAndTimeLeft) {
    struct Case {
        uint64_t done;
        std::optional<uint64_t> total;
        double seconds;
        const char* line;
    } cases[] = {
        {12'000'000, 48'000'000, 2, "voltool: importing: 12.0 of 48.0 MB, 6.0 MB/s, 0:06 left"},
        {1'000'000, 601'000'000, 1, "voltool: importing: 1.0 of 601.0 MB, 1.0 MB/s, 10:00 left"},
        {6'000'000, std::nullopt, 2, "voltool: importing: 6.0 MB, 3.0 MB/s"},  // a pipe
        {0, 5'000'000, 2, "voltool: importing: 0.0 of 5.0 MB, 0.0 MB/s"},
        {7'000'000, 5'000'000, 1, "voltool: importing: 7.0 of 5.0 MB, 7.0 MB/s"},  // it grew
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Progress::line("importing", c.done, c.total, std::chrono::duration<double>(c.seconds)),
            c.line);
}

// Through a terminal (script(1) gives the command one): a pipe that takes over a second
// shows the line on standard error, --quiet or no terminal nothing.
TEST_F(Voltool, ProgressShowsOnATerminalOnly) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    std::string img = fresh();
    auto slowPut = [&](const std::string& name, const std::string& option) {
        std::string put = toolCommand({"put", img, "-", name}) + option;
        std::string slow = "(head -c 300000 /dev/zero; sleep 1.3; head -c 300000 /dev/zero) | ";
        return shell("script -qec " + quote(slow + put) + " /dev/null");
    };
    Outcome shownLine = slowPut("\\A.BIN", "");
    EXPECT_EQ(shownLine.code, kOk) << shownLine.err;
    EXPECT_NE(shownLine.out.find("\rvoltool: putting: "), std::string::npos) << shownLine.out;
    Outcome quiet = slowPut("\\B.BIN", " --quiet");
    EXPECT_EQ(quiet.out.find("putting"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("\\B.BIN[1]"), std::string::npos) << quiet.out;
    Outcome noTerminal =
        shell("(head -c 1000 /dev/zero; sleep 1.3) | " + toolCommand({"put", img, "-", "\\C.BIN"}));
    EXPECT_EQ(noTerminal.err, "");
}

// What an export says once its line was shown starts where the line was, cleared first:
// here what it left out, its output slow to be taken.
TEST_F(Voltool, WhatIsSaidAfterTheLineStartsOnACleanLine) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    std::string img = image();
    ASSERT_EQ(tool({"create", img, "--init"}).code, kOk);
    std::string bytes(3 << 20, 0);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    ASSERT_EQ(tool({"put", img, host("big", bytes), "\\BIG.BIN"}).code, kOk);
    ASSERT_EQ(tool({"incomplete", img, host("p", "cut off"), "\\PART.BIN"}).code, kOk);
    const std::string slowExport =
        toolCommand({"export", img, "-"}) + " | (sleep 1.3; cat >/dev/null)";
    Outcome r = shell("script -qec " + quote(slowExport) + " /dev/null");
    EXPECT_EQ(r.code, kOk) << r.out;
    ASSERT_NE(r.out.find("\rvoltool: exporting: "), std::string::npos) << r.out;
    const size_t said = r.out.find("voltool: \\PART.BIN[1]: incomplete, left out");
    ASSERT_NE(said, std::string::npos) << r.out;
    EXPECT_EQ(r.out[said - 1], '\r') << r.out;
}

}  // namespace
