// The menu bar: its layout, the highlight, the key loop and the dispatch to the items'
// actions; and the title panel.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "control/main_menu.h"
#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/menu_bar.h"
#include "screen/menu_layout.h"
#include "screen/menu_loop.h"
#include "screen/title_panel.h"
#include "screen/transfer.h"
#include "screen_fixture.h"

namespace {

using screen_testing::renderAttributes;
using screen_testing::renderCells;
using screen_testing::screenOf;
using screen_testing::ScreenTest;

// A key word carries the scan code in its high byte and the character in its low byte: 0x1265 is
// scan code 0x12 with 'e'. F1 has no character, so its low byte is 0.
constexpr uint16_t kKeyE = 0x1265, kKeyUpperP = 0x1950, kKeyV = 0x2F76, kKeyX = 0x2D78;
constexpr uint16_t kKeyO = 0x186F, kKeyP = 0x1970, kDigit5 = 0x0635, kF1 = 0x3B00;
constexpr uint16_t kBreakWord = 0x0000;

// ---- Layout ----

struct LayoutCase {
    const char* name = nullptr;
    std::vector<std::string> names = {};
    std::string presetHotkeys = {};  // per item, '-' for none
    std::vector<int> columns = {};   // when laid out
    std::string hotkeys = {};
    const char* error = nullptr;  // on standard error when the layout ends the program
};

// The parameter comes in through WithParamInterface because ScreenTest already brings the test
// base class; TestWithParam would add a second one.
class LayoutTest : public ScreenTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, ColumnsAndHotkeysOrAnInternalError) {
    const LayoutCase& c = GetParam();
    std::vector<MenuItem> items;
    for (size_t i = 0; i < c.names.size(); ++i) {
        // A non-empty presetHotkeys needs one character for each name, since it is indexed by
        // item. The '-' becomes 0 below, which leaves the layout to pick the hotkey.
        const char preset = c.presetHotkeys.empty() ? '-' : c.presetHotkeys[i];
        // The item keeps a pointer into c.names, not a copy. The parameter outlives this test
        // body, so the pointer stays good while the layout and the checks use it.
        items.push_back({c.names[i].c_str(), 0, kMsgQuitDescription, 0,
                         preset == '-' ? '\0' : preset, 1, nullptr, 0});
    }
    try {
        layoutMenu(items.data(), static_cast<int>(items.size()));
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 255);
        // When a case expects no error, the placeholder text cannot match what was printed, so an
        // unexpected exit fails here and shows the captured message.
        EXPECT_EQ(machine_->capturedErr, c.error != nullptr ? c.error : "(no error expected)");
        EXPECT_EQ(machine_->capturedOut, "");
        return;
    }
    // Reached only when the layout returned. A case that names an error must have left through the
    // handler above.
    ASSERT_EQ(c.error, nullptr) << "the layout went on";
    std::vector<int> columns;
    std::string hotkeys;
    for (const MenuItem& item : items) {
        columns.push_back(item.column);
        hotkeys += item.hotkey;
        EXPECT_EQ(item.textLength, std::strlen(item.text));
        EXPECT_EQ(item.descriptionLength, std::strlen(messageText(kMsgQuitDescription)));
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(hotkeys, c.hotkeys);
    EXPECT_EQ(machine_->capturedErr, "");
}

