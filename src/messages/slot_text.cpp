#include <cstring>

#include "messages/language_file.h"

int lineLength(const char* buffer) {
    const void* end = std::memchr(buffer, 0, kLineBufferSize);
    return end == nullptr ? kLineBufferSize
                          : static_cast<int>(static_cast<const char*>(end) - buffer);
}

void cutToSlot(char* buffer, int slotLength) {
    const int length = lineLength(buffer);
    buffer[length < 2 ? 0 : length - 2] = 0;
    buffer[slotLength - 1] = 0;
}

int cutLine(const char* buffer) {
    const int length = lineLength(buffer);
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
