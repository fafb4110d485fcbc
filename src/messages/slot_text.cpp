/*
 * Shapes language-file lines into fixed slots and checks their contents.
 */
#include "messages/language_file.h"

void cutToSlot(char* buffer, int slotLength) {
    int length = 0;
    while (length < kLineBufferSize && buffer[length] != 0) ++length;
    // Drops the last two characters, the line end: 7 become 5, and fewer than 2 leave an empty
    // text.
    buffer[length < 2 ? 0 : length - 2] = 0;
    buffer[slotLength - 1] = 0;
}

int cutLine(const char* buffer) {
    int length = 0;
    while (length < kLineBufferSize && buffer[length] != 0) ++length;
    // A full piece without a newline leaves the line's rest for the next read.
    return length == kLongestLinePiece && buffer[length - 1] != '\n';
}

namespace {

int typeable(char letter) {
    // Unsigned, since a letter above 0x7F could otherwise be negative and fail the comparison with
    // the blank.
    const auto c = static_cast<unsigned char>(letter);
    return c > ' ' && c != 0x7F && c != 0xFF && !(c >= 'a' && c <= 'z');
}

}  // namespace

int usableAnswerLetters(char yes, char no) {
    return typeable(yes) && typeable(no) && yes != no;
}

int holdsMarker(const char* slot, int slotLength) {
    return searchMemory(optionMarker(), kOptionMarkerLength, slot, slotLength) != 0 ||
           searchMemory(responseMarker(), kResponseMarkerReach, slot, slotLength) != 0;
}
