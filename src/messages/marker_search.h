// Finding the catalogue's markers in the program file.
#pragma once

// The search buffer's size: the program file is scanned in blocks of this many bytes.
constexpr int kSearchBlockSize = 2048;

// Finds the first `length` characters of `marker` in `programFile`, searching from the
// start in blocks read into `buffer` (kSearchBlockSize bytes); returns with the file
// positioned one byte past the characters found. Ends the program when the marker is
// not in the file or the file cannot be positioned.
void findMarker(char* buffer, const char* marker, int length, int programFile);
