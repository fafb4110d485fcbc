// The one-line prompt and its line editor.
#include "screen/prompt.h"

#include <cstring>

#include "messages/catalogue.h"
#include "platform/upper_case.h"
#include "screen/cells.h"
#include "screen/cursor.h"
#include "screen/dialog_frame.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/transfer.h"

namespace {
// The field starts in column 2, so 77 characters fill columns 2 to 78 and the cursor after the
// last one stands in column 79.
constexpr int kLongestAnswer = 77;
constexpr uint16_t kPromptCursor = 0x0203;  // row 2, column 3
constexpr uint16_t kAnswerPosition = 0x0202;
constexpr int kOpenBracketCell = kRowTwoCell;

uint16_t positionAt(int row, int column) {
    return static_cast<uint16_t>((row << 8) | column);
}

// The Yes/No form: echoed keys until the Yes or the No letter; it cannot be cancelled.
void readYesNo(char* destination) {
    // Both sides of the comparison are cast to uint8_t, so a letter of 80h or above still matches
    // where char is signed.
    uint8_t c;
    do {
        // The echo moves the cursor, so it is put back before each read and the next key
        // overwrites a rejected one.
        setCursor(kAnswerPosition, visibleCursorShape());
        c = static_cast<uint8_t>(upperCase(static_cast<char>(readConsoleCharacter())));
    } while (c != static_cast<uint8_t>(yesLetter()) && c != static_cast<uint8_t>(noLetter()));
    destination[0] = static_cast<char>(c);
    destination[1] = 0;
}
}  // namespace

// `destination` needs room for the clamped length plus the terminator, and two bytes even in the
// Yes/No form.
int promptLine(char* destination, const char* promptText, int maxLength) {
    // The answer field and its brackets must stay on row 2.
    if (maxLength > kLongestAnswer) maxLength = kLongestAnswer;
    if (maxLength < 1) maxLength = 1;
    setCursor(kPromptCursor, visibleCursorShape());
    drawDialogFrame(promptText, 2);
    writeCells("[", 1, kNormalAttribute, kOpenBracketCell);
    writeCells("]", 1, kNormalAttribute, kOpenBracketCell + 1 + maxLength);
    refreshScreen();

    if (maxLength == 1) {
        readYesNo(destination);
        hideCursor();
        return 1;
    }
    // Editing into a local line leaves `destination` untouched when Esc or an empty line ends the
    // prompt.
    char line[kScreenColumns];
    int length = editLine(line, maxLength, kAnswerPosition, kNormalAttribute);
    if (length <= 0) {
        hideCursor();
        return 0;
    }
    // Leading blanks are dropped after the length test, so an answer of blanks alone is stored as
    // an empty string and still returns 1.
    const char* answer = line;
    while (*answer == ' ') ++answer;
    std::strcpy(destination, answer);
    hideCursor();
    return 1;
}

// `buffer` must hold maxLength + 1 bytes, because the terminator follows a full field.
int editLine(char* buffer, int maxLength, uint16_t position, uint8_t attribute) {
    const int row = position >> 8, column = position & 0xFF;
    int length = 0;
    setCursor(positionAt(row, column), visibleCursorShape());
    for (;;) {
        uint16_t key = readKey();
        uint8_t character = static_cast<uint8_t>(key);
        if (key == kEnterKey) break;
        if (key == kEscKey) {
            hideCursor();
            // The buffer is left unterminated here, so a caller must check for -1 before reading
            // it.
            return -1;
        }
        if (key == kBackspaceKey || key == kLeftKey) {
            if (length == 0) continue;
            --length;
            // The length has already shrunk, so the blank lands on the character just removed; the
            // negative count asks for a repeated blank.
            writeCells(" ", -1, attribute, row * kScreenColumns + column + length);
        } else if (character >= 0x20 && length < maxLength) {
            buffer[length] = static_cast<char>(character);
            writeCells(&buffer[length], 1, attribute, row * kScreenColumns + column + length);
            ++length;
        } else {
            continue;
        }
        refreshScreen();
        setCursor(positionAt(row, column + length), visibleCursorShape());
    }
    buffer[length] = 0;
    // Case changes only after Enter, so the screen shows the letters as they were typed.
    for (int i = 0; i < length; ++i) buffer[i] = upperCase(buffer[i]);
    hideCursor();
    return length;
}
