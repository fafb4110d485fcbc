// The panel in the middle of the screen, drawn once under the menu bar; shown with the
// bar's first refresh.
#pragma once

constexpr int kTitlePanelLines = 17;
extern const char* const TitlePanel[kTitlePanelLines];
void drawTitlePanel();
