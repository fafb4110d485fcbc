// The one-line prompt in the frame over rows 0 to 3 and its line editor. It neither
// saves nor restores the screen.
#pragma once

#include <cstdint>

// Asks for a text of at most `maxLength` characters (1: the Yes/No form). 1 when an
// answer was stored in `destination`, 0 when none was given.
int promptLine(char* destination, const char* promptText, int maxLength);

// The line editor of promptLine: reads keys until Enter (the length typed, the text
// terminated and upper-cased) or Esc (-1). `position`: row high, column low of the
// first character.
int editLine(char* buffer, int maxLength, uint16_t position, uint8_t attribute);
