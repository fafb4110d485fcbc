// The translatable texts: fixed-size slots in the executable's initialised data, each
// group headed by its marker, reached only through the index.
#pragma once

#include <cstdint>

constexpr int kMessageCount = 64;
constexpr int kMessageSlotSize = 74;
constexpr int kOptionCount = 18;
constexpr int kOptionSlotSize = 25;

// The text of message `number` (0 to 63) and of option name `number` (0 to 17).
const char* messageText(int number);
const char* optionName(int number);

// The answer letters of the Yes/No prompt.
char yesLetter();
char noLetter();
