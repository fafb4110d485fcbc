// Writing the language file's lines into the catalogue's slots of the program file.
#pragma once

#include "platform/runtime.h"

// Reads 1 + `extraCount` lines of `languageFile` and writes each as one slot of
// `slotLength` bytes at the current position of `programFile`. Ends the program when a
// slot cannot be written whole.
void writeSlots(int slotLength, int extraCount, int programFile, platform::Stream* languageFile);

// Writes `count` bytes at the current position of `programFile`; a write that falls
// short is reported and ends the program.
void writeProgram(int programFile, const char* bytes, int count);

// Reports that the program file could not be written, and ends the program.
[[noreturn]] void programWriteFailed();
