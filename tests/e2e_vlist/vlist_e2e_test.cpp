// VLIST from the shell: the built program in a real terminal (tmux on a private socket,
// 80x25) on a machine file whose optical drive holds an image made with the built
// volume tool.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_terminal/tmux_session.h"
#include "support/test_machine.h"

namespace {

using e2e::kProgram;
using e2e::kVoltool;
using e2e::rowsOf;
using e2e::TmuxSession;

constexpr const char* kPressAnyKey = "Press any key to continue...";
constexpr int kFiles = 75;  // F000.TXT to F074.TXT, more than three screens

// The last row that is not blank.
std::string lastRow(const std::string& screen) {
    std::vector<std::string> rows = rowsOf(screen);
    while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos)
        rows.pop_back();
    return rows.empty() ? "" : rows.back();
}

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

std::string fileName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", n);
    return name;
}

// The screen waits at a pause whose page ends with file `last`.
bool pausedAfter(const std::string& screen, int last) {
    return lastRow(screen) == kPressAnyKey && shows(screen, fileName(last) + "     TXT") &&
           !shows(screen, fileName(last + 1));
}

class VlistEndToEnd : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!e2e::tmuxAvailable()) return;
        volumeDir_ = new testing_support::TempDir;
        const std::string dir = e2e::quoted(volumeDir_->path().string());
        std::string script = "set -e; cd " + dir + "; v=" + e2e::quoted(kVoltool) +
                             "; $v create e.img --label PAGES >/dev/null;"
                             " printf 'text\\n' > host.txt; touch -d '1987-03-02 09:15' host.txt;"
                             " i=0; while [ $i -lt " +
                             std::to_string(kFiles) +
                             " ]; do $v put e.img host.txt \"\\\\$(printf 'F%03d.TXT' $i)\" "
                             ">/dev/null; i=$((i+1)); done; $v check e.img >/dev/null";
        built_ = std::system(("sh -c " + e2e::quoted(script)).c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete volumeDir_;
        volumeDir_ = nullptr;
    }

    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(built_) << "the volume image could not be made with " << kVoltool;
        std::filesystem::copy_file(volumeDir_->path() / "e.img", dir_.path() / "e.img");
        imageBefore_ = file("e.img");
        machine("");
    }

    // The machine file: C: the test's directory, E: the image, and `more`.
    void machine(const std::string& more) {
        std::ofstream(dir_.path() / "machine.cfg") << "drive C = .\noptical E = e.img\n" << more;
    }

    // The program with `arguments` between two lines of the shell; the exit code goes to rc.
    std::string script(const std::string& arguments, const std::string& redirections = "") {
        // The shell outlives a Ctrl-C that ends the program.
        return "ulimit -c 0; trap : INT; printf 'shell line before\\n'; UTIL_MACHINE=machine.cfg "
               "LANG=C.UTF-8 " +
               e2e::quoted(kProgram) + " " + arguments + " " + redirections +
               "; echo $? > rc.tmp; mv rc.tmp rc; printf 'shell line after\\n'; sleep 60";
    }
    std::string exitCode() { return e2e::exitCodeIn(dir_.path()); }
    std::string file(const char* name) { return e2e::readFile(dir_.path() / name); }

    static inline testing_support::TempDir* volumeDir_ = nullptr;
    static inline bool built_ = false;
    testing_support::TempDir dir_;
    std::string imageBefore_;
};

