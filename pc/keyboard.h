// The BIOS keyboard buffer: key words (scan code high, character low). Keys come from
// a source (the terminal, standard input, a test script) and queue here.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace pc {

class Machine;

class Keyboard {
public:
    explicit Keyboard(Machine& machine);
    // A source gives the next key word; `wait` says whether it may block. It returns
    // nothing when no key is ready (or, when waiting, when input has ended).
    using Source = std::function<std::optional<uint16_t>(bool wait)>;
    void setSource(Source source) { source_ = std::move(source); }

    void push(uint16_t key) { queue_.push_back(key); }
    // INT 16h AH=01h: the next key without taking it.
    bool peek(uint16_t& key);
    // INT 16h AH=00h: waits for a key. When input has ended the program ends.
    uint16_t read();
    void clear() { queue_.clear(); }

private:
    Machine& machine_;
    Source source_;
    std::deque<uint16_t> queue_;
};

}  // namespace pc
