// The interactive mode from the shell: the built program started without arguments in
// a real terminal (tmux on a private socket, 80x25) on a machine whose optical drive E:
// holds an image made with the built volume tool.
#include <gtest/gtest.h>

#include <fstream>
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
constexpr const char* kNames =
    "║       Opinit        Promote        Vlist        Eradicate        Quit        ║";
// What tmux writes where attribute 70h (black on light grey) begins.
constexpr const char* kHighlightOn = "\x1b[30m\x1b[47m";

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

const char* const kItems[] = {"Opinit", "Promote", "Vlist", "Eradicate", "Quit"};
const char* const kDescriptions[] = {"Initialize the optical disk.", "Copy a version of a file.",
                                     "Display a directory of versions of files.",
                                     "Permanently erase a file.", "Exit the program."};

class MenuEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        std::ofstream(dir_.path() / "machine.cfg") << "drive C = .\noptical E = e.img\n";
    }

    // The image of E:, made with the host tool: `options` "" for a blank one, or
    // "--label NAME" for an initialised volume.
    void makeImage(const std::string& options) { shell(voltool("create e.img " + options)); }
    // Two versions of REPORT.TXT put on the volume with the host tool.
    void putReportVersions() {
        shell("printf 'first\\n' > r.txt; touch -d '1987-03-02 09:15' r.txt");
        shell(voltool("put e.img r.txt '\\REPORT.TXT'"));
        shell("printf 'second draft\\n' > r.txt; touch -d '1987-03-09 10:05' r.txt");
        shell(voltool("put e.img r.txt '\\REPORT.TXT'"));
    }
    static std::string voltool(const std::string& arguments) {
        return e2e::quoted(kVoltool) + " " + arguments;
    }
    // A shell command line run in the test's directory, its output dropped.
    void shell(const std::string& line) {
        const std::string script =
            "cd " + e2e::quoted(dir_.path().string()) + " && " + line + " >/dev/null";
        ASSERT_EQ(std::system(("sh -c " + e2e::quoted(script)).c_str()), 0) << line;
    }

    // The program without arguments between a record of the terminal's modes before and
    // after; the exit code goes to rc. tmux keeps no alternate screen, so what the
    // program leaves on the display stays visible after it ends.
    void start(const std::string& redirections = "") {
        std::filesystem::remove(dir_.path() / "rc");  // left by an earlier run
        const std::string script =
            "ulimit -c 0; trap : INT; stty -g > modes.before; printf 'shell line before\\n'; "
            "UTIL_MACHINE=machine.cfg LANG=C.UTF-8 " +
            e2e::quoted(kProgram) + " " + redirections +
            "; echo $? > rc.tmp; stty -g > modes.after; mv rc.tmp rc; "
            "printf 'shell line after\\n'; sleep 60";
        session_ = std::make_unique<TmuxSession>(80, 25, script, dir_.path(),
                                                 "set -g alternate-screen off");
        ASSERT_TRUE(session_->started());
    }

    std::string exitCode() { return e2e::exitCodeIn(dir_.path()); }
    std::string file(const char* name) { return e2e::readFile(dir_.path() / name); }

    // The menu screen with item `item` highlighted: the bar, its description, the panel,
    // and the highlight in black on light grey on that item only.
    void expectMenu(int item) {
        const bool ready = waitUntil(*session_, [item](const std::string& s) {
            return shows(s, kNames) && shows(s, std::string("║ ") + kDescriptions[item]) &&
                   shows(s, "Ziriror Irur Azivurove");
        });
        ASSERT_TRUE(ready) << "no menu on " << kItems[item] << ":\n" << session_->screen();
        const std::vector<std::string> rows = rowsOf(session_->screen());
        ASSERT_GE(rows.size(), 22u);
        EXPECT_EQ(rows[0].rfind("╔══", 0), 0u) << rows[0];
        EXPECT_EQ(rows[1], kNames);
        EXPECT_EQ(rows[3].rfind("╚══", 0), 0u) << rows[3];
        std::string rule(16, ' ');
        for (int i = 0; i < 42; ++i) rule += "▄";
        EXPECT_EQ(rows[5], rule);
        EXPECT_EQ(rows[17], "                 │       Ziriror Irur Azivurove         │");
        const std::string styled = session_->styledScreen();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(shows(styled, kHighlightOn + std::string(" ") + kItems[i] + " "), i == item)
                << kItems[i] << ":\n"
                << rowsOf(styled)[1];
        }
    }

    // Through the VLIST dialog: no pause, every version, the root of E:, to the end of
    // the listing and back to the menu.
    void listEveryVersion() {
        session_->sendKeys("v");
        ASSERT_TRUE(session_->waitForScreen("Hold the display when the screen is full."))
            << session_->screen();
        session_->sendKeys("n");
        ASSERT_TRUE(session_->waitForScreen("Display the file name and count(s) of versions."))
            << session_->screen();
        session_->sendKeys("n");
        ASSERT_TRUE(session_->waitForScreen("Enter the filename to list")) << session_->screen();
        session_->sendKeys("'e:\\' Enter");
        ASSERT_TRUE(waitUntil(*session_, [](const std::string& s) {
            return shows(s, " bytes free") && shows(s, kPressAnyKey);
        })) << session_->screen();
        const std::string listing = session_->screen();
        EXPECT_TRUE(shows(listing, "Volume in drive E is MENU")) << listing;
        EXPECT_TRUE(shows(listing, "\nDirectory of E:\\\n")) << listing;
        // Newest first: version 2, then version 1 under it.
        EXPECT_TRUE(shows(listing,
                          "\nREPORT   TXT       13   3/09/87  10:05a   A      2\n"
                          "                    6   3/02/87   9:15a   A      1\n"))
            << listing;
        EXPECT_FALSE(shows(listing, "Ziriror")) << listing;  // the listing has the screen
        session_->sendKeys("x");
        expectMenu(2);
    }

    // Through the PROMOTE dialog: existing date, shared data, `source` onto `target`, and
    // back to the menu.
    void promoteThroughDialog(const std::string& source, const std::string& target) {
        session_->sendKeys("p");
        ASSERT_TRUE(session_->waitForScreen("Preserve the promoted version's time and date."))
            << session_->screen();
        session_->sendKeys("Enter");
        ASSERT_TRUE(session_->waitForScreen("Share data between copy source and target"))
            << session_->screen();
        session_->sendKeys("Enter");
        ASSERT_TRUE(session_->waitForScreen("Enter promote source file")) << session_->screen();
        session_->sendKeys("'" + source + "' Enter");
        ASSERT_TRUE(session_->waitForScreen("Enter target of promote")) << session_->screen();
        session_->sendKeys("'" + target + "' Enter");
        expectMenu(1);
    }
    // The versions of \REPORT.TXT that voltool lists.
    size_t reportVersions() {
        shell(voltool("list e.img > listed.txt; true"));  // shell() drops only the last output
        const std::string listed = file("listed.txt");
        size_t versions = 0;
        for (size_t at = listed.find("\\REPORT.TXT["); at != std::string::npos;
             at = listed.find("\\REPORT.TXT[", at + 1)) {
            ++versions;
        }
        return versions;
    }

    // Leaves with `key`: exit code 0, a blank screen below the shell's next line.
    void quitWith(const std::string& key) {
        session_->sendKeys(key);
        EXPECT_EQ(exitCode(), "0");
        ASSERT_TRUE(session_->waitForScreen("shell line after")) << session_->screen();
        for (const std::string& row : rowsOf(session_->screen())) {
            if (row == "shell line after") continue;
            EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << session_->screen();
        }
        EXPECT_EQ(file("modes.after"), file("modes.before"));
    }

    testing_support::TempDir dir_;
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(MenuEndToEnd, SessionOnAVolume) {
    makeImage("--label MENU");
    putReportVersions();
    start();
    expectMenu(0);
    // The arrows walk the bar and wrap at both ends.
    const struct {
        const char* keys;
        int item;
    } walk[] = {{"Right", 1}, {"Left Left", 4}, {"Right", 0}, {"Right Right", 2}};
    for (const auto& step : walk) {
        session_->sendKeys(step.keys);
        expectMenu(step.item);
    }
    listEveryVersion();
    quitWith("q");
}

