// Typing into a one-line prompt through a pseudo-terminal: what reaches the terminal
// per keystroke, and how long each keystroke takes to show.
//
// Every keystroke in the prompt moves all 2000 cells to video memory; the terminal
// should still receive only what changed.
// Run: bench_prompt_typing [keystrokes [-v]]   (-v prints the bytes of each keystroke)
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/terminal/terminal.h"
#include "platform/data_segment.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/prompt.h"
#include "screen/transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program side: a full screen, then a prompt that waits for the answer.
[[noreturn]] void runPrompt(int length) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    pc::MachineConfig config;
    pc::terminal::adaptConfig(config);
    pc::Machine& machine = pc::bootMachine(config);
    pc::terminal::attachTerminal(machine);
    detectDisplay();
    ScreenBuffer = static_cast<uint16_t*>(platform::dataSegmentAllocate(kScreenBytes, 16));
    BackupBuffer = static_cast<uint16_t*>(platform::dataSegmentAllocate(kScreenBytes, 16));
    captureScreen();
    saveScreen();
    clearScreen();
    // Something on every row, as under a menu with its title panel.
    for (int row = 4; row < kScreenRows; ++row) {
        writeCells("\xDC\xDC\xDC text of the screen below the prompt \xDC\xDC\xDC", 43,
                   kNormalAttribute, row * kScreenColumns + 16);
    }
    char answer[80];
    promptLine(answer, "Enter the filename to list (d:\\path\\filename)",
               length < 75 ? 75 : length);
    pc::exitProgram(0);
}

// Control bytes made visible: ESC as \e, others as \xNN.
std::string visible(const std::string& s) {
    std::string out;
    char code[8];
    for (unsigned char c : s) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Everything the terminal receives until it has been quiet for `quietMs`.
struct Burst {
    std::string text;  // what was received
    size_t bytes = 0;
    double lastByteMs = 0;  // after the start
};

Burst collect(int fd, Clock::time_point start, int quietMs) {
    Burst b;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) return b;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return b;
        b.bytes += static_cast<size_t>(n);
        b.text.append(buffer, static_cast<size_t>(n));
        b.lastByteMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int keystrokes = argc > 1 ? std::atoi(argv[1]) : 40;
    const bool show = argc > 2 && std::strcmp(argv[2], "-v") == 0;  // print what each key sent
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (child == 0) runPrompt(keystrokes);

    Burst first = collect(master, Clock::now(), 500);
    std::vector<Burst> keys;
    const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < keystrokes; ++i) {
        char c = typed[static_cast<size_t>(i) % typed.size()];
        auto start = Clock::now();
        if (::write(master, &c, 1) != 1) break;
        keys.push_back(collect(master, start, 30));
        if (show) std::printf("%c: %s\n", c, visible(keys.back().text).c_str());
    }
    auto start = Clock::now();
    if (::write(master, "\r", 1) != 1) return 1;
    Burst end = collect(master, start, 300);
    int status = 0;
    ::waitpid(child, &status, 0);

    std::vector<size_t> bytes;
    std::vector<double> times;
    for (const Burst& b : keys) {
        bytes.push_back(b.bytes);
        times.push_back(b.lastByteMs);
    }
    if (bytes.empty()) return 1;
    std::sort(bytes.begin(), bytes.end());
    std::sort(times.begin(), times.end());
    double totalBytes = 0, totalTime = 0;
    for (size_t i = 0; i < bytes.size(); ++i) totalBytes += bytes[i], totalTime += times[i];
    std::printf("first full screen: %zu bytes\n", first.bytes);
    std::printf("keystrokes: %zu\n", bytes.size());
    std::printf("bytes per keystroke: mean %.1f, median %zu, max %zu\n", totalBytes / bytes.size(),
                bytes[bytes.size() / 2], bytes.back());
    std::printf(
        "time per keystroke (key sent to last byte shown): mean %.2f ms, median %.2f ms, max %.2f "
        "ms\n",
        totalTime / times.size(), times[times.size() / 2], times.back());
    std::printf("Enter and the end of the program: %zu bytes; exit status %d\n", end.bytes,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
