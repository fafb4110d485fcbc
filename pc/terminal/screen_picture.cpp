#include "pc/terminal/screen_picture.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "common/cp437.h"
#include "pc/terminal/screen_model.h"

namespace pc::terminal {

namespace {

// The colour adapter's palette, by attribute nibble.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

constexpr int kCellWidth = 10, kCellHeight = 20, kBaseline = 15;

void appendGlyph(std::string& out, uint8_t code) {
    char32_t c = code == 0 ? U' ' : common::cp437ToUnicode(code);
    switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        default:
            common::appendUtf8(out, c);
    }
}

}  // namespace

std::string screenPictureSvg(const uint8_t* video, int rows) {
    const int width = kScreenColumns * kCellWidth, height = rows * kCellHeight;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) +
                      "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"16\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
    for (int row = 0; row < rows; ++row) {
        const uint8_t* line = video + 2 * row * kScreenColumns;
        // One run of cells per attribute: its background, then its text.
        for (int start = 0; start < kScreenColumns;) {
            uint8_t attribute = line[2 * start + 1];
            int end = start;
            while (end < kScreenColumns && line[2 * end + 1] == attribute) ++end;
            int x = start * kCellWidth, y = row * kCellHeight, length = end - start;
            const char* background = kPalette[(attribute >> 4) & 0x07];
            if ((attribute & 0x70) != 0) {
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(length * kCellWidth) + "\" height=\"" +
                       std::to_string(kCellHeight) + "\" fill=\"" + background + "\"/>\n";
            }
            std::string text;
            bool blank = true;
            for (int c = start; c < end; ++c) {
                uint8_t code = line[2 * c];
                if (code != 0 && code != ' ' && code != 0xFF) blank = false;
                appendGlyph(text, code);
            }
            if (!blank) {
                svg += "<text x=\"" + std::to_string(x) + "\" y=\"" +
                       std::to_string(y + kBaseline) + "\" textLength=\"" +
                       std::to_string(length * kCellWidth) +
                       "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"" +
                       kPalette[attribute & 0x0F] + "\">" + text + "</text>\n";
            }
            start = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

bool writeScreenPicture(const std::string& path, const uint8_t* video, int rows) {
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << screenPictureSvg(video, rows);
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace pc::terminal