// A blank image initialised through the OPINIT dialog, then a version erased through
// the ERADICATE dialog, each answered as a user types.
TEST_F(MenuEndToEnd, OpinitThenEradicateThroughTheirDialogs) {
    makeImage("");
    start();
    expectMenu(0);
    session_->sendKeys("o");
    ASSERT_TRUE(session_->waitForScreen("Put a volume label on the optical disk."))
        << session_->screen();
    session_->sendKeys("Enter");  // Volume label
    ASSERT_TRUE(session_->waitForScreen("Enter optical disk label name.")) << session_->screen();
    session_->sendKeys("menu Enter");
    ASSERT_TRUE(session_->waitForScreen("Enter the drive letter for the optical disk."))
        << session_->screen();
    session_->sendKeys("e Enter");
    ASSERT_TRUE(waitUntil(*session_, [](const std::string& s) {
        return shows(s, "Initializing...") && shows(s, kPressAnyKey);
    })) << session_->screen();
    session_->sendKeys("x");
    expectMenu(0);
    quitWith("q");

    putReportVersions();
    start();
    expectMenu(0);
    session_->sendKeys("e");
    ASSERT_TRUE(session_->waitForScreen("Eradicate the latest version of this file."))
        << session_->screen();
    session_->sendKeys("Enter");  // Latest
    ASSERT_TRUE(session_->waitForScreen("Enter the filename to eradicate")) << session_->screen();
    session_->sendKeys("'e:\\report.txt' Enter");
    ASSERT_TRUE(session_->waitForScreen("Are you sure")) << session_->screen();
    session_->sendKeys("y");
    expectMenu(3);
    quitWith("q");
    shell(voltool("list e.img > after.txt; true"));  // shell() drops only the last output
    const std::string after = file("after.txt");
    EXPECT_TRUE(shows(after, "MENU")) << after;
    EXPECT_TRUE(shows(after, "REPORT.TXT[1]")) << after;
    EXPECT_FALSE(shows(after, "REPORT.TXT[2]")) << after;

    // The first version brought back as the newest through the PROMOTE dialog: existing
    // date, shared data.
    start();
    expectMenu(0);
    promoteThroughDialog("e:\\report.txt[1]", "e:\\report.txt");
    quitWith("q");
    EXPECT_EQ(reportVersions(), 2u) << file("listed.txt");
}

