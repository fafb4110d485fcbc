// PROMOTE from the shell: the built program in a real terminal (tmux on a private
// socket, 80x25) on a machine file whose optical drive holds an image made with the
// built volume tool; the result read back with that tool.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_terminal/tmux_session.h"
#include "support/test_machine.h"

namespace {

using e2e::TmuxSession;

using e2e::kProgram;
using e2e::kVoltool;
constexpr const char* kPressAnyKey = "Press any key to continue...";
// 8u << 20 is 8388608 bytes, enough to tell a copy by reference from a copy of the bytes by the
// image's growth.
constexpr size_t kBigSize = 8u << 20;  // the version shared without moving its bytes

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// GoogleTest builds a new fixture for each test, so the tests share no image or directory. The
// result is read with voltool because a successful run is expected to leave nothing on the
// terminal.
class PromoteEndToEnd : public testing::Test {
  protected:
    // The order of the two put commands decides the version numbers: the 1987 text goes in first
    // and becomes [1], the 1989 text becomes [2]. With their line ends they are 17 and 26 bytes
    // long, the sizes the tests look for in the listings.
    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        // \REPORTS\BUDGET.TXT: version 1 of 2 March 1987, version 2 of 5 June 1989;
        // \BIG.DAT: 8 MiB. The image is made by the host tool.
        std::string script =
            "set -e; v=" + e2e::quoted(kVoltool) +
            "; $v create e.img --label REPORTS >/dev/null; $v mkdir e.img '\\REPORTS' >/dev/null;"
            " printf 'budget 1987: 100\\n' > v1.txt; touch -d '1987-03-02 09:15:00' v1.txt;"
            " printf 'budget 1989: 250, revised\\n' > v2.txt; touch -d '1989-06-05 16:40:00' "
            "v2.txt;"
            " $v put e.img v1.txt '\\REPORTS\\BUDGET.TXT' >/dev/null;"
            " $v put e.img v2.txt '\\REPORTS\\BUDGET.TXT' >/dev/null;"
            " head -c " +
            std::to_string(kBigSize) +
            " /dev/urandom > big.bin; $v put e.img big.bin '\\BIG.DAT' >/dev/null;"
            " mkdir c; printf 'drive C = c\\noptical E = e.img\\nclock = 1991-03-07 14:05:30\\n'"
            " > machine.cfg";
        // The script is quoted once more as a single argument of the inner sh, so its own quotes
        // and backslashes survive the outer shell. Under set -e the first failing command gives a
        // nonzero status, and the assertion then keeps the test body from running.
        ASSERT_EQ(std::system(("cd " + e2e::quoted(dir_.path().string()) + " && sh -c " +
                               e2e::quoted(script))
                                  .c_str()),
                  0);
    }

