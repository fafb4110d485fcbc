/*
 * Reads one line through the platform, turning its pointer into 1 or 0.
 */
#include "messages/language_lines.h"

#include "messages/language_file.h"

int readLanguageLine(char* buffer, platform::Stream* languageFile) {
    return platform::readLine(buffer, kLineBufferSize, languageFile) != nullptr;
}