// The expected columns agree with a bar of length + 2 cells for each name and a gap of (80 - sum
// of bars) / (items + 1), rounded down, with the first bar at gap + 1. For the main menu the bars
// add up to 41, so the gap is 39 / 6 = 6: the first column is 7 and the next 7 + 8 + 6 = 21. Two
// names of 37 fill columns 1 to 78 with no gap; one more character would reach the frame in column
// 79. A preset hotkey also spares a name from needing a capital.
INSTANTIATE_TEST_SUITE_P(
    ItemSets, LayoutTest,
    testing::Values(LayoutCase{.name = "theMainMenu",
                               .names = {"Opinit", "Promote", "Vlist", "Eradicate", "Quit"},
                               .columns = {7, 21, 36, 49, 66},
                               .hotkeys = "OPVEQ"},
                    LayoutCase{.name = "oneItemInTheMiddle",
                               .names = {"Quit"},
                               .columns = {38},
                               .hotkeys = "Q"},
                    LayoutCase{.name = "hotkeyIsTheFirstCapital",
                               .names = {"eXit", "nEw"},
                               .columns = {24, 53},
                               .hotkeys = "XE"},
                    LayoutCase{.name = "hotkeyInTheTableIsKept",
                               .names = {"Opinit", "lower"},
                               .presetHotkeys = "-z",
                               .columns = {22, 51},
                               .hotkeys = "Oz"},
                    LayoutCase{.name = "theOnlyCapitalIsZ",
                               .names = {"Opinit", "siZe"},
                               .columns = {23, 53},
                               .hotkeys = "OZ"},
                    LayoutCase{.name = "namesFillTheBarExactly",
                               .names = {std::string(37, 'A'), std::string(37, 'B')},
                               .columns = {1, 40},
                               .hotkeys = "AB"},
                    LayoutCase{.name = "namesOneColumnTooWide",
                               .names = {std::string(37, 'A'), std::string(38, 'B')},
                               .error = "INTERNAL ERROR 1"},
                    LayoutCase{.name = "nameWithoutACapital",
                               .names = {"Opinit", "quit"},
                               .error = "INTERNAL ERROR 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A catalogue slot changed for one test (as a translation changes it) and put back.
class SlotChange {
  public:
    // Writes straight into the catalogue, so everything that reads this message sees the change
    // while the object lives. The length may not exceed kMessageSlotSize, and it must count the
    // terminator if the text is to end inside its slot.
    SlotChange(int message, const char* bytes, size_t length)
        : slot_(const_cast<char*>(messageText(message))) {
        // The whole slot is kept, not just the text, so the bytes behind the terminator come back
        // too.
        std::memcpy(kept_, slot_, kMessageSlotSize);
        std::memcpy(slot_, bytes, length);
    }
    // Runs when the test's scope is left, also by a failed assertion or an exception, so that
    // later tests find the catalogue unchanged.
    ~SlotChange() { std::memcpy(slot_, kept_, kMessageSlotSize); }

  private:
    char* slot_;
    char kept_[kMessageSlotSize];
};

TEST_F(ScreenTest, DescriptionRunningPastItsSlotIsAnInternalError) {
    // A slot without its terminator runs on into the next message.
    const std::string filled(kMessageSlotSize, 'x');
    SlotChange change(kMsgQuitDescription, filled.data(), filled.size());
    // Taken after the change: the description now has the full slot plus the following message up
    // to its terminator. This sum is the number expected on the second line of the error output.
    const size_t length = kMessageSlotSize + std::strlen(messageText(kMsgQuitDescription + 1));
    // The name is short and has a capital, so neither the bar width nor the hotkey search can be
    // what ends the program here.
    MenuItem items[] = {{"Quit", 0, kMsgQuitDescription, 0, 0, 0, nullptr, 0}};
    try {
        layoutMenu(items, 1);
        ADD_FAILURE() << "the layout went on";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 255);
    }
    EXPECT_EQ(machine_->capturedErr, "INTERNAL ERROR 2\n" + std::to_string(length));
}

TEST_F(ScreenTest, DialogsFindTheirItemOnTheLaidOutBar) {
    const int expected[] = {7, 21, 36, 49, 66};
    for (int i = 0; i < kMainMenuItems; ++i) {
        // The column is asked for before the table is looked at, and this test makes no layoutMenu
        // call of its own. The next check then ties the answer to the value stored in MainMenu.
        EXPECT_EQ(menuItemColumn(i), expected[i]) << i;
        EXPECT_EQ(menuItemColumn(i), MainMenu[i].column) << i;
    }
    EXPECT_EQ(menuItemColumn(kQuitItem), 66);
}

// ---- The bar and the highlight ----

const char* const kFrameTop =
    "╔══════════════════════════════════════════════════════════════════════════════╗";
const char* const kFrameBottom =
    "╚══════════════════════════════════════════════════════════════════════════════╝";
// Each name starts one cell to the right of its item's column, since the bar has a blank on both
// sides: Opinit has column 7 and its 'O' stands in column 8.
const char* const kNames =
    "║       Opinit        Promote        Vlist        Eradicate        Quit        ║";

class MenuBarTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // MainMenu is shared by all tests and keeps the lengths of its last layout. Laying it out
        // again here replaces what a test with a changed description left in it.
        layoutMenu(MainMenu, kMainMenuItems);
    }
};

