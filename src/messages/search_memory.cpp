/*
 * Looks for a byte pattern in a block of memory, trying each start in turn.
 */
#include "messages/language_file.h"

int searchMemory(const char* pattern, int patternLength, const char* data, int dataLength) {
    if (patternLength <= 0) return 0;
    for (int start = 0; start + patternLength <= dataLength; ++start) {
        if (data[start] != pattern[0]) continue;
        int matched = 1;
        while (matched < patternLength && data[start + matched] == pattern[matched]) ++matched;
        // Counted from 1, so that 0 can mean no match: "ab" in "xab" gives 2.
        if (matched == patternLength) return start + 1;
    }
    return 0;
}
