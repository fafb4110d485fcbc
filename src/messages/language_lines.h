// Reading a language file's lines.
#pragma once

#include "platform/runtime.h"

// Reads the next line of `languageFile` into `buffer` (kLineBufferSize bytes); 0 at the
// end of the file, when the buffer is left as it was.
int readLanguageLine(char* buffer, platform::Stream* languageFile);
