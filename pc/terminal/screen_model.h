// How the text screen maps onto the user's terminal: attribute to colours, which
// rows a short terminal shows, glyphs for terminals without Unicode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc::terminal {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Terminal colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white) for an attribute's foreground and background.
struct CellStyle {
    int foreground;
    int background;
    bool bright;  // high-intensity foreground (bit 3)
    bool blink;   // bit 7
    bool plain;   // 07h: the terminal's own default colours
};
CellStyle styleOf(uint8_t attribute);

// The screen row shown on the terminal's top line. A terminal as tall as the screen's
// `screenRows` shows all of them. A shorter one shows the top rows, except that while
// text is being printed (`followCursor`) it scrolls just enough to keep the cursor's row.
int viewTop(int terminalRows, int screenRows, int cursorRow, bool followCursor);

// A stand-in for a code page 437 character on a terminal without Unicode: the
// character itself (printable ASCII), a line or block from the terminal's
// alternate character set (`lineDrawing` set), or '?'.
struct FallbackGlyph {
    char ascii;        // printable ASCII, or the line-drawing selector when lineDrawing
    bool lineDrawing;  // `ascii` names a VT100 line-drawing character (j k l m n q t u v w x a 0)
};
FallbackGlyph fallbackGlyph(uint8_t code);

// The text inside the double-line frames of a text screen (`cells`: character and
// attribute bytes, 80 columns a row), frame by frame from the top left: each inner row
// that is not blank, without its frame and its leading and trailing blanks, as the
// code page 437 bytes it holds. What a dialog asked of a user who can no longer answer.
std::vector<std::string> framedText(std::span<const uint8_t> cells);

}  // namespace pc::terminal
