// A failed DOS or driver request shown to the user with the text of its DOS error.
#pragma once

#include <cstdint>

// DOS extended error codes the program tells apart.
constexpr uint16_t kDosPathNotFound = 3;
constexpr uint16_t kDosDriveNotReady = 21;

// The DOS extended error of the last failed call (INT 21h AH=59h). Call it right after
// the failure, before any other DOS call.
uint16_t lastDosError();

// Asks DOS for the extended error of the last failed call and shows its text in a
// message box. Call it right after the failure, before any other DOS call.
void reportDosError();
