/*
 * Ordinary code fills file-level variables ahead of time, so that a signal handler can put the
 * terminal back with those and a few system calls. The modes must be saved before anything changes
 * them, or the changed ones would count as the user's. An ending signal writes the leave bytes,
 * sets the kept modes, ends an open line and then takes its default effect; a size change just
 * raises a flag.
 */
#include "pc/terminal/restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace pc::terminal {

namespace {
struct KeptModes {
    termios modes;
    bool kept = false;
};
KeptModes keptInput, keptOutput;

std::array<char, 512> leaveBytes;
volatile sig_atomic_t leaveLength = 0;
volatile sig_atomic_t resized = 0;
// Which of standard output and error (1, 2) are terminals; the one whose line is open.
bool isTerminal[3] = {};
volatile sig_atomic_t openLineFd = -1;

constexpr std::array<int, 9> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                               SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

// Only async-signal-safe calls from here on: write and tcsetattr.
void restoreFromSignal() {
    sig_atomic_t n = leaveLength;
    if (n > 0) {
        const char* p = leaveBytes.data();
        while (n > 0) {
            ssize_t w = ::write(STDOUT_FILENO, p, static_cast<size_t>(n));
            if (w <= 0) break;
            p += w;
            n -= static_cast<sig_atomic_t>(w);
        }
        leaveLength = 0;
    }
    if (keptInput.kept) ::tcsetattr(STDIN_FILENO, TCSANOW, &keptInput.modes);
    if (keptOutput.kept) ::tcsetattr(STDOUT_FILENO, TCSANOW, &keptOutput.modes);
    endOpenLine();
}

// A signal is blocked while its own handler runs, so the raise stays pending until the return; the
// default action then ends the process.
void onEndingSignal(int signalNumber) {
    restoreFromSignal();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void onResize(int) {
    resized = 1;
}
}  // namespace

void saveTerminalModes() {
    isTerminal[STDOUT_FILENO] = ::isatty(STDOUT_FILENO) != 0;
    isTerminal[STDERR_FILENO] = ::isatty(STDERR_FILENO) != 0;
    keptInput.kept = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &keptInput.modes) == 0;
    keptOutput.kept = ::isatty(STDOUT_FILENO) && ::tcgetattr(STDOUT_FILENO, &keptOutput.modes) == 0;
}

void restoreTerminalModes() {
    if (keptInput.kept) ::tcsetattr(STDIN_FILENO, TCSANOW, &keptInput.modes);
    if (keptOutput.kept) ::tcsetattr(STDOUT_FILENO, TCSANOW, &keptOutput.modes);
}

void setLeaveSequence(std::string_view bytes) {
    // The length is zeroed before the copy and set after it, so a signal in between finds nothing
    // to write instead of a half-changed sequence. Bytes past the buffer's 512 are dropped.
    leaveLength = 0;
    size_t n = std::min(bytes.size(), leaveBytes.size());
    if (n > 0) std::memcpy(leaveBytes.data(), bytes.data(), n);
    leaveLength = static_cast<sig_atomic_t>(n);
}

void installSignalHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onEndingSignal;
    for (int s : kEndingSignals) {
        struct sigaction previous {};
        ::sigaction(s, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // an ignored signal stays ignored
        ::sigaction(s, &action, nullptr);
    }
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = onResize;  // no SA_RESTART: a wait for keys wakes up to repaint
    ::sigaction(SIGWINCH, &resize, nullptr);
}

bool takeResize() {
    if (!resized) return false;
    // Several changes before this call merge into one.
    resized = 0;
    return true;
}

void noteLineOutput(int fd, std::span<const uint8_t> bytes) {
    if (bytes.empty() || (fd != STDOUT_FILENO && fd != STDERR_FILENO) || !isTerminal[fd]) return;
    // One mark serves both outputs: "Name? " on standard output leaves 1 here, and "done\n" on
    // standard error then clears it. Empty output leaves it alone.
    openLineFd = bytes.back() == '\n' ? -1 : fd;
}

// Async-signal-safe: only write.
void endOpenLine() {
    // Taken and cleared before the write, so a second call adds no second line end.
    sig_atomic_t fd = openLineFd;
    openLineFd = -1;
    if (fd < 0) return;
    while (::write(fd, "\r\n", 2) < 0 && errno == EINTR) {
    }
}

}  // namespace pc::terminal
