// The /nls switch: the program rewrites the catalogue's slots inside its own executable
// file from a language file (see language_file.h) and ends. The running program keeps
// its texts; the next start shows the new ones.
#pragma once

#include "platform/runtime.h"

// Returns, doing nothing, unless the first argument is "/nls" in any letter case; then
// translates when exactly one more argument names the language file, and ends the
// program (0, or 255 after a failure report).
void checkTranslationSwitch(int argumentCount, char** arguments);

// Translates the program file `programPath` (or UTIL7D40.EXE in the current directory)
// with the language file `languagePath`; returns only on success. Every failure is
// reported on standard output and ends the program.
void translateProgram(const char* programPath, const char* languagePath);

// The search buffer's size: the program file is scanned in blocks of this many bytes.
constexpr int kSearchBlockSize = 2048;

// Finds the first `length` characters of `marker` in `programFile`, searching from the
// start in blocks read into `buffer` (kSearchBlockSize bytes); returns with the file
// positioned one byte past the characters found. Ends the program when the marker is
// not in the file or the file cannot be positioned.
void findMarker(char* buffer, const char* marker, int length, int programFile);

// Reads 1 + `extraCount` lines of `languageFile` and writes each as one slot of
// `slotLength` bytes at the current position of `programFile`. Ends the program when a
// slot cannot be written whole.
void writeSlots(int slotLength, int extraCount, int programFile, platform::Stream* languageFile);

// Writes `count` bytes at the current position of `programFile`; a write that falls
// short is reported and ends the program.
void writeProgram(int programFile, const char* bytes, int count);
// Reports that the program file could not be written, and ends the program.
[[noreturn]] void programWriteFailed();

// Reads the next line of `languageFile` into `buffer` (kLineBufferSize bytes); 0 at the
// end of the file, when the buffer is left as it was.
int readLanguageLine(char* buffer, platform::Stream* languageFile);