// Row 2 of the frame with `text` from column 2.
std::string rowTwo(const std::string& text) {
    // The text may have at most 77 characters. The subtraction is unsigned, so a longer one would
    // wrap to a huge count of blanks.
    return "║ " + text + std::string(77 - text.size(), ' ') + "║";
}
// Row 1's attributes with the bar of the item at `column`, `width` cells, highlighted.
std::string highlightedBar(int column, int width) {
    // The width is the name's length plus 2, so Opinit at column 7 gives seven dots and eight
    // marks.
    return std::string(static_cast<size_t>(column), '.') +
           std::string(static_cast<size_t>(width), '#');
}

TEST_F(MenuBarTest, BarShowsTheNamesInTheFrameAndTheHighlightMovesWithItsDescription) {
    // Old text is put on row 2 and on row 6 beforehand: the first must be blanked by drawing the
    // bar, the second must survive it.
    writeCells("old row 2", 9, kNormalAttribute, cellAt(2, 1));
    writeCells("below", 5, kNormalAttribute, cellAt(6, 0));
    drawMenuBar(MainMenu, kMainMenuItems);
    EXPECT_EQ(shown(),
              screenOf({kFrameTop, kNames, rowTwo("").c_str(), kFrameBottom, "", "", "below"}));
    EXPECT_EQ(attributes(), screenOf({}));

    // With the same item as old and new, the call just puts up the first highlight.
    highlightItem(MainMenu, kOpinitItem, kOpinitItem);
    EXPECT_EQ(shown(), screenOf({kFrameTop, kNames, rowTwo("Initialize the optical disk.").c_str(),
                                 kFrameBottom, "", "", "below"}));
    EXPECT_EQ(attributes(), screenOf({"", highlightedBar(7, 8).c_str()}));

    // The new description has 25 characters and the old one 28, so the check also shows that the
    // last three are blanked. The attributes must show Opinit's bar back to normal.
    highlightItem(MainMenu, kOpinitItem, kEradicateItem);
    EXPECT_EQ(shown(), screenOf({kFrameTop, kNames, rowTwo("Permanently erase a file.").c_str(),
                                 kFrameBottom, "", "", "below"}));
    EXPECT_EQ(attributes(), screenOf({"", highlightedBar(49, 11).c_str()}));
}

TEST_F(MenuBarTest, TranslatedDescriptionOf73CharactersFitsOnRowTwo) {
    const std::string translated(73, 'd');
    // The extra byte copies the terminator, without which the description would run on into
    // whatever the slot held before.
    SlotChange change(kMsgVlistDescription, translated.c_str(), translated.size() + 1);
    // The description's length is stored by the layout, so it has to be worked out again after the
    // text changes and before the bar uses it.
    layoutMenu(MainMenu, kMainMenuItems);
    drawMenuBar(MainMenu, kMainMenuItems);
    highlightItem(MainMenu, kOpinitItem, kVlistItem);
    // Columns 2 to 74, then blanks up to the frame.
    EXPECT_EQ(screen(), screenOf({kFrameTop, kNames, rowTwo(translated).c_str(), kFrameBottom}));
    EXPECT_EQ(attributes(), screenOf({"", highlightedBar(36, 7).c_str()}));
}

// ---- The loop ----

// What an action saw; the actions of the loop tests record themselves here.
std::vector<std::string> ran;

// An action as the menu expects one: it saves the screen, draws over it, dirties the
// request and puts the screen back. It notes whether its request was clean.
template <const char* name>
void recordingAction() {
    // The menu screen is saved before anything is drawn and put back at the end, so the next wait
    // for a key sees the menu and not the X cells.
    saveScreen();
    const RequestState& request = requestState();
    // These are the values a fresh request must have. The fields set further down take other
    // values, so a loop that did not reset the request between two actions would show up as a
    // dirty request in the next one.
    const bool clean = request.reserved == 255 && request.primaryPath[0] == 0 &&
                       request.drive[0] == 0 && request.countOnly == 0;
    ran.push_back(std::string(name) + (clean ? "" : " (dirty request)"));
    writeCells("X", -2000, kNormalAttribute, 0);
    requestState().reserved = 0;
    std::strcpy(requestState().primaryPath, "E:\\LEFT");
    requestState().countOnly = 1;
    restoreScreen();
    refreshScreen();
}
// Named arrays are needed because a string literal cannot be a template argument. Each one gives
// recordingAction its own instance, which can be stored as a plain function pointer.
constexpr char kOpinit[] = "Opinit", kPromote[] = "Promote", kVlist[] = "Vlist",
               kEradicate[] = "Eradicate";

