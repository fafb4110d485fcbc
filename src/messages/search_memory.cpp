// The first character is looked for with memchr and the rest compared with memcmp: the
// library's versions of these loops take many bytes at a step.
#include <cstring>

#include "messages/language_file.h"

int searchMemory(const char* pattern, int patternLength, const char* data, int dataLength) {
    if (patternLength <= 0 || patternLength > dataLength) return 0;
    const char* start = data;
    const char* const lastStart = data + (dataLength - patternLength);
    while (start <= lastStart) {
        const void* first =
            std::memchr(start, pattern[0], static_cast<size_t>(lastStart - start) + 1);
        if (first == nullptr) return 0;
        start = static_cast<const char*>(first);
        if (std::memcmp(start + 1, pattern + 1, static_cast<size_t>(patternLength - 1)) == 0)
            return static_cast<int>(start - data) + 1;
        ++start;
    }
    return 0;
}
