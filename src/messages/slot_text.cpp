#include "messages/language_file.h"

void cutToSlot(char* buffer, int slotLength) {
    int length = 0;
    while (length < kLineBufferSize && buffer[length] != 0) ++length;
    buffer[length < 2 ? 0 : length - 2] = 0;
    buffer[slotLength - 1] = 0;
}

int holdsMarker(const char* slot, int slotLength) {
    return searchMemory(optionMarker(), kOptionMarkerLength, slot, slotLength) != 0 ||
           searchMemory(responseMarker(), kResponseMarkerReach, slot, slotLength) != 0;
}
