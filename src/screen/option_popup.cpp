// Pop-up option lists: the options a mask selects from OptionTable, chosen with the
// arrows and Enter or by their first letter.
#include "screen/option_popup.h"

#include <cstring>

#include "messages/catalogue.h"
#include "platform/upper_case.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/transfer.h"

// Six groups of three, each ending with Quit: option name k, description message 14 + k.
const OptionEntry OptionTable[kOptionEntries] = {
    {0, 14},  {1, 15},  {2, 16},   // Volume label, No label, Quit
    {3, 17},  {4, 18},  {5, 19},   // Existing date, Current date, Quit
    {6, 20},  {7, 21},  {8, 22},   // Share, No share, Quit
    {9, 23},  {10, 24}, {11, 25},  // Latest, All, Quit
    {12, 26}, {13, 27}, {14, 28},  // Pause, No pause, Quit
    {15, 29}, {16, 30}, {17, 31},  // Count, No Count, Quit
};

namespace {
constexpr int16_t kDescriptionWidth = 77;

const OptionEntry* selectionList[kSelectionSize];

int16_t textLength(const char* text) {
    return static_cast<int16_t>(std::strlen(text));
}

struct PopUp {
    int row, column, width;
    const OptionEntry* const* options;

    int nameCell(int index) const { return (row + 1 + index) * kScreenColumns + column + 1; }
    void drawName(int index, uint8_t attribute) const {
        const char* name = optionName(options[index]->name);
        writeCells(name, textLength(name), attribute, nameCell(index));
    }
    // The whole bar: blanks over the width, then the name.
    void drawBar(int index, uint8_t attribute) const {
        writeCells(" ", static_cast<int16_t>(-width), attribute, nameCell(index));
        drawName(index, attribute);
    }
};
}  // namespace

int chooseOption(int cell, const char* mask) {
    int count = 0;
    for (int i = 0; mask[i] != 0 && i < kOptionEntries; ++i) {
        if (mask[i] == 'Y' && count < kSelectionSize) selectionList[count++] = &OptionTable[i];
    }
    if (count == 0) return -2;
    return optionPopUp(cell, count, selectionList);
}

int optionPopUp(int cell, int count, const OptionEntry* const* options) {
    PopUp popUp{cell / kScreenColumns, cell % kScreenColumns, 0, options};
    for (int i = 0; i < count; ++i) {
        int length = textLength(optionName(options[i]->name));
        if (length > popUp.width) popUp.width = length;
    }
    drawBox(popUp.row, popUp.column, popUp.row + count + 1, popUp.column + popUp.width + 1,
            kNormalAttribute);
    for (int i = 0; i < count; ++i) popUp.drawBar(i, kNormalAttribute);

    int selected = 0;
    for (;;) {
        popUp.drawBar(selected, kHighlightAttribute);
        writeCells(" ", -kDescriptionWidth, kNormalAttribute, kDescriptionCell);
        const char* description = messageText(options[selected]->description);
        writeCells(description, textLength(description), kNormalAttribute, kDescriptionCell);
        refreshScreen();

        uint16_t key = readKey();
        if (key == kEnterKey) return selected;
        if (key == kEscKey || key == kUpperQKey || key == kLowerQKey) return -1;
        const int previous = selected;
        if (key == kUpKey) {
            if (selected > 0) --selected;
        } else if (key == kDownKey) {
            selected = selected + 1 < count ? selected + 1 : 0;
        } else {
            char letter = upperCase(static_cast<char>(key & 0xFF));
            if (letter >= 'A' && letter <= 'Z') {
                for (int i = 0; i < count; ++i) {
                    if (optionName(options[i]->name)[0] != letter) continue;
                    popUp.drawName(selected, kNormalAttribute);
                    popUp.drawName(i, kHighlightAttribute);
                    refreshScreen();
                    return i;
                }
            }
        }
        popUp.drawBar(previous, kNormalAttribute);
    }
}
