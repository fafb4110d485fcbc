// Bytes from the program's standard input (the terminal or a pipe) decoded into key
// events, with a short wait for the rest of an escape sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace pc::terminal {

class TerminalInput {
  public:
    explicit TerminalInput(int fd) : fd_(fd) {}

    enum class Result : uint8_t { Key, Break, Nothing, Ended };
    struct Event {
        Result result;
        uint16_t key;
    };
    // The next key event. With `wait` it blocks until a key, a break or the end of
    // input; without, it answers Nothing when no whole key has arrived.
    Event next(bool wait, bool ctrlCBreaks);

    // Run when a signal interrupts a wait (a terminal resize, for one).
    void setInterruptHook(std::function<void()> hook) { interruptHook_ = std::move(hook); }

  private:
    // Reads what is there within `timeoutMs` (-1: no limit). False when nothing came.
    bool fill(int timeoutMs);

    int fd_;
    std::vector<uint8_t> pending_;
    bool ended_ = false;
    bool partial_ = false;
    std::chrono::steady_clock::time_point partialSince_{};
    std::function<void()> interruptHook_;
};

}  // namespace pc::terminal
