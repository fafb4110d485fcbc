// Screens as text: what a test reads back from ScreenBuffer or video memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/display.h"

namespace testing_support {

// The text of one row of `cells`, trailing blanks dropped.
inline std::string rowText(const std::vector<uint16_t>& cells, int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column)
        text += static_cast<char>(cells[row * kScreenColumns + column] & 0xFF);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace testing_support
