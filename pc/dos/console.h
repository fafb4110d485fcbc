// The CON device: characters from the BIOS keyboard, text to the machine's console.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

class Dos;

// AH=01h (with echo) and AH=08h (without): one character. An extended key gives 0
// and, on the next call, its scan code. Ctrl-C is echoed as ^C and issues INT 23h;
// when that returns, the read starts again.
uint8_t readConsoleCharacter(Dos& dos, bool echo);

// A handle read from CON: a line typed with echo and Backspace, ended by Enter and
// handed out with CR LF, in as many reads as the program's buffer needs.
uint32_t readConsoleLine(Dos& dos, std::span<uint8_t> into);

void writeConsole(Dos& dos, int handle, std::span<const uint8_t> bytes);

}  // namespace pc
