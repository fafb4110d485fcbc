// Where the items stand on the bar and which letter runs each.
#include "screen/menu_layout.h"

#include <cstring>

#include "messages/catalogue.h"
#include "platform/runtime.h"
#include "screen/display.h"

namespace {
// The names with a blank either side share row 1 inside the frame.
constexpr int kBarWidth = 78;
constexpr int kLongestDescription = 78;

char firstCapital(const char* text) {
    for (const char* c = text; *c != 0; ++c) {
        if (*c >= 'A' && *c <= 'Z') return *c;
    }
    return 0;
}
}  // namespace

void layoutMenu(MenuItem* items, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) {
        MenuItem& item = items[i];
        item.textLength = static_cast<uint16_t>(std::strlen(item.text));
        total += item.textLength + 2;
        if (total > kBarWidth) {
            platform::printErr("INTERNAL ERROR 1");
            platform::exitProgram(255);
        }
        item.descriptionLength = static_cast<uint16_t>(std::strlen(messageText(item.description)));
        if (item.descriptionLength > kLongestDescription) {
            platform::printErr("INTERNAL ERROR 2\n%d", item.descriptionLength);
            platform::exitProgram(255);
        }
        if (item.hotkey == 0) {
            item.hotkey = firstCapital(item.text);
            if (item.hotkey == 0) {
                platform::printErr("INTERNAL ERROR 2");
                platform::exitProgram(255);
            }
        }
    }
    // The blanks left over are shared out evenly before, between and after the items.
    const int gap = (kScreenColumns - total) / (count + 1);
    int column = gap + 1;
    for (int i = 0; i < count; ++i) {
        items[i].column = static_cast<int16_t>(column);
        column += items[i].textLength + gap + 2;
    }
}
