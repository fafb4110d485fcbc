// Terminal input bytes to BIOS key words (scan code high, character low), as a pure
// function of the bytes received so far and whether the wait for more has timed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc::terminal {

// How long a lone Esc waits for the rest of an escape sequence.
constexpr int kEscapeDelayMs = 40;

enum class KeyEventKind : uint8_t {
    Key,       // `key` is a key word
    Break,     // Ctrl-C taken as Ctrl-Break
    Ignored,   // bytes that make no key (an unknown sequence, an unmappable character)
    NeedMore,  // the bytes so far begin a longer sequence: wait for more
};

struct KeyEvent {
    KeyEventKind kind;
    std::size_t consumed;  // bytes of the input this event used (0 with NeedMore)
    uint16_t key;
};

// Decodes the first key of `bytes`. With `timedOut` no more bytes are coming soon,
// so an unfinished sequence is decided now (a lone Esc is Esc). `ctrlCBreaks`: the
// byte 03h is Ctrl-Break (full-screen mode) rather than the key Ctrl-C.
KeyEvent decodeKey(std::span<const uint8_t> bytes, bool timedOut, bool ctrlCBreaks);

// The key word a US keyboard gives for an ASCII character (00h to 7Fh) typed alone
// or with Shift or Ctrl.
uint16_t keyWordForAscii(uint8_t character);

}  // namespace pc::terminal
