// The first marker is looked for before the language file is examined, so a file that
// is not ours is reported as such whatever the language file holds. The language file
// is then read through to its response line before anything is written: a file that
// ends early, a line that would be read as two, a response line too short to hold the
// letters or whose Yes and No letters cannot both be typed, or a message that would
// stand in for a later marker leaves the program file as it was.
#include "messages/translate_program.h"

#include "messages/language_file.h"
#include "messages/language_lines.h"
#include "messages/marker_search.h"
#include "messages/slot_writer.h"

namespace {

constexpr const char* kFallbackProgram = "UTIL7D40.EXE";

// Line 1, the lines that are skipped and the response line.
char generalLine[kLineBufferSize];
// The message slots as writeSlots will form them, for the check before writing.
char checkedSlot[kLineBufferSize];

[[noreturn]] void cancel(const char* report) {
    platform::printOut("%s", report);
    platform::exitProgram(255);
}

// A physical line read as two would move every later line into the wrong slot, the
// answer letters included.
[[noreturn]] void cancelLongLine(int line) {
    platform::printOut(
        "Canceled, line %d of the language file is longer than 99 characters with its line "
        "end.\n",
        line);
    platform::exitProgram(255);
}

int openProgramFile(const char* programPath) {
    int file = platform::openHandle(programPath, platform::kReadWrite);
    if (file < 0) file = platform::openHandle(kFallbackProgram, platform::kReadWrite);
    if (file < 0) cancel("Program File UTIL7D40.EXE not found\n");
    return file;
}

// Line 1 of a language file begins with the first marker.
void readMarkerLine(platform::Stream* languageFile) {
    int same = readLanguageLine(generalLine, languageFile);
    for (int i = 0; same && i < kMessageMarkerLength; ++i) {
        same = generalLine[i] == messageMarker()[i];
    }
    if (!same) cancel("Canceled, not an NLS file.\n");
    if (cutLine(generalLine)) cancelLongLine(1);
}

void checkLanguageFile(platform::Stream* languageFile) {
    for (int i = 0; i < kLineBufferSize; ++i) checkedSlot[i] = ' ';
    for (int line = kFirstMessageLine; line <= kLanguageFileLines; ++line) {
        const int message = line < kFirstMessageLine + kMessageCount;
        char* buffer = message ? checkedSlot : generalLine;
        if (!readLanguageLine(buffer, languageFile)) {
            platform::printOut(
                "Canceled, the language file ends after line %d; it needs 87 lines.\n", line - 1);
            platform::exitProgram(255);
        }
        if (cutLine(buffer)) cancelLongLine(line);
        if (message) {
            cutToSlot(checkedSlot, kMessageSlotSize);
            if (holdsMarker(checkedSlot, kMessageSlotSize)) {
                platform::printOut("Canceled, line %d of the language file holds a marker text.\n",
                                   line);
                platform::exitProgram(255);
            }
        }
    }
    if (lineLength(generalLine) < kShortestResponseLine) {
        cancel("Canceled, line 87 of the language file is shorter than 58 characters.\n");
    }
    const char* letters = generalLine + kResponseLettersAt;
    if (!usableAnswerLetters(letters[kYesLetterOffset], letters[kNoLetterOffset])) {
        cancel(
            "Canceled, the Yes and No letters of line 87 are not two different letters "
            "that can be typed.\n");
    }
    if (platform::rewindStream(languageFile) != 0) {
        cancel("Canceled, the language file cannot be read again.\n");
    }
}

}  // namespace

void translateProgram(const char* programPath, const char* languagePath) {
    const int programFile = openProgramFile(programPath);
    platform::Stream* languageFile = platform::openStream(languagePath, "r+b");
    if (languageFile == nullptr) {
        platform::printOut("Language file %s not found\n", languagePath);
        platform::exitProgram(255);
    }
    char* searchBuffer = static_cast<char*>(platform::heapAllocate(kSearchBlockSize));
    if (searchBuffer == nullptr) cancel("No memory for NLSBUFF\n");

    findMarker(searchBuffer, messageMarker(), kMessageMarkerLength, programFile);
    readMarkerLine(languageFile);
    checkLanguageFile(languageFile);
    readMarkerLine(languageFile);

    writeSlots(kMessageSlotSize, kMessageCount - 1, programFile, languageFile);
    readLanguageLine(generalLine, languageFile);
    readLanguageLine(generalLine, languageFile);
    findMarker(searchBuffer, optionMarker(), kOptionMarkerLength, programFile);
    writeSlots(kOptionSlotSize, kOptionCount - 1, programFile, languageFile);
    readLanguageLine(generalLine, languageFile);
    findMarker(searchBuffer, responseMarker(), kResponseMarkerReach, programFile);
    readLanguageLine(generalLine, languageFile);
    writeProgram(programFile, generalLine + kResponseLettersAt, kResponseLetterCount);

    platform::heapRelease(searchBuffer);
    if (platform::closeHandle(programFile) != 0) programWriteFailed();
    platform::closeStream(languageFile);
}
