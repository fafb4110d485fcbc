// The keyboard through the BIOS: key words and the reads the program makes.
#pragma once

#include <cstdint>

// Key words (scan code high, character low), always compared whole.
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kUpperQKey = 0x1051;
constexpr uint16_t kLowerQKey = 0x1071;
constexpr uint16_t kUpKey = 0x4800;
constexpr uint16_t kDownKey = 0x5000;
constexpr uint16_t kLeftKey = 0x4B00;
constexpr uint16_t kRightKey = 0x4D00;
constexpr uint16_t kBackspaceKey = 0x0E08;

// Waits for a key: the BIOS key word.
uint16_t readKey();
// 1 when a key is waiting (it stays waiting), else 0.
int keyWaiting();
// Drops every waiting key.
void flushKeys();
