// The documentation's pictures are drawn from video memory: glyphs, colours, runs.
#include "pc/terminal/screen_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using pc::terminal::screenPictureSvg;

struct Video {
    std::array<uint8_t, 2 * 80 * 2> bytes{};  // two rows
    Video() {
        for (size_t i = 0; i < bytes.size(); i += 2) bytes[i + 1] = 0x07;
    }
    void put(int row, int column, const std::string& text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i) {
            size_t at = 2 * (row * 80 + column + i);
            bytes[at] = static_cast<uint8_t>(text[i]);
            bytes[at + 1] = attribute;
        }
    }
};

TEST(ScreenPicture, DrawsGlyphsColoursAndRunsOfOneAttribute) {
    Video v;
    v.put(0, 0, "\xC9\xCD\xBB", 0x07);  // a frame's top
    v.put(0, 8, " Vlist ", 0x70);       // the highlighted menu item
    v.put(1, 2, "A<B&C", 0x1E);         // yellow on blue, characters XML must escape
    std::string svg = screenPictureSvg(v.bytes.data(), 2);

    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_NE(svg.find("height=\"40\""), std::string::npos) << "two rows of 20 pixels";
    EXPECT_NE(svg.find("\u2554\u2550\u2557"), std::string::npos) << "code page 437 glyphs";
    // The highlight: a light grey background run of 7 cells from column 8, black text.
    EXPECT_NE(svg.find("<rect x=\"80\" y=\"0\" width=\"70\" height=\"20\" fill=\"#aaaaaa\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("fill=\"#000000\"> Vlist </text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill=\"#0000aa\"/>"), std::string::npos) << "blue background";
    EXPECT_NE(svg.find("fill=\"#ffff55\">A&lt;B&amp;C</text>"), std::string::npos) << svg;
    // Blank runs in the normal attribute draw nothing.
    EXPECT_EQ(svg.find("<text x=\"30\" y=\"15\""), std::string::npos);
}

}  // namespace
