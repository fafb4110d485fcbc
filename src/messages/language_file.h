// A language file as the translation switch reads it, and the rules that turn its lines
// into catalogue slots. The translators' host tool reads files by the same rules, so
// that what it reports is what the switch would do.
#pragma once

#include "messages/catalogue.h"

// Lines are read into a buffer of this size: at most 99 characters, the LF included, so
// a longer physical line is read as several lines.
constexpr int kLineBufferSize = 100;
constexpr int kLongestLinePiece = kLineBufferSize - 1;

// Line numbers (from 1) by their use. Lines 66, 67 and 86 are read and not examined;
// lines after the response line are not read.
constexpr int kMarkerLine = 1;
constexpr int kFirstMessageLine = 2;
constexpr int kFirstOptionLine = 68;
constexpr int kResponseLine = 87;
constexpr int kLanguageFileLines = kResponseLine;
static_assert(kFirstMessageLine + kMessageCount == 66);
static_assert(kFirstOptionLine + kOptionCount == 86);

// The response line's characters 47 to 58 become the answer letters, CR included.
constexpr int kResponseLettersAt = 46;
constexpr int kShortestResponseLine = kResponseLettersAt + kResponseLetterCount;

// The 1-based position at which the `patternLength` bytes of `pattern` first lie wholly
// within the `dataLength` bytes of `data`; 0 when they do not.
int searchMemory(const char* pattern, int patternLength, const char* data, int dataLength);

// The characters of the line in `buffer` before its first zero; kLineBufferSize when
// none of the buffer's bytes is zero.
int lineLength(const char* buffer);

// Makes the line in `buffer` (zero-terminated within kLineBufferSize bytes) the text of
// a slot of `slotLength` bytes: its last two characters, normally CR LF, are removed
// whatever they are, and the text is cut to slotLength - 1 characters. The bytes after
// the text are left as they are.
void cutToSlot(char* buffer, int slotLength);

// 1 when the line in `buffer` (as read, zero-terminated) is only the first piece of a
// longer physical line: the rest would be read as the next line, moving every later one.
int cutLine(const char* buffer);

// 1 when the Yes and the No letter can both be typed and differ: keys are compared as
// capitals (a to z never match), and a blank or a control character cannot be typed.
int usableAnswerLetters(char yes, char no);

// 1 when the `slotLength` bytes of a message slot hold the option marker or the part
// of the response marker that is searched for. A later search for that marker would
// find it there, ahead of its block, and write into the messages.
int holdsMarker(const char* slot, int slotLength);
