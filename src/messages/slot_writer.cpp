// The slot line buffer is filled with blanks once per block and never cleared between
// lines: the bytes after a text's terminator are left-overs of longer earlier lines.
// Nothing reads them.
#include "messages/slot_writer.h"

#include "messages/language_file.h"
#include "messages/language_lines.h"

namespace {
char slotLine[kLineBufferSize];
}  // namespace

void writeSlots(int slotLength, int extraCount, int programFile, platform::Stream* languageFile) {
    for (int i = 0; i < kLineBufferSize; ++i) slotLine[i] = ' ';
    for (int slot = 0; slot <= extraCount; ++slot) {
        readLanguageLine(slotLine, languageFile);
        cutToSlot(slotLine, slotLength);
        writeProgram(programFile, slotLine, slotLength);
    }
}

void writeProgram(int programFile, const char* bytes, int count) {
    if (platform::writeHandle(programFile, bytes, static_cast<unsigned>(count)) != count) {
        programWriteFailed();
    }
}

void programWriteFailed() {
    platform::printOut(
        "Canceled, the program file could not be written; it may be partly translated.\n");
    platform::exitProgram(255);
}
