#include "pc/terminal/screen_model.h"

#include <array>
#include <cstring>
#include <string_view>

namespace pc::terminal {

namespace {
// The adapter's colour order (blue, green, cyan, red, ...) in terminal numbers.
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

CellStyle styleOf(uint8_t attribute) {
    CellStyle s;
    s.foreground = kTerminalColour[attribute & 0x07];
    s.background = kTerminalColour[(attribute >> 4) & 0x07];
    s.bright = (attribute & 0x08) != 0;
    s.blink = (attribute & 0x80) != 0;
    s.plain = attribute == 0x07;
    return s;
}

int viewTop(int terminalRows, int screenRows, int cursorRow, bool followCursor) {
    if (terminalRows <= 0 || terminalRows >= screenRows || !followCursor) return 0;
    if (cursorRow >= screenRows) cursorRow = screenRows - 1;
    return cursorRow < terminalRows ? 0 : cursorRow - terminalRows + 1;
}

FallbackGlyph fallbackGlyph(uint8_t code) {
    if (code >= 0x20 && code < 0x7F) return {static_cast<char>(code), false};
    if (code == 0x00 || code == 0xFF) return {' ', false};
    // Single and double lines alike become the terminal's single lines.
    switch (code) {
        case 0xB3:
        case 0xBA:
            return {'x', true};  // vertical
        case 0xC4:
        case 0xCD:
            return {'q', true};  // horizontal
        case 0xDA:
        case 0xC9:
        case 0xD5:
        case 0xD6:
            return {'l', true};  // top left
        case 0xBF:
        case 0xBB:
        case 0xB7:
        case 0xB8:
            return {'k', true};  // top right
        case 0xC0:
        case 0xC8:
        case 0xD3:
        case 0xD4:
            return {'m', true};  // bottom left
        case 0xD9:
        case 0xBC:
        case 0xBD:
        case 0xBE:
            return {'j', true};  // bottom right
        case 0xC3:
        case 0xCC:
        case 0xC6:
        case 0xC7:
            return {'t', true};  // tee right
        case 0xB4:
        case 0xB9:
        case 0xB5:
        case 0xB6:
            return {'u', true};  // tee left
        case 0xC2:
        case 0xCB:
        case 0xD1:
        case 0xD2:
            return {'w', true};  // tee down
        case 0xC1:
        case 0xCA:
        case 0xCF:
        case 0xD0:
            return {'v', true};  // tee up
        case 0xC5:
        case 0xCE:
        case 0xD7:
        case 0xD8:
            return {'n', true};  // cross
        case 0xB0:
        case 0xB1:
        case 0xB2:
            return {'a', true};  // shades
        case 0xDB:
        case 0xDC:
        case 0xDD:
        case 0xDE:
        case 0xDF:
            return {'0', true};  // blocks
        default:
            return {'?', false};
    }
}

namespace {
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr uint8_t kHorizontal = 0xCD, kVertical = 0xBA;
}  // namespace

std::vector<std::string> framedText(std::span<const uint8_t> cells) {
    const int rows = static_cast<int>(cells.size() / (2 * kScreenColumns));
    auto at = [&](int row, int column) { return cells[2 * (row * kScreenColumns + column)]; };
    constexpr std::string_view kBlanks(" \0", 2);  // a zero character shows as a blank
    std::vector<std::string> lines;
    for (int top = 0; top < rows; ++top) {
        const uint8_t* row = cells.data() + 2 * top * kScreenColumns;
        for (int left = 0; left < kScreenColumns; ++left) {
            // Straight to the next top-left corner code; one in an attribute is none.
            const void* corner = std::memchr(row + 2 * left, kTopLeft, 2 * (kScreenColumns - left));
            if (corner == nullptr) break;
            const auto offset = static_cast<int>(static_cast<const uint8_t*>(corner) - row);
            left = offset / 2;
            if (offset % 2 != 0) continue;
            int right = left + 1;
            while (right < kScreenColumns && at(top, right) == kHorizontal) ++right;
            if (right == kScreenColumns || at(top, right) != kTopRight) continue;
            int bottom = top + 1;
            while (bottom < rows && at(bottom, left) == kVertical && at(bottom, right) == kVertical)
                ++bottom;
            if (bottom == rows || at(bottom, left) != kBottomLeft ||
                at(bottom, right) != kBottomRight)
                continue;
            for (int inside = top + 1; inside < bottom; ++inside) {
                std::string text;
                for (int column = left + 1; column < right; ++column)
                    text += static_cast<char>(at(inside, column));
                size_t first = text.find_first_not_of(kBlanks);
                if (first == std::string::npos) continue;
                lines.push_back(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
            }
        }
    }
    return lines;
}

}  // namespace pc::terminal
