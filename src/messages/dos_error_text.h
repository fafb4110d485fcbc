// The text shown for a DOS extended error.
#pragma once

#include <cstdint>

constexpr int kDosErrorTextSize = 80;

// The text for DOS extended error `code`: the catalogue's message for the codes it
// names, otherwise message 40, a blank and the code, formed in `buffer`
// (kDosErrorTextSize bytes).
const char* dosErrorText(uint16_t code, char* buffer);