    // The program with `arguments` between two lines of the shell; the exit code goes to rc.
    std::string script(const std::string& arguments) {
        // The exit code is written to rc.tmp and then renamed, so a reader waiting for rc never
        // finds it half written. The final sleep keeps the shell alive while the test reads the
        // screen.
        return "ulimit -c 0; printf 'shell line before\\n'; UTIL_MACHINE=machine.cfg "
               "LANG=C.UTF-8 " +
               e2e::quoted(kProgram) + " " + arguments +
               "; echo $? > rc.tmp; mv rc.tmp rc; printf 'shell line after\\n'; sleep 60";
    }
    // Runs the program; its exit code once it has ended.
    std::string runToEnd(const std::string& arguments) {
        // A test may run the program twice in one directory; the first run's rc would otherwise
        // answer for the second before it had ended.
        std::filesystem::remove(dir_.path() / "rc");
        TmuxSession session(80, 25, script(arguments), dir_.path());
        EXPECT_TRUE(session.started());
        std::string rc = e2e::waitForFile(dir_.path() / "rc", 60);
        EXPECT_TRUE(session.waitForScreen("shell line after")) << session.screen();
        // Nothing was drawn: the shell's lines are all the terminal shows.
        EXPECT_EQ(session.screen().rfind("shell line before\nshell line after\n", 0), 0u)
            << session.screen();
        // Drops the line end that echo wrote, so "0\n" becomes "0". An empty text means that no
        // exit code was read, and "(no end)" matches none that a test expects.
        return rc.empty() ? "(no end)" : rc.substr(0, rc.size() - 1);
    }
    std::string voltool(const std::string& arguments) {
        return e2e::runCommand("cd " + e2e::quoted(dir_.path().string()) + " && " +
                               e2e::quoted(kVoltool) + " " + arguments + " 2>&1");
    }
    std::string file(const std::string& name) {
        std::ifstream in(dir_.path() / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    uintmax_t imageSize() { return std::filesystem::file_size(dir_.path() / "e.img"); }

    testing_support::TempDir dir_;
};

TEST_F(PromoteEndToEnd, AnOldVersionCopiedBackBecomesTheNewestWithItsBytesSizeAndDate) {
    // The source is typed in lower case and must still be found. Version 1 is copied onto its own
    // file, so the result is [3] with the 17 bytes and 1987 date of [1], while [2] stays as it
    // was.
    EXPECT_EQ(runToEnd("PROMOTE 'e:\\reports\\budget.txt[1]' 'E:\\REPORTS\\BUDGET.TXT' /NOSHR"),
              "0");
    std::string list = voltool("list e.img '\\REPORTS\\BUDGET.TXT'");
    EXPECT_TRUE(shows(list, "A         17  1987-03-02 09:15:00  \\REPORTS\\BUDGET.TXT[3]")) << list;
    EXPECT_TRUE(shows(list, "A         26  1989-06-05 16:40:00  \\REPORTS\\BUDGET.TXT[2]")) << list;
    EXPECT_EQ(voltool("get e.img '\\REPORTS\\BUDGET.TXT' -"), "budget 1987: 100\n");
    std::string check = voltool("check e.img");
    EXPECT_TRUE(shows(check, ": ok:")) << check;
    EXPECT_TRUE(shows(check, "(0 incomplete, 0 shared)")) << check;
}

TEST_F(PromoteEndToEnd, WithTheCurrentDateTheNewVersionCarriesTheClocks) {
    EXPECT_EQ(runToEnd("PROMOTE 'E:\\REPORTS\\BUDGET.TXT' 'E:\\NEW.TXT' /DATE /NOSHR"), "0");
    std::string list = voltool("list e.img '\\NEW.TXT'");
    // The expected time is the clock line of machine.cfg, exact to the second; the source's own
    // date is 1989-06-05 16:40:00.
    EXPECT_TRUE(shows(list, "A         26  1991-03-07 14:05:30  \\NEW.TXT[1]")) << list;
    EXPECT_EQ(voltool("get e.img '\\NEW.TXT[1]' -"), "budget 1989: 250, revised\n");
}

TEST_F(PromoteEndToEnd, ASharedCopyGrowsTheImageByFarLessThanTheVersion) {
    const uintmax_t before = imageSize();
    EXPECT_EQ(runToEnd("PROMOTE 'E:\\BIG.DAT' 'E:\\SHARED.DAT'"), "0");
    // Both sizes are unsigned: had the image shrunk, the difference would wrap to a huge number
    // and fail the limit below.
    const uintmax_t grown = imageSize() - before;
    EXPECT_LT(grown, 1024u) << grown;
    std::string list = voltool("list e.img '\\SHARED.DAT'");
    // Four spaces and seven digits fill the same eleven places as the nine spaces and "17" of a
    // small file. A kBigSize with another number of digits needs other padding.
    EXPECT_TRUE(shows(list, "A    " + std::to_string(kBigSize) + "  ")) << list;
    EXPECT_EQ(voltool("get e.img '\\SHARED.DAT' -"), file("big.bin"));
    std::string check = voltool("check e.img");
    EXPECT_TRUE(shows(check, "(0 incomplete, 1 shared)")) << check;

    // The same with /NOSHR moves every byte.
    const uintmax_t beforeCopy = imageSize();
    EXPECT_EQ(runToEnd("PROMOTE 'E:\\BIG.DAT' 'E:\\COPIED.DAT' /NOSHR"), "0");
    EXPECT_GT(imageSize() - beforeCopy, kBigSize);
    EXPECT_EQ(voltool("get e.img '\\COPIED.DAT' -"), file("big.bin"));
}

TEST_F(PromoteEndToEnd, AVersionCopiedOutToAHostDriveKeepsItsDate) {
    EXPECT_EQ(runToEnd("PROMOTE 'E:\\REPORTS\\BUDGET.TXT[1]' 'C:\\BUDGET.TXT'"), "0");
    EXPECT_EQ(file("c/budget.txt"), "budget 1987: 100\n");
    // date prints local time, and touch in SetUp read its date as local time too, so the
    // comparison does not depend on the time zone.
    std::string stamp =
        e2e::runCommand("date -r " + e2e::quoted((dir_.path() / "c/budget.txt").string()) +
                        " '+%Y-%m-%d %H:%M:%S'");
    EXPECT_EQ(stamp, "1987-03-02 09:15:00\n");
    std::string check = voltool("check e.img");
    EXPECT_TRUE(shows(check, "3 versions")) << check;  // nothing added to the volume
}

TEST_F(PromoteEndToEnd, ARefusalShowsItsBoxAndGivesTheScreenBack) {
    const std::string imageBefore = file("e.img");
    // runToEnd does not fit here: it sends no key, and the program waits at its box for one.
    TmuxSession session(80, 25, script("PROMOTE 'E:\\REPORTS\\BUDGET.TXT' 'E:\\NEW.TXT[2]'"),
                        dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(
        session.waitForScreen("Promote does not accept a version number for a target file."))
        << session.screen();
    std::string shown = session.screen();
    EXPECT_EQ(shown.rfind("╔══", 0), 0u) << shown;
    EXPECT_TRUE(shows(shown, kPressAnyKey)) << shown;
    EXPECT_FALSE(shows(shown, "shell line before")) << shown;
    session.sendKeys("Enter");
    std::string rc = e2e::waitForFile(dir_.path() / "rc");
    // A refusal also ends with 0, so the exit code cannot tell it from a copy; the unchanged image
    // at the end does.
    EXPECT_EQ(rc, "0\n");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    shown = session.screen();
    EXPECT_EQ(shown.rfind("shell line before\nshell line after\n", 0), 0u) << shown;
    EXPECT_EQ(file("e.img"), imageBefore);
}

TEST_F(PromoteEndToEnd, EveryVersionEndsWithTheNewestAsTheTargetsNewest) {
    // The versions have to arrive oldest first: 1987 as [1], then 1989 as [2]. In the opposite
    // order the 17-byte text would be the newest, and the get without a version number would
    // return it.
    EXPECT_EQ(runToEnd("PROMOTE 'E:\\REPORTS\\BUDGET.TXT[*]' 'E:\\ALL.TXT' /NOSHR"), "0");
    std::string list = voltool("list e.img '\\ALL.TXT'");
    EXPECT_TRUE(shows(list, "A         26  1989-06-05 16:40:00  \\ALL.TXT[2]")) << list;
    EXPECT_TRUE(shows(list, "A         17  1987-03-02 09:15:00  \\ALL.TXT[1]")) << list;
    EXPECT_EQ(voltool("get e.img '\\ALL.TXT' -"), "budget 1989: 250, revised\n");
}

}  // namespace
