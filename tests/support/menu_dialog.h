// What the menu's dialogs share in tests: the screen the menu leaves them, and where a
// dialog's first pop-up hangs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "control/main_menu.h"
#include "messages/catalogue.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/transfer.h"
#include "support/screen_text.h"

namespace testing_support {

// Something on the screen, as the menu leaves it; the buffer's cells afterwards.
inline std::vector<uint16_t> drawMenuScreen() {
    writeCells("Opinit  Promote  Vlist  Eradicate  Quit", 39, kHighlightAttribute, 80 + 7);
    writeCells("title panel", 11, kNormalAttribute, 12 * 80 + 30);
    refreshScreen();
    return std::vector<uint16_t>(ScreenBuffer, ScreenBuffer + kScreenCells);
}

// The first pop-up of `item`'s dialog on `screen`: its frame from row 3, one column left
// of the item, and the description of its first option on row 2.
inline void expectFirstPopUp(const std::vector<uint16_t>& screen, int item, int description) {
    constexpr uint8_t kTopLeftCorner = 0xC9;
    ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenCells));
    EXPECT_EQ(screen[3 * kScreenColumns + menuItemColumn(item) - 1] & 0xFF, kTopLeftCorner);
    EXPECT_EQ(rowText(screen, 2).find(messageText(description)), 2u) << rowText(screen, 2);
}

}  // namespace testing_support