class MenuLoopTest : public MenuBarTest {
  protected:
    void SetUp() override {
        MenuBarTest::SetUp();
        ran.clear();
        // Copied after the base set-up has laid the menu out, so the copies already carry columns,
        // hotkeys and lengths. Only the four actions are then replaced, and MainMenu itself keeps
        // its real dialogs.
        for (int i = 0; i < kMainMenuItems; ++i) items_[i] = MainMenu[i];
        items_[kOpinitItem].action = recordingAction<kOpinit>;
        items_[kPromoteItem].action = recordingAction<kPromote>;
        items_[kVlistItem].action = recordingAction<kVlist>;
        items_[kEradicateItem].action = recordingAction<kEradicate>;
        // Whatever an earlier command line left is discarded before the first key.
        requestState().reserved = 0;
        std::strcpy(requestState().primaryPath, "E:\\BEFORE");
    }

    // Runs the loop with one key for each wait; true when it returned, false when it
    // still waited after the last key.
    bool run(const std::vector<uint16_t>& keys, const MenuItem* items) {
        // The key source below refers to this local queue, so it may only be used while run is
        // active.
        std::deque<uint16_t> left(keys.begin(), keys.end());
        machine_->keyboard().setSource([&](bool wait) {
            // A mere poll is answered without recording anything or using up a key; only a real
            // wait takes a snapshot.
            if (!wait) return true;
            // The snapshot comes before the key is handed over, so entry n shows the effect of the
            // first n keys. If the menu stays, n keys give n + 1 waits; if the last key leaves it,
            // they give n.
            waits_.push_back(screen_testing::shownCells());
            backups_.emplace_back(BackupBuffer, BackupBuffer + kScreenCells);
            // Reporting the end of input makes the machine end the program, which the handler
            // below turns into a false result.
            if (left.empty()) return false;
            machine_->keyboard().push(left.front());
            left.pop_front();
            return true;
        });
        try {
            runMainMenu(items, kMainMenuItems);
        } catch (const pc::ProgramExit& e) {
            EXPECT_EQ(e.code, 255);  // the input ended while the menu waited
            return false;
        }
        // Keys left over mean the loop returned earlier than the case intended.
        EXPECT_TRUE(left.empty()) << left.size() << " keys left unread";
        return true;
    }

    // The item whose bar is highlighted at wait `n`; -1 for none, -2 for several.
    int highlightedAt(size_t n) const {
        // One cell per item is looked at: row 1 starts at index 80, and the high byte of a cell is
        // its attribute. Once a second bar is found the result stays at -2, however many follow.
        int found = -1;
        for (int i = 0; i < kMainMenuItems; ++i) {
            if ((waits_[n][80 + MainMenu[i].column] >> 8) != kHighlightAttribute) continue;
            found = found == -1 ? i : -2;
        }
        return found;
    }
    // Row 2 inside the frame at wait `n`, trailing blanks dropped.
    std::string descriptionAt(size_t n) const {
        // Row 2 starts at index 160, and the low byte of a cell is its character. For an all-blank
        // row the search gives npos, and npos + 1 wraps to 0, so the result is an empty string.
        std::string row;
        for (int column = 2; column < 79; ++column)
            row += static_cast<char>(waits_[n][160 + column] & 0xFF);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }

    MenuItem items_[kMainMenuItems] = {};         // the main menu's, with recording actions
    std::vector<std::vector<uint16_t>> waits_;    // the display at each wait for a key
    std::vector<std::vector<uint16_t>> backups_;  // and BackupBuffer
};

struct KeysCase {
    const char* name = nullptr;
    std::vector<uint16_t> keys = {};
    bool leaves = false;                // the loop returned
    std::vector<std::string> ran = {};  // the actions, in order
    // Looked at only when the loop did not return.
    int highlighted = 0;                // at the last wait
};

class MenuKeysTest : public MenuLoopTest, public testing::WithParamInterface<KeysCase> {};

TEST_P(MenuKeysTest, KeysMoveRunOrLeave) {
    const KeysCase& c = GetParam();
    EXPECT_EQ(run(c.keys, items_), c.leaves);
    EXPECT_EQ(ran, c.ran);
    // Stops the test if no wait was recorded, as size() - 1 would then wrap and index far outside
    // the list.
    ASSERT_FALSE(waits_.empty());
    if (!c.leaves) {
        const size_t last = waits_.size() - 1;
        EXPECT_EQ(highlightedAt(last), c.highlighted);
        EXPECT_EQ(descriptionAt(last), messageText(MainMenu[c.highlighted].description));
        // Row 1 still shows every name: the action put the menu screen back.
        EXPECT_EQ(renderCells(waits_[last].data()).substr(0, std::strlen(kFrameTop) + 1),
                  std::string(kFrameTop) + "\n");
    }
}

