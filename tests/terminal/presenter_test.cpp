// The presenter on a real pseudo-terminal: each scenario runs in a child process whose
// standard input, output and error are the terminal; this side plays the user.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/terminal/terminal.h"
#include "platform/data_segment.h"
#include "platform/runtime.h"
#include "screen/cells.h"
#include "screen/cursor.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/transfer.h"

namespace {

// The xterm sequences that enter and leave the alternate screen. Their places in the output tell
// the tests what was shown before, during and after the takeover.
constexpr const char* kEnterAlternateScreen = "\x1b[?1049h";
constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

// Checks inside the child: a failed one ends it with a message on the report pipe.
int reportFd = -1;
// Assertions of the test framework would record a failure in the child's copy of memory, where the
// parent cannot see it; hence the pipe.
void check(bool ok, const char* what) {
    if (ok) return;
    ssize_t n = ::write(reportFd, what, std::strlen(what));
    (void)n;
    // Ends at once, without exit handlers. The status 3 tells a failed check from the normal end
    // with 0.
    std::_Exit(3);
}

// The status stays -1 until the child is collected. That value does not count as a normal exit, so
// a terminal that could not be opened fails the tests' first assertion.
struct Session {
    std::string output;  // all the terminal received
    std::string report;  // the child's failed check
    int status = -1;
};

// Runs `scenario` in a child on a fresh terminal of 80 columns and `rows` rows; `user`
// is called with what the terminal has shown so far and may type into it (returns what
// to type, once).
Session runOnTerminal(const std::function<void()>& scenario,
                      const std::function<std::string(const std::string&)>& user,
                      unsigned short rows = 25) {
    Session s;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = rows;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return s;
    int report[2];
    if (::pipe(report) != 0) return s;
    // The child gets a copy of the whole process, so it can call the scenario directly; what the
    // scenario changes in memory does not come back to the parent.
    pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        ::close(report[0]);
        // The order of the next calls matters. A process must lead its own session before it can
        // take the terminal as its controlling one, and the terminal must be on descriptors 0 to 2
        // before the machine starts to use them.
        reportFd = report[1];
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        pc::MachineConfig config;
        // The configuration is adapted before the boot that takes it, and the terminal is attached
        // afterwards because that needs the machine.
        pc::terminal::adaptConfig(config);
        pc::Machine& m = pc::bootMachine(config);
        pc::terminal::attachTerminal(m);
        detectDisplay();
        // Both buffers are in place before the first capture and save, so a scenario starts from a
        // known screen.
        ScreenBuffer = static_cast<uint16_t*>(platform::dataSegmentAllocate(kScreenBytes, 16));
        BackupBuffer = static_cast<uint16_t*>(platform::dataSegmentAllocate(kScreenBytes, 16));
        captureScreen();
        saveScreen();
        scenario();
        // The child has to end here; going on would run the parent's loop in a second process.
        pc::exitProgram(0);
    }
    ::close(slave);
    ::close(report[1]);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool typed = false;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        // The short timeout keeps the loop turning while the terminal is silent, so the user and
        // the child's state are still looked at.
        if (::poll(&p, 1, 50) > 0) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the child has gone and closed the terminal
            s.output.append(buffer, static_cast<size_t>(n));
        }
        // The user is asked again on each turn with all the output so far, until the first answer
        // that is not empty.
        if (!typed) {
            std::string keys = user(s.output);
            if (!keys.empty()) {
                typed = true;
                ssize_t w = ::write(master, keys.data(), keys.size());
                (void)w;
            }
        }
        // Output may still wait in the terminal after the child has ended, so it is drained before
        // the loop is left.
        if (::waitpid(child, &s.status, WNOHANG) == child) {
            while (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n <= 0) break;
                s.output.append(buffer, static_cast<size_t>(n));
            }
            break;
        }
    }
    ssize_t n;
    // The read gives 0 once no writing end is open, which is why the parent closed its own copy
    // after the fork.
    while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
        s.report.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    ::close(master);
    // Leaving the loop through a failed read skips the collection there, so the status is still -1
    // and the child is collected here.
    if (!WIFEXITED(s.status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &s.status, 0);
    }
    return s;
}

std::string noKeys(const std::string&) {
    return {};
}

