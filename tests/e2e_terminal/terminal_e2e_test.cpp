#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_machine.h"
#include "tmux_session.h"

namespace {

using e2e::kProgram;
using e2e::TmuxSession;

class TerminalEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }

    // The program with `arguments` between a record of the terminal's modes before and
    // after; the exit code goes to rc.
    std::string script(const std::string& arguments, const std::string& redirections = "",
                       const std::string& settings = "") {
        return "ulimit -c 0; trap : INT; stty -g > modes.before; printf 'shell line before\\n'; "
               "LANG=C.UTF-8 " +
               settings + " " + e2e::quoted(kProgram) + " " + arguments + " " + redirections +
               "; echo $? > rc.tmp; stty -g > modes.after; mv rc.tmp rc; printf 'shell line "
               "after\\n';"
               " sleep 60";
    }
    std::string exitCode() { return e2e::exitCodeIn(dir_.path()); }
    // A file the script wrote; complete once exitCode has answered.
    std::string file(const char* name) { return e2e::readFile(dir_.path() / name); }

    testing_support::TempDir dir_;
};

TEST_F(TerminalEndToEnd, NarrowTerminalIsAFortyColumnModeAndEndsWith255) {
    TmuxSession session(79, 25, script(""), dir_.path());
    ASSERT_TRUE(session.started());
    EXPECT_EQ(exitCode(), "255");
    // Message 41 has no line end; on a terminal the console adds one at the end, as a DOS
    // shell would, so the shell's next line starts on a line of its own.
    EXPECT_TRUE(session.waitForScreen("The program only runs in 80 column mode.\nshell line after"))
        << session.screen();
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

// A command-line run that shows a message box: the drive named is not an optical drive
// (E: is one by default).
const char* const kDrawingCommand = "VLIST F:";

TEST_F(TerminalEndToEnd, MessageBoxTakesTheTerminalOverAndGivesItBack) {
    TmuxSession session(80, 25, script(kDrawingCommand), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    std::string shown = session.screen();
    EXPECT_EQ(shown.rfind("╔══", 0), 0u) << shown;  // the frame from the top-left corner
    EXPECT_EQ(shown.find("shell line before"), std::string::npos);  // the alternate screen
    session.sendKeys("x");
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    shown = session.screen();
    EXPECT_EQ(shown.rfind("shell line before", 0), 0u) << shown;  // the user's screen is back
    EXPECT_EQ(shown.find("Press any key"), std::string::npos);
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

struct MachineCase {
    const char* name;
    const char* settings;
    int rows;  // of the terminal
};

class MachineEndToEnd : public TerminalEndToEnd, public testing::WithParamInterface<MachineCase> {};

TEST_P(MachineEndToEnd, EveryDisplayKindShowsTheMessageBox) {
    const MachineCase& c = GetParam();
    TmuxSession session(80, c.rows, script(kDrawingCommand, "", c.settings), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    EXPECT_EQ(session.screen().rfind("╔══", 0), 0u) << session.screen();
    session.sendKeys("Enter");
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(session.screen().rfind("shell line before", 0), 0u) << session.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MachineEndToEnd,
    testing::Values(MachineCase{"monochrome", "UTIL_VIDEO_MODE=7", 25},
                    MachineCase{"multitaskingHost", "UTIL_MULTITASKER_BUFFER=yes", 25},
                    MachineCase{"noEnhancedBios", "UTIL_ENHANCED_BIOS=no", 25},
                    MachineCase{"machineFC", "UTIL_MACHINE_ID=0xFC", 25},
                    MachineCase{"fiftyRowDisplay", "UTIL_TEXT_ROWS=50", 25},
                    MachineCase{"terminalOf24Rows", "", 24}, MachineCase{"terminalOf8Rows", "", 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalEndToEnd, DosBeforeVersion2IsRefusedBeforeAnythingIsShown) {
    TmuxSession session(80, 25, script(kDrawingCommand, "", "UTIL_DOS_VERSION=1.10"), dir_.path());
    ASSERT_TRUE(session.started());
    EXPECT_NE(exitCode(), "(no end)");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    std::string shown = session.screen();
    EXPECT_EQ(shown.rfind("shell line before\nDOS 2.0 or later required\n", 0), 0u) << shown;
}

struct SignalCase {
    const char* name;
    const char* signal;
    const char* exitCode;
};

class SignalEndToEnd : public TerminalEndToEnd, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEndToEnd, TerminalComesBackWhenASignalEndsTheProgram) {
    const SignalCase& c = GetParam();
    TmuxSession session(80, 25, script(kDrawingCommand), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    session.signalChild(c.signal);
    EXPECT_EQ(exitCode(), c.exitCode);
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(session.screen().rfind("shell line before", 0), 0u) << session.screen();
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndToEnd,
                         testing::Values(SignalCase{"terminate", "TERM", "143"},
                                         SignalCase{"hangUp", "HUP", "129"},
                                         SignalCase{"interrupt", "INT", "130"},
                                         SignalCase{"abort", "ABRT", "134"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndedInputCase {
    const char* name;
    const char* redirections;
};

class EndedInputEndToEnd : public TerminalEndToEnd,
                           public testing::WithParamInterface<EndedInputCase> {};

TEST_P(EndedInputEndToEnd, EndsCleanlyAndSaysWhatTheMessageBoxAsked) {
    TmuxSession session(80, 25, script(kDrawingCommand, GetParam().redirections), dir_.path());
    ASSERT_TRUE(session.started());
    EXPECT_EQ(exitCode(), "255");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(session.screen().rfind("shell line before", 0), 0u) << session.screen();
    EXPECT_EQ(file("errors"),
              "The drive spec"  // one text, written in two pieces
              "ification must include an optical drive.\n"
              "Press any key to continue...\n"
              "Input ended while a key was awaited.\n");
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndedInputEndToEnd,
    testing::Values(
        // The box was shown on the terminal and is gone with the alternate screen.
        EndedInputCase{.name = "onATerminal", .redirections = "< /dev/null 2> errors"},
        // As from cron: no terminal at all, the box was never shown.
        EndedInputCase{.name = "withoutATerminal", .redirections = "< /dev/null > out 2> errors"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalEndToEnd, PipedKeysAnswerTheProgram) {
    std::ofstream(dir_.path() / "keys") << "x";
    TmuxSession session(80, 25, script(kDrawingCommand, "< keys"), dir_.path());
    ASSERT_TRUE(session.started());
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(session.screen().rfind("shell line before", 0), 0u) << session.screen();
}

TEST_F(TerminalEndToEnd, CtrlCInFullScreenModeIsCtrlBreakAndTheTerminalComesBack) {
    TmuxSession session(80, 25, script(kDrawingCommand), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    session.sendKeys("C-c");
    EXPECT_NE(exitCode(), "(no end)");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(session.screen().rfind("shell line before", 0), 0u) << session.screen();
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

TEST_F(TerminalEndToEnd, CtrlZInFullScreenModeSuspendsAndResumeRepaints) {
    // The user's shell has job control: Ctrl-Z stops the job, fg continues it.
    const std::string script =
        "set -m; ulimit -c 0; stty -g > modes.before; printf 'shell line before\\n'; "
        "LANG=C.UTF-8 " +
        e2e::quoted(kProgram) + " " + kDrawingCommand +
        "; echo $? > stopped.tmp; stty -g > modes.stopped; mv stopped.tmp stopped;"
        " printf 'job stopped\\n'; read line; fg; echo $? > rc.tmp; stty -g > modes.after;"
        " mv rc.tmp rc; printf 'shell line after\\n'; sleep 60";
    TmuxSession session(80, 25, script, dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    session.sendKeys("C-z");
    EXPECT_EQ(e2e::waitForFile(dir_.path() / "stopped"), "148\n") << "stopped by SIGTSTP";
    ASSERT_TRUE(session.waitForScreen("job stopped")) << session.screen();
    std::string shown = session.screen();
    EXPECT_EQ(shown.rfind("shell line before", 0), 0u) << shown;  // the user's screen
    EXPECT_EQ(shown.find("Press any key"), std::string::npos) << shown;
    EXPECT_EQ(file("modes.stopped"), file("modes.before"));
    session.sendKeys("Enter");  // fg
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    EXPECT_EQ(session.screen().rfind("╔══", 0), 0u) << session.screen();  // repainted
    session.sendKeys("x");
    EXPECT_EQ(exitCode(), "0");
    ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

TEST_F(TerminalEndToEnd, RedirectedOutputNeverTakesTheTerminalOver) {
    // Standard output is a file: the screen is not taken over, the message box's text is
    // written on standard error (here the terminal), the key still comes from the
    // terminal, and Ctrl-C is the terminal's interrupt.
    TmuxSession session(80, 25, script(kDrawingCommand, "> out"), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();
    EXPECT_EQ(session.screen().find("╔"), std::string::npos) << session.screen();
    session.sendKeys("C-c");
    EXPECT_EQ(exitCode(), "130");
    EXPECT_EQ(file("out"), "");
    EXPECT_EQ(file("modes.after"), file("modes.before"));
}

TEST_F(TerminalEndToEnd, WithBothOutputsRedirectedTheKeyAnswersABoxTheLogHolds) {
    // Keys from the terminal, nothing on it: the box the key answers is in the log.
    TmuxSession session(80, 25, script(kDrawingCommand, "> out 2> err"), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForProgram("util7d40")) << session.screen();
    ASSERT_NE(e2e::waitForFile(dir_.path() / "err").find("Press any key to continue..."),
              std::string::npos)
        << file("err");
    session.sendKeys("x");
    EXPECT_EQ(exitCode(), "0");
    EXPECT_NE(file("err").find("must include an optical drive."), std::string::npos) << file("err");
}

}  // namespace
