// The title panel: a banner, a subtitle, the boxed title and a hint, in the middle of
// the screen below the menu bar.
#include "screen/title_panel.h"

#include <cstddef>
#include <cstring>

#include "screen/cells.h"
#include "screen/display.h"

namespace {
constexpr int kFirstCell = cellAt(5, 16);
constexpr int kWidest = 42;

struct PanelText {
    char text[kWidest + 1];
};

// A banner line drawn with '#' for the lower half block (DCh) of code page 437.
template <std::size_t N>
constexpr PanelText banner(const char (&pattern)[N]) {
    static_assert(N - 1 <= kWidest);
    PanelText line{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        line.text[i] = pattern[i] == '#' ? static_cast<char>(0xDC) : pattern[i];
    }
    return line;
}

// An edge of the single-line box round the title: a blank, a corner, 38 lines, a corner.
constexpr PanelText boxEdge(char left, char right) {
    PanelText line{};
    line.text[0] = ' ';
    line.text[1] = left;
    for (int i = 2; i < 40; ++i) line.text[i] = static_cast<char>(0xC4);
    line.text[40] = right;
    return line;
}

// Stripes of half blocks spell OPTICAL between two rules.
constexpr PanelText kBanner[8] = {
    banner("##########################################"),
    banner(" ####  #####  ###### ##  #####  ####  ##  "),
    banner("##  ## ##  ##   ##   ## ##     ##  ## ##"),
    banner("##  ## #####    ##   ## ##     ##  ## ##"),
    banner("##  ## ##       ##   ## ##     ###### ##"),
    banner("##  ## ##       ##   ## ##     ##  ## ##"),
    banner(" ####  ##       ##   ##  ##### ##  ## ####"),
    banner("##########################################"),
};
constexpr PanelText kBoxTop = boxEdge(static_cast<char>(0xDA), static_cast<char>(0xBF));
constexpr PanelText kBoxBottom = boxEdge(static_cast<char>(0xC0), static_cast<char>(0xD9));
}  // namespace

const char* const TitlePanel[kTitlePanelLines] = {
    kBanner[0].text,
    kBanner[1].text,
    kBanner[2].text,
    kBanner[3].text,
    kBanner[4].text,
    kBanner[5].text,
    kBanner[6].text,
    kBanner[7].text,
    "",
    "            Write-Once Volume",
    "",
    kBoxTop.text,
    " \xB3       Ziriror Irur Azivurove         \xB3",
    kBoxBottom.text,
    "",
    "       Arrows and Enter; Esc quits.",
    "                                      ",
};

void drawTitlePanel() {
    for (int i = 0; i < kTitlePanelLines; ++i) {
        const int16_t length = static_cast<int16_t>(std::strlen(TitlePanel[i]));
        if (length > 0)
            writeCells(TitlePanel[i], length, kNormalAttribute, kFirstCell + cellAt(i, 0));
    }
}
