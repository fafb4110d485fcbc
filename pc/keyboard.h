// The BIOS keyboard buffer: key words (scan code high, character low). Keys come from
// a source (the terminal, standard input) or are pushed (tests) and queue here.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pc {

class Machine;

// Exit code of a program whose input ended while it waited for a key.
constexpr int kInputEndedExit = 255;

class Keyboard {
  public:
    explicit Keyboard(Machine& machine);
    // A source moves the keys it has into the queue (push, ctrlBreak). With `wait` it
    // blocks until at least one key is queued. It returns false once input has ended
    // and no key will ever come.
    using Source = std::function<bool(bool wait)>;
    void setSource(Source source) { source_ = std::move(source); }

    void push(uint16_t key) { queue_.push_back(key); }
    // Ctrl-Break: the BIOS queues 0000h, notes the break in its data area and issues
    // INT 1Bh through the vector table.
    void ctrlBreak();
    // True once after each Ctrl-Break (DOS's own break check).
    bool takeBreak();

    // INT 16h AH=01h: the next key without taking it.
    bool peek(uint16_t& key);
    // INT 16h AH=00h: waits for a key. When input has ended the program ends with
    // kInputEndedExit, the terminal restored first.
    uint16_t read();
    void clear() { queue_.clear(); }
    // The exit code should input end at the next waits: kInputEndedExit, or while a
    // box reports a success, the command's own (then without the note of a failure).
    void setInputEndedExit(int code) { inputEndedExit_ = code; }
    // No terminal shows the screen or gives the keys: every wait writes the text of the
    // dialogs on the screen to standard error (once while it stands).
    void setLogDialogs(bool log) { logDialogs_ = log; }

  private:
    // The text of the dialogs on the screen (see terminal::framedText).
    std::vector<std::string> screenText() const;
    void writeDialogs(const std::vector<std::string>& dialogs);

    Machine& machine_;
    Source source_;
    std::deque<uint16_t> queue_;
    bool breakSeen_ = false;
    int inputEndedExit_ = kInputEndedExit;
    bool logDialogs_ = false;
    std::vector<std::string> logged_;  // what the last wait wrote
};

}  // namespace pc
