// Drawing the menu bar: the frame with the names, the highlight and the description.
#include "screen/menu_bar.h"

#include "messages/catalogue.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/menu_layout.h"
#include "screen/transfer.h"

namespace {
constexpr int kRowOne = cellAt(1, 0);
constexpr int16_t kRowTwoWidth = 78;

// A blank, the name, a blank: the item's bar on row 1.
void drawItem(const MenuItem& item, uint8_t attribute) {
    // The item's column is that of its leading blank: a name of 4 letters at column 2 fills
    // columns 3 to 6, with blanks in 2 and 7.
    const int cell = kRowOne + item.column;
    writeCells(" ", -1, attribute, cell);
    writeCells(item.text, static_cast<int16_t>(item.textLength), attribute, cell + 1);
    writeCells(" ", -1, attribute, cell + item.textLength + 1);
}
}  // namespace

void drawMenuBar(const MenuItem* items, int count) {
    // Rows 0 to 2 only; the frame's bottom line covers all of row 3.
    writeCells(" ", -3 * kScreenColumns, kNormalAttribute, 0);
    for (int i = 0; i < count; ++i) {
        // The same extra column as in drawItem, so a name does not shift when highlighted.
        writeCells(items[i].text, static_cast<int16_t>(items[i].textLength), kNormalAttribute,
                   kRowOne + items[i].column + 1);
    }
    drawBox(0, 0, 3, 79, kNormalAttribute);
    refreshScreen();
}

void highlightItem(const MenuItem* items, int previous, int next) {
    // The old item is reset first, so that when both are the same the highlight remains.
    drawItem(items[previous], kNormalAttribute);
    drawItem(items[next], kHighlightAttribute);
    // Clears columns 1 to 78, between the borders, so nothing of a longer earlier description
    // stays behind.
    writeCells(" ", -kRowTwoWidth, kNormalAttribute, kRowTwoCell);
    writeCells(messageText(items[next].description),
               static_cast<int16_t>(items[next].descriptionLength), kNormalAttribute,
               kDescriptionCell);
    refreshScreen();
}