TEST_F(VlistEndToEnd, PauseWaitsAfterEachScreenfulAndGoesOnWithAKey) {
    TmuxSession session(80, 25, script("VLIST 'E:\\' /P"), dir_.path());
    ASSERT_TRUE(session.started());
    // 25 rows: 21 lines, then every 24.
    for (int last : {20, 44, 68}) {
        ASSERT_TRUE(
            waitUntil(session, [last](const std::string& s) { return pausedAfter(s, last); }))
            << "no pause after " << fileName(last) << ":\n"
            << session.screen();
        if (last == 20) {
            // Nothing of the first page has scrolled away.
            std::string shown = session.screen();
            EXPECT_TRUE(shows(shown, "Directory of E:\\")) << shown;
            EXPECT_TRUE(shows(shown,
                              "F000     TXT        5   3/02/87   9:15a   A      1      1 "
                              "version(s)"))
                << shown;
        } else {
            // Every line of a later page is still on the screen when it pauses.
            std::string shown = session.screen();
            EXPECT_TRUE(shows(shown, fileName(last - 23) + "     TXT")) << shown;
        }
        session.sendKeys("x");
    }
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(waitUntil(session, [](const std::string& s) {
        return shows(s, "       File(s) 75      ") && shows(s, " bytes free\nshell line after");
    })) << session.screen();
    EXPECT_TRUE(shows(session.screen(), "F074     TXT")) << session.screen();
    EXPECT_EQ(file("e.img"), imageBefore_);
}

// Without text-rows in the machine file the display has the window's height: /P pauses
// at its bottom, and nothing of a page scrolls away before the pause.
struct WindowCase {
    const char* name;
    int rows;              // of the window
    const char* settings;  // more of the machine file
    std::vector<int> lastOfEachPage;
};

