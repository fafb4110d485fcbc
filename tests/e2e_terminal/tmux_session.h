// The built program in a real terminal: a tmux server of its own (private socket),
// one window of a given size running a shell script, its screen read back as text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_files.h"

namespace e2e {

// The built program and volume tool.
inline const std::string& kProgram = testing_support::kBuiltProgram;
inline const std::string& kVoltool = testing_support::kBuiltVoltool;

inline bool tmuxAvailable() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

inline std::string runCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class TmuxSession {
  public:
    // Runs `script` (sh) in a window of `columns` x `rows`; the script runs in `directory`.
    // The server reads `configuration` (tmux commands) before the window opens.
    TmuxSession(int columns, int rows, const std::string& script,
                const std::filesystem::path& directory, const std::string& configuration = "")
        : socket_("util7d40-e2e-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter()++)) {
        std::string configFile = "/dev/null";
        if (!configuration.empty()) {
            configFile = (directory / ("tmux-" + socket_ + ".conf")).string();
            std::ofstream(configFile) << configuration << "\n";
        }
        std::ostringstream command;
        command << "cd " << quoted(directory.string()) << " && tmux -L " << socket_ << " -f "
                << quoted(configFile) << " new-session -d -x " << columns << " -y " << rows << " "
                << quoted("exec sh -c " + quoted(script));
        started_ = std::system(command.str().c_str()) == 0;
    }
    ~TmuxSession() { std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str()); }

    bool started() const { return started_; }
    std::string screen() const { return runCommand("tmux -L " + socket_ + " capture-pane -p"); }
    // The screen with the colours and attributes of each run as escape sequences.
    std::string styledScreen() const {
        return runCommand("tmux -L " + socket_ + " capture-pane -p -e");
    }
    void resize(int columns, int rows) const {
        std::system(("tmux -L " + socket_ + " resize-window -x " + std::to_string(columns) +
                     " -y " + std::to_string(rows))
                        .c_str());
    }
    // The process the window runs (the script's shell).
    std::string panePid() const {
        std::string pid = runCommand("tmux -L " + socket_ + " display-message -p '#{pane_pid}'");
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        return pid;
    }
    // Sends `signal` to what the script is running now (the program).
    void signalChild(const std::string& signal) const {
        std::system(("pkill -" + signal + " -P " + panePid()).c_str());
    }
    void sendKeys(const std::string& keys) const {
        std::system(("tmux -L " + socket_ + " send-keys " + keys).c_str());
    }
    // Waits until the script runs the program `name` (the screen may show nothing of it,
    // its output being elsewhere); false after `seconds`.
    bool waitForProgram(const std::string& name, double seconds = 10) const {
        const std::string command = "pgrep -x -P " + panePid() + " " + name + " > /dev/null";
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (std::system(command.c_str()) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits until the screen shows `text`; false after `seconds`.
    bool waitForScreen(const std::string& text, double seconds = 10) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::string socket_;
    bool started_ = false;
};

// Waits for a file the script writes at its end; its contents, or "" after `seconds`.
inline std::string waitForFile(const std::filesystem::path& path, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(path);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!s.empty() && s.back() == '\n') return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// The rows of a captured screen.
inline std::vector<std::string> rowsOf(const std::string& screen) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

// Waits until `ready` holds for the screen; false after `seconds`.
inline bool waitUntil(const TmuxSession& session,
                      const std::function<bool(const std::string&)>& ready, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready(session.screen())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The exit code a script wrote into the file rc in `directory`; "(no end)" when none came.
inline std::string exitCodeIn(const std::filesystem::path& directory) {
    std::string rc = waitForFile(directory / "rc");
    return rc.empty() ? "(no end)" : rc.substr(0, rc.size() - 1);
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace e2e
