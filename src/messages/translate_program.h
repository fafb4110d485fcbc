// The translation of the program file by a language file.
#pragma once

// Translates the program file `programPath` (or UTIL7D40.EXE in the current directory)
// with the language file `languagePath`; returns only on success. Every failure is
// reported on standard output and ends the program.
void translateProgram(const char* programPath, const char* languagePath);
