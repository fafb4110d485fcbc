// The upper-casing of typed words, keys and answers, as the C run-time does it: only the
// letters a to z change (accented letters are folded where paths are normalised).
#pragma once

inline char upperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