// Once a change made from the menu is done, the menu waiting for its user keeps no
// writer's lock: other programs read the image meanwhile (they were locked out until
// the menu ended), a writer is refused as by any reader, and the next change from the
// menu takes the lock again.
TEST_F(MenuEndToEnd, AMenuWaitingAfterAChangeLetsOthersRead) {
    makeImage("--label MENU");
    putReportVersions();
    start();
    expectMenu(0);
    promoteThroughDialog("e:\\report.txt[1]", "e:\\report.txt");
    EXPECT_EQ(reportVersions(), 3u) << file("listed.txt");
    shell(voltool("--wait 0 check e.img"));
    // A writer is refused as beside any reader: voltool's exit code 5, "in use".
    shell(voltool("--wait 0 mkdir e.img '\\D' 2>/dev/null; test $? -eq 5"));
    promoteThroughDialog("e:\\report.txt[2]", "e:\\report.txt");
    EXPECT_FALSE(shows(session_->screen(), kPressAnyKey)) << session_->screen();
    EXPECT_EQ(reportVersions(), 4u) << file("listed.txt");
    quitWith("q");
}

TEST_F(MenuEndToEnd, ResizedTerminalIsRedrawnFromTheScreen) {
    start();
    expectMenu(0);
    // A small terminal shows the top left of the screen; grown again, it shows it all.
    session_->resize(60, 12);
    ASSERT_TRUE(waitUntil(*session_, [](const std::string& s) {
        const std::vector<std::string> rows = rowsOf(s);
        return rows.size() == 12 &&
               rows[1] == "║       Opinit        Promote        Vlist        Eradicate" &&
               shows(rows[11], "▄▄▄▄");
    })) << session_->screen();
    session_->resize(80, 25);
    expectMenu(0);
    session_->sendKeys("Right");
    expectMenu(1);
    quitWith("Escape");
}

TEST_F(MenuEndToEnd, CtrlCInTheMenuIsCtrlBreakAndTheMenuGoesOn) {
    start();
    expectMenu(0);
    session_->sendKeys("C-c");
    session_->sendKeys("Left");
    expectMenu(4);
    quitWith("Enter");
}

TEST_F(MenuEndToEnd, InputEndingWhileTheMenuWaitsEndsWith255AndGivesTheTerminalBack) {
    start("< /dev/null 2> errors");
    EXPECT_EQ(exitCode(), "255");
    ASSERT_TRUE(session_->waitForScreen("shell line after")) << session_->screen();
    // The blank disc's note, the framed texts on the screen, and last the reason.
    const std::string errors = file("errors");
    const std::string note = "Input ended while a key was awaited.\n";
    ASSERT_GE(errors.size(), note.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - note.size()), note) << errors;
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

}  // namespace