class WindowEndToEnd : public VlistEndToEnd, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowEndToEnd, PagesFitTheWindow) {
    const WindowCase& c = GetParam();
    machine(c.settings);
    TmuxSession session(80, c.rows, script("VLIST 'E:\\' /P"), dir_.path());
    ASSERT_TRUE(session.started());
    const int pageLines =
        c.lastOfEachPage.size() > 1 ? c.lastOfEachPage[1] - c.lastOfEachPage[0] : 0;
    for (size_t page = 0; page < c.lastOfEachPage.size(); ++page) {
        const int last = c.lastOfEachPage[page];
        ASSERT_TRUE(
            waitUntil(session, [last](const std::string& s) { return pausedAfter(s, last); }))
            << "no pause after " << fileName(last) << ":\n"
            << session.screen();
        std::string shown = session.screen();
        if (page == 0) {
            EXPECT_TRUE(shows(shown, "Directory of E:\\")) << shown;
            EXPECT_TRUE(shows(shown, fileName(0) + "     TXT")) << shown;
        } else {
            EXPECT_TRUE(shows(shown, fileName(last - pageLines + 1) + "     TXT")) << shown;
        }
        session.sendKeys("x");
    }
    // The rest fits on the last page: no further pause.
    EXPECT_EQ(exitCode(), "0") << session.screen();
    EXPECT_EQ(file("e.img"), imageBefore_);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowEndToEnd,
    testing::Values(
        WindowCase{.name = "fiftyRows", .rows = 50, .settings = "", .lastOfEachPage = {45}},
        WindowCase{
            .name = "twentyRows", .rows = 20, .settings = "", .lastOfEachPage = {15, 34, 53, 72}},
        WindowCase{
            .name = "twentyFourRows", .rows = 24, .settings = "", .lastOfEachPage = {19, 42, 65}},
        // A machine file that sets the rows keeps them, whatever the window.
        WindowCase{.name = "textRowsSet",
                   .rows = 30,
                   .settings = "text-rows = 25\n",
                   .lastOfEachPage = {20, 44, 68}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VlistEndToEnd, EscTypedDuringTheListingStopsItBeforeTheTotals) {
    TmuxSession session(80, 25, script("VLIST 'E:\\' /P /NOCOUNT"), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(waitUntil(session, [](const std::string& s) { return pausedAfter(s, 20); }))
        << session.screen();
    // A key for the pause, then Esc (a key after it ends the Esc at once, without the
    // wait for an escape sequence) and one more key that Esc's flush drops.
    session.sendKeys("x Escape y");
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(waitUntil(session, [](const std::string& s) {
        return shows(s, " bytes free\nshell line after");
    })) << session.screen();
    std::string shown = session.screen();
    EXPECT_TRUE(shows(shown, kPressAnyKey + std::string("\n       File(s) 21      "))) << shown;
    EXPECT_FALSE(shows(shown, "F021")) << shown;
}

// A listing ended at a pause, where the cursor stands behind "Press any key to
// continue...": the shell's next line still starts on a line of its own.
struct EndAtPauseCase {
    const char* name;
    std::function<void(const TmuxSession&)> end;
    const char* exitCode;
};

class EndAtPauseEndToEnd : public VlistEndToEnd,
                           public testing::WithParamInterface<EndAtPauseCase> {};

TEST_P(EndAtPauseEndToEnd, ShellLineStartsOnALineOfItsOwn) {
    TmuxSession session(80, 25, script("VLIST 'E:\\' /P"), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(waitUntil(session, [](const std::string& s) { return pausedAfter(s, 20); }))
        << session.screen();
    GetParam().end(session);
    EXPECT_EQ(exitCode(), GetParam().exitCode);
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    // Whatever the shell says next (a "Terminated") starts on the next line.
    EXPECT_TRUE(shows(session.screen(), std::string(kPressAnyKey) + "\n")) << session.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndAtPauseEndToEnd,
    testing::Values(EndAtPauseCase{.name = "ctrlC",
                                   .end = [](const TmuxSession& s) { s.sendKeys("C-c"); },
                                   .exitCode = "130"},
                    EndAtPauseCase{.name = "terminate",
                                   .end = [](const TmuxSession& s) { s.signalChild("TERM"); },
                                   .exitCode = "143"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VlistEndToEnd, WithoutTheDriverTheMessageBoxShowsAndTheShellScreenComesBack) {
    machine("driver = none\n");
    TmuxSession session(80, 25, script("VLIST 'E:\\'"), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("The file system driver (ORV7D40) is not installed."))
        << session.screen();
    std::string shown = session.screen();
    EXPECT_EQ(shown.rfind("╔══", 0), 0u) << shown;  // the box from the top-left corner
    EXPECT_TRUE(shows(shown, kPressAnyKey)) << shown;
    EXPECT_FALSE(shows(shown, "shell line before")) << shown;
    session.sendKeys("Enter");
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    shown = session.screen();
    EXPECT_EQ(shown.rfind("shell line before\nshell line after\n", 0), 0u) << shown;
    EXPECT_FALSE(shows(shown, "Volume in drive")) << shown;
}

struct PlainCase {
    const char* name;
    const char* redirection;
};

class PlainOutputEndToEnd : public VlistEndToEnd, public testing::WithParamInterface<PlainCase> {};

TEST_P(PlainOutputEndToEnd, ListingIsPlainText) {
    TmuxSession session(80, 25, script("VLIST 'E:\\' /NOCOUNT", GetParam().redirection),
                        dir_.path());
    ASSERT_TRUE(session.started());
    EXPECT_EQ(exitCode(), "0");
    std::string out = file("out");
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    std::string expected = "\n   Volume in drive E is PAGES\nDirectory of E:\\\n\n";
    for (int n = 0; n < kFiles; ++n) {
        std::string line = fileName(n) + "     TXT        5   3/02/87   9:15a   A      1";
        line.resize(79, ' ');
        expected += line + "\n";
    }
    ASSERT_GT(out.size(), expected.size());
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    std::string totals = out.substr(expected.size());
    EXPECT_EQ(totals.rfind("       File(s) 75      ", 0), 0u) << totals;
    EXPECT_EQ(totals.substr(totals.size() - 11), " bytes free") << totals;
    // The terminal was never taken over: the shell's lines are all it shows.
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(session.screen().rfind("shell line before\nshell line after\n", 0), 0u)
        << session.screen();
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlainOutputEndToEnd,
                         testing::Values(PlainCase{"redirectedToAFile", "> out"},
                                         PlainCase{"throughAPipe", "| cat > out"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
