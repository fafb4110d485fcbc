#include "messages/language_file.h"
#include "messages/translation.h"

int readLanguageLine(char* buffer, platform::Stream* languageFile) {
    return platform::readLine(buffer, kLineBufferSize, languageFile) != nullptr;
}