// Reads the characters of one row from text video memory, without trailing spaces. A cell is two
// bytes with the character first, so row 16 begins at 2 * 16 * 80 = 2560.
std::string videoRow(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) {
        s += static_cast<char>(
            pc::memory().read8(pc::linearOf({static_cast<uint16_t>(2 * (row * 80 + c)), 0xB800})));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(PresenterTest, PlainOutputUntilTheFirstFullRefreshThenTheAlternateScreen) {
    Session s = runOnTerminal(
        [] {
            platform::writeOut("plain line\n", 11);
            captureScreen();  // reading the screen back shows nothing new
            refreshScreen();  // nor does a refresh of the same screen
            // The position counts cells: 5 * 80 + 10 is row 5, column 10.
            writeCells("HELLO", 5, kNormalAttribute, 5 * 80 + 10);
            refreshScreen();
            // DOS output now goes to the screen at the cursor, tabs to every eighth column.
            setCursor(0x1000, kColourCursorShape);
            // The cursor word 0x1000 is row 16, column 0. The tab takes b to column 8, so seven
            // spaces follow a, and the two line feeds lead to rows 17 and 18.
            platform::writeOut("a\tb\r\nnext\nlast", 14);
            check(videoRow(16) == "a       b", "tab expansion");
            check(videoRow(17) == "next", "line feed");
            check(videoRow(18) == "last", "a line end alone starts the next line at column 0");
            platform::writeErr("kept for later\n", 15);
        },
        noKeys);
    // The exit code means something only after a normal exit, so this is asserted first; the
    // report names the check that failed.
    ASSERT_TRUE(WIFEXITED(s.status)) << s.report;
    EXPECT_EQ(WEXITSTATUS(s.status), 0) << s.report;
    size_t plain = s.output.find("plain line");
    size_t enter = s.output.find(kEnterAlternateScreen);
    size_t hello = s.output.find("HELLO");
    size_t next = s.output.find("next");
    size_t leave = s.output.find(kLeaveAlternateScreen);
    size_t kept = s.output.find("kept for later");
    ASSERT_NE(plain, std::string::npos);
    ASSERT_NE(enter, std::string::npos);
    EXPECT_EQ(s.output.substr(0, plain).find('\x1b'), std::string::npos);  // plain text, no escapes
    EXPECT_LT(plain, enter);
    EXPECT_LT(enter, hello);
    EXPECT_LT(hello, next);
    EXPECT_LT(next, leave);
    EXPECT_LT(leave, kept);  // standard error reaches the user's own screen
}

TEST(PresenterTest, RunThatNeverRefreshesNeverTakesTheTerminalOver) {
    Session s = runOnTerminal([] { platform::writeOut("listing\n", 8); }, noKeys);
    ASSERT_TRUE(WIFEXITED(s.status)) << s.report;
    EXPECT_EQ(s.output.find(kEnterAlternateScreen), std::string::npos);
    EXPECT_NE(s.output.find("listing"), std::string::npos);
}

TEST(PresenterTest, TallWindowIsATallDisplayShownToItsLastRow) {
    Session s = runOnTerminal(
        [] {
            // The 50 comes from the window size given to the terminal, through the adapted
            // configuration.
            check(displayInfo().rows == 50, "the display has the window's 50 rows");
            writeCells("TOP", 3, kNormalAttribute, 0);
            refreshScreen();
            setCursor(0x2D00, kColourCursorShape);  // row 45, below the program's 25
            platform::writeOut("row forty-five\r\n", 16);
            check(videoRow(45) == "row forty-five", "printed on row 45");
        },
        noKeys, 50);
    ASSERT_TRUE(WIFEXITED(s.status)) << s.report;
    EXPECT_EQ(WEXITSTATUS(s.status), 0) << s.report;
    size_t top = s.output.find("TOP"), bottom = s.output.find("row forty-five");
    ASSERT_NE(top, std::string::npos);
    EXPECT_NE(bottom, std::string::npos) << "the lower half of the display is shown";
    EXPECT_LT(top, bottom);
}

// Counted in the child, where it is also checked; the parent's copy stays 0.
int breaks = 0;

TEST(PresenterTest, TerminalKeysBecomeKeyWordsAndCtrlCIsCtrlBreak) {
    Session s = runOnTerminal(
        [] {
            // Installed before READY is shown, so the handler is there before anything is typed.
            pc::setVector(0x1B, pc::machine().handlers().add([](pc::Cpu&) { ++breaks; }));
            writeCells("READY", 5, kNormalAttribute, 0);
            refreshScreen();
            check(readKey() == 0x1579, "y");
            check(readKey() == 0x4800, "up arrow");
            check(readKey() == 0x1C0D, "enter");
            check(readKey() == 0x0E08, "backspace");
            check(readKey() == 0x0000, "ctrl-break word");
            check(breaks == 1, "interrupt 1Bh");
            check(readKey() == 0x0082, "e acute");
            check(readKey() == 0x011B, "esc after its delay");
        },
        [](const std::string& shown) -> std::string {
            // A new pseudo-terminal turns byte 03 into an interrupt signal, so typing waits until
            // the program's screen is up.
            if (shown.find("READY") == std::string::npos) return {};
            // Esc comes last so that no byte follows it and the delay alone decides what it is.
            return "y\x1b[A\r\x7f\x03\xc3\xa9\x1b";
        });
    ASSERT_TRUE(WIFEXITED(s.status)) << s.report;
    EXPECT_EQ(WEXITSTATUS(s.status), 0) << s.report;
    EXPECT_NE(s.output.find(kLeaveAlternateScreen), std::string::npos);
}

}  // namespace