// The highlight wraps at both ends. A hotkey moves it as well as running the item, which is why
// Enter after V runs Vlist a second time. Capital Q is the hotkey laid out for Quit, yet it leaves
// the loop just as the lower case key does.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeysTest,
    testing::Values(
        KeysCase{.name = "startsOnOpinit", .keys = {}, .highlighted = kOpinitItem},
        KeysCase{.name = "leftOnOpinitGivesQuit", .keys = {kLeftKey}, .highlighted = kQuitItem},
        KeysCase{.name = "rightOnQuitGivesOpinit",
                 .keys = {kLeftKey, kRightKey},
                 .highlighted = kOpinitItem},
        KeysCase{.name = "rightWalksAlong",
                 .keys = {kRightKey, kRightKey, kRightKey},
                 .highlighted = kEradicateItem},
        KeysCase{.name = "enterRunsTheItemAndTheHighlightStays",
                 .keys = {kEnterKey},
                 .ran = {"Opinit"},
                 .highlighted = kOpinitItem},
        KeysCase{.name = "hotkeyRunsItsItemAtOnce",
                 .keys = {kKeyE},
                 .ran = {"Eradicate"},
                 .highlighted = kEradicateItem},
        KeysCase{.name = "hotkeyAfterAnArrowLeavesOnlyItsItemHighlighted",
                 .keys = {kRightKey, kKeyE},
                 .ran = {"Eradicate"},
                 .highlighted = kEradicateItem},
        KeysCase{.name = "hotkeyInUpperCase",
                 .keys = {kKeyUpperP},
                 .ran = {"Promote"},
                 .highlighted = kPromoteItem},
        KeysCase{.name = "everyActionStartsFromACleanRequest",
                 .keys = {kKeyV, kEnterKey, kKeyE},
                 .ran = {"Vlist", "Vlist", "Eradicate"},
                 .highlighted = kEradicateItem},
        KeysCase{.name = "digitDoesNothing", .keys = {kDigit5}, .highlighted = kOpinitItem},
        KeysCase{.name = "ctrlBreakWordDoesNothing",
                 .keys = {kRightKey, kBreakWord},
                 .highlighted = kPromoteItem},
        KeysCase{.name = "escLeaves", .keys = {kRightKey, kEscKey}, .leaves = true},
        KeysCase{.name = "lowerQLeaves", .keys = {kLowerQKey}, .leaves = true},
        KeysCase{.name = "upperQLeavesAndIsNoHotkey", .keys = {kUpperQKey}, .leaves = true},
        KeysCase{.name = "enterOnQuitLeaves", .keys = {kLeftKey, kEnterKey}, .leaves = true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuLoopTest, KeysThatMeanNothingChangeNothingVisible) {
    // No item has X as its hotkey, so that letter is as meaningless here as the digit.
    EXPECT_FALSE(run({kDigit5, kKeyX, kF1, kUpKey, kDownKey, kBreakWord}, items_));
    ASSERT_EQ(waits_.size(), 7u);
    // Whole cells are compared, attributes included, so a moved highlight would be noticed as well
    // as changed text.
    for (size_t n = 1; n < waits_.size(); ++n) EXPECT_EQ(waits_[n], waits_[0]) << n;
}

TEST_F(MenuLoopTest, MainMenuRunsTheDialogOfEachItem) {
    // Gives the area below the bar some content, so that the comparison at the end can tell
    // whether the pop-ups restored what they covered.
    drawTitlePanel();
    // The keys go in pairs, a hotkey and the Esc that closes its pop-up, in the same order as the
    // dialogs table below. The last key leaves the menu, so nine keys make nine waits.
    EXPECT_TRUE(run({kKeyV, kEscKey, kKeyO, kEscKey, kKeyP, kEscKey, kKeyE, kEscKey, kLowerQKey},
                    MainMenu));
    ASSERT_EQ(waits_.size(), 9u);
    // Each dialog's first pop-up hangs from row 3, one column left of its item, and Esc
    // there gives the menu screen back with the highlight on that item.
    const struct {
        int item;
        int description;
    } dialogs[] = {{kVlistItem, kMsgPauseOption},
                   {kOpinitItem, kMsgVolumeLabelOption},
                   {kPromoteItem, kMsgExistingDateOption},
                   {kEradicateItem, kMsgLatestOption}};
    for (size_t d = 0; d < 4; ++d) {
        // Wait 0 is the untouched menu; after that each dialog takes two waits. For Promote, d is
        // 2, so its pop-up is at wait 5 and the restored menu at wait 6.
        const size_t popup = 1 + 2 * d, back = popup + 1;
        const int column = MainMenu[dialogs[d].item].column;
        // 0xC9 is the double-line upper left corner in the PC character set. For Vlist, at column
        // 36, it must stand in column 35.
        EXPECT_EQ(waits_[popup][cellAt(3, column - 1)] & 0xFF, 0xC9) << d;
        EXPECT_NE(renderCells(waits_[popup].data()).find(messageText(dialogs[d].description)),
                  std::string::npos)
            << d;
        EXPECT_EQ(highlightedAt(back), dialogs[d].item) << d;
        // The comparison starts at row 4 because the highlight and the description in the bar
        // above have moved on since wait 0.
        EXPECT_EQ(std::vector<uint16_t>(waits_[back].begin() + cellAt(4, 0), waits_[back].end()),
                  std::vector<uint16_t>(waits_[0].begin() + cellAt(4, 0), waits_[0].end()))
            << d;
    }
}

// ---- The title panel ----

TEST_F(ScreenTest, TitlePanelStandsOnRows5To21FromColumn16) {
    // Starts from a blank screen, so that everything seen afterwards comes from the panel.
    clearScreen();
    drawTitlePanel();
    EXPECT_EQ(screen(), screenOf({
                            "",
                            "",
                            "",
                            "",
                            "",
                            "                ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
                            "                 ▄▄▄▄  ▄▄▄▄▄  ▄▄▄▄▄▄ ▄▄  ▄▄▄▄▄  ▄▄▄▄  ▄▄",
                            "                ▄▄  ▄▄ ▄▄  ▄▄   ▄▄   ▄▄ ▄▄     ▄▄  ▄▄ ▄▄",
                            "                ▄▄  ▄▄ ▄▄▄▄▄    ▄▄   ▄▄ ▄▄     ▄▄  ▄▄ ▄▄",
                            "                ▄▄  ▄▄ ▄▄       ▄▄   ▄▄ ▄▄     ▄▄▄▄▄▄ ▄▄",
                            "                ▄▄  ▄▄ ▄▄       ▄▄   ▄▄ ▄▄     ▄▄  ▄▄ ▄▄",
                            "                 ▄▄▄▄  ▄▄       ▄▄   ▄▄  ▄▄▄▄▄ ▄▄  ▄▄ ▄▄▄▄",
                            "                ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
                            "",
                            "                            Write-Once Volume",
                            "",
                            "                 ┌──────────────────────────────────────┐",
                            "                 │       Ziriror Irur Azivurove         │",
                            "                 └──────────────────────────────────────┘",
                            "",
                            "                       Arrows and Enter; Esc quits.",
                        }));
    EXPECT_EQ(attributes(), screenOf({}));
}

TEST(TitlePanelTest, LinesHaveTheirWidths) {
    // Line i goes to row 5 + i, so the 17 lines end on row 21. The widths count bytes, one for
    // each cell.
    const size_t widths[kTitlePanelLines] = {42, 42, 40, 40, 40, 40, 42, 42, 0,
                                             29, 0,  41, 41, 41, 0,  35, 38};
    for (int i = 0; i < kTitlePanelLines; ++i) {
        const std::string line = TitlePanel[i];
        EXPECT_EQ(line.size(), widths[i]) << "line " << i;
        // The banner is made of lower half blocks and blanks only.
        if (i < 8) {
            // 0xDC is the lower half block in the PC character set.
            EXPECT_EQ(line.find_first_not_of(" \xDC"), std::string::npos) << "line " << i;
        }
    }
    // The panel starts at column 16, so 12 leading blanks put this text at column 28, as in the
    // screen test.
    EXPECT_EQ(std::string(TitlePanel[9]).find_first_not_of(' '), 12u);
    EXPECT_EQ(std::string(TitlePanel[15]).find_first_not_of(' '), 7u);
    // A line of blanks cannot be told from an empty row in the screen comparison, so its content
    // is checked here.
    EXPECT_EQ(std::string(TitlePanel[16]), std::string(38, ' '));
}

}  // namespace
