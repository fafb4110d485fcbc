// A failed DOS or driver request shown to the user with the text of its DOS error.
#pragma once

#include <cstdint>

constexpr int kDosErrorTextSize = 80;

// The text for DOS extended error `code`: the catalogue's message for the codes it
// names, otherwise message 40, a blank and the code, formed in `buffer`
// (kDosErrorTextSize bytes).
const char* dosErrorText(uint16_t code, char* buffer);

// Asks DOS for the extended error of the last failed call and shows its text in a
// message box. Call it right after the failure, before any other DOS call.
void reportDosError();
