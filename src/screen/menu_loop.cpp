// The menu bar's loop: the arrows move the highlight, Enter or an item's letter runs
// it, Esc, Q or Quit leave.
#include "screen/menu_loop.h"

#include "control/request_state.h"
#include "platform/upper_case.h"
#include "screen/keys.h"
#include "screen/menu_bar.h"
#include "screen/menu_layout.h"
#include "screen/transfer.h"

namespace {
// The first item with an action whose hotkey is `letter`, or -1.
int itemWithHotkey(const MenuItem* items, int count, char letter) {
    for (int i = 0; i < count; ++i) {
        if (items[i].hasAction && items[i].hotkey == letter) return i;
    }
    return -1;
}
}  // namespace

void runMainMenu(const MenuItem* items, int count) {
    int previous = 0, current = 0;
    drawMenuBar(items, count);
    for (;;) {
        highlightItem(items, previous, current);
        // Keys that change nothing, and actions, which put the screen back themselves,
        // read the next key without moving the highlight.
        for (;;) {
            // Each action starts from a clean request, whatever the last one left.
            resetRequestState();
            const uint16_t key = readKey();
            if (key == kEscKey || key == kUpperQKey || key == kLowerQKey) return;
            if (key == kEnterKey) {
                if (items[current].hasAction) items[current].action();
                if (current == kQuitItem) return;
                continue;
            }
            if (key == kLeftKey) {
                previous = current;
                current = current == 0 ? count - 1 : current - 1;
                break;
            }
            if (key == kRightKey) {
                previous = current;
                current = current + 1 == count ? 0 : current + 1;
                break;
            }
            const int chosen = itemWithHotkey(items, count, upperCase(static_cast<char>(key)));
            if (chosen >= 0) {
                highlightItem(items, current, chosen);
                previous = current = chosen;
                items[chosen].action();
            }
            refreshScreen();
        }
    }
}
