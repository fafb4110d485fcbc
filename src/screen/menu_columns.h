// Where the main menu's items stand on the bar: the dialogs hang their pop-ups below
// their item.
#pragma once

enum MenuItemIndex : int { kOpinitItem, kPromoteItem, kVlistItem, kEradicateItem, kQuitItem };

// The first column of item `index`'s bar on row 1, as the bar's layout places it.
int menuItemColumn(int index);
