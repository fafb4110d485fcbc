#include "screen/menu_columns.h"

namespace {
// The columns the bar's layout gives the five items "Opinit", "Promote", "Vlist",
// "Eradicate" and "Quit"; the menu bar itself takes them over when it is built.
constexpr int kColumns[] = {7, 21, 36, 49, 66};
}  // namespace

int menuItemColumn(int index) {
    return index >= 0 && index < 5 ? kColumns[index] : 0;
}
