// The length of a text in a fixed field: up to its NUL or the field's end.
#pragma once

#include <cstdint>

namespace resident {

inline uint16_t textLength(const char* text, uint16_t field) {
    uint16_t n = 0;
    while (n < field && text[n]) ++n;
    return n;
}

}  // namespace resident
