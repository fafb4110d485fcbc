// PROMOTE from the menu: runPromoteDialog with scripted keys, its two pop-ups below the
// menu item, its two prompts, and the menu screen back on every way out.
#include <gtest/gtest.h>

#include "control/main_menu.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/promote_dialog.h"
#include "pc/terminal/key_decoder.h"
#include "promote/promote_machine.h"
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/screen_fixture.h"
#include "screen/transfer.h"

namespace {

using promote_test::kClockDate;
using promote_test::PromoteMachine;
using promote_test::rowText;

// Code page 437's double-line top left corner. It is compared with the low byte of a cell only, so
// a pop-up is recognised whatever its colours.
constexpr uint8_t kTopLeftCorner = 0xC9;
constexpr uint16_t kSourceTime = 0x70AF, kSourceDate = 0x0A67;
// Packed as DOS does, (year - 1980) << 9 | month << 5 | day: 0x0A61 is 1 March 1985, six days
// before kSourceDate. The two versions differ in date, so a test can tell which one was promoted.
constexpr uint16_t kFirstDate = 0x0A61;

// Keys as a US keyboard gives them for these characters ('\r' is Enter).
std::vector<uint16_t> typed(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(pc::terminal::keyWordForAscii(static_cast<uint8_t>(c)));
    return keys;
}

// Joins key scripts. An operand cannot be a bare braced list, so callers write
// std::vector<uint16_t>{kEscKey} in full.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint16_t> bufferCells() {
    return std::vector<uint16_t>(ScreenBuffer, ScreenBuffer + kScreenCells);
}

// A.DAT with two versions on E:, and the menu's screen.
class PromoteDialogTest : public testing::Test {
  protected:
    void SetUp() override { bootWith(pc::DriverKind::FileSystem); }
    // May run twice in one test: SetUp boots with the file system driver, and a test can call this
    // again for another driver. The versions are put in after the default boot and before the boot
    // with the other driver.
    void bootWith(pc::DriverKind driver) {
        m.boot();
        // The order matters: this becomes A.DAT[1] and the next put A.DAT[2], the newest, which a
        // source typed without a version number stands for.
        m.put({"A.DAT"}, "version one", 0x1000, kFirstDate);
        m.put({"A.DAT"}, "version two", kSourceTime, kSourceDate);
        if (driver != pc::DriverKind::FileSystem) m.boot(driver);
        resetRequestState();  // as the menu does before every key
        // The last argument is a cell index: at 80 cells a row, row 1, column 7. "Promote" is 8
        // characters into the text, so it starts at column 15.
        writeCells("Opinit  Promote  Vlist  Eradicate  Quit", 39, kHighlightAttribute, 80 + 7);
        writeCells("title panel", 11, kNormalAttribute, cellAt(12, 30));
        // Brings the shown screen level with the buffer before the snapshot is taken. Without it,
        // run() could not hold both against the same menuScreen.
        refreshScreen();
        menuScreen = bufferCells();
        // Drops what booting and filling the volume recorded, so the call checks in the tests see
        // the dialog's calls alone.
        m.calls.clear();
    }
    // Queues the whole script first, because the dialog returns only once it is finished, then
    // makes the checks shared by all the dialog tests.
    void run(const std::vector<uint16_t>& keys) {
        m.keysOnWait(keys);
        runPromoteDialog();
        // A key left over means the dialog ended sooner than the script expects. This also proves
        // that a bad source version is turned down only after the target has been typed.
        EXPECT_EQ(m.keysLeft(), 0u);
        EXPECT_EQ(bufferCells(), menuScreen);
        // The buffer and the shown cells are checked apart: a buffer put back but never refreshed
        // would pass the line above and fail here.
        EXPECT_EQ(screen_testing::shownCells(), menuScreen);
    }
    // Whether the screen at some wait shows a pop-up's corner at (row, column).
    bool popUpAt(int row, int column) const {
        // Searches the screens saved at each wait, since the pop-ups are gone again by the time
        // run() returns.
        for (const auto& screen : m.screenAtWait)
            if ((screen[cellAt(row, column)] & 0xFF) == kTopLeftCorner) return true;
        return false;
    }
    PromoteMachine m;
    std::vector<uint16_t> menuScreen;
    const int column = menuItemColumn(kPromoteItem);
};

struct AnswerCase {
    const char* name;
    std::vector<uint16_t> keys;
    // Expected request flags, 1 or 0: the first pop-up's answer sets keepDate, the second's
    // shareData.
    uint8_t keepDate, shareData;
    const char* primaryPath;  // as promoteFile leaves it
    int sharedRequests;
    std::vector<std::string> target;  // on E:, or {"C:", name} on the host
    std::string bytes;                // of the target's newest version
    // Left 0 for a host target, where the test does not look at it.
    uint16_t date;                    // of it, when on E:
    // The first pop-up's corner is on row 3 and its options start on row 4. Choosing the first
    // option puts the second pop-up at row 5, choosing the second puts it at row 6.
    int secondPopUpRow;
};

class PromoteDialogAnswerTest : public PromoteDialogTest,
                                public testing::WithParamInterface<AnswerCase> {};

TEST_P(PromoteDialogAnswerTest, PromotesWhatWasChosenAndTyped) {
    const AnswerCase& c = GetParam();
    run(c.keys);
    EXPECT_TRUE(m.boxes.empty());
    const RequestState& r = requestState();
    EXPECT_EQ(r.keepDate, c.keepDate);
    EXPECT_EQ(r.shareData, c.shareData);
    EXPECT_STREQ(r.primaryPath, c.primaryPath);
    // Only two characters are compared. They name the source's drive, in capitals though typed
    // small, and stay E: when the target is on C:.
    EXPECT_EQ(std::string(r.drive, 2), "E:");
    // AX=4405h is the request to the driver that shares the data: one for a shared promotion, none
    // for a byte copy.
    EXPECT_EQ(m.callsOf(0x44, 0x05).size(), static_cast<size_t>(c.sharedRequests));
    if (c.target[0] == "C:") {
        EXPECT_EQ(m.hostFile(c.target[1]), c.bytes);
    } else {
        EXPECT_EQ(m.read(c.target), c.bytes);
        // Element 0 is the newest version. It carries the source version's date when keepDate is 1
        // and the clock's when it is 0.
        EXPECT_EQ(m.versions(c.target)[0].date, c.date);
    }
    // The first pop-up hangs from row 3, one column left of the item; the second at the
    // item's column, from the row below the first one's chosen option.
    EXPECT_TRUE(popUpAt(3, column - 1));
    EXPECT_TRUE(popUpAt(c.secondPopUpRow, column));
}

// With the arrows, one Down and Enter take the second option, the same answers as "cn".
// "everyVersion" promotes both versions, but the checks look at the newest one only, hence
// "version two" and its date.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromoteDialogAnswerTest,
    testing::Values(AnswerCase{"existingDateShared",
                               typed("es") + typed("e:\\a.dat[1]\r") + typed("e:\\b.dat\r"),
                               1,
                               1,
                               "E:\\A.DAT[1]",
                               1,
                               {"B.DAT"},
                               "version one",
                               kFirstDate,
                               5},
                    AnswerCase{"currentDateCopiedToTheHost",
                               typed("cn") + typed("e:\\a.dat\r") + typed("c:\\copy.txt\r"),
                               0,
                               0,
                               "E:\\A.DAT[.]",
                               0,
                               {"C:", "copy.txt"},
                               "version two",
                               0,
                               6},
                    AnswerCase{"chosenWithArrowsAndEnter",
                               std::vector<uint16_t>{kDownKey, kEnterKey, kDownKey, kEnterKey} +
                                   typed("e:\\a.dat[2]\r") + typed("e:\\d.dat\r"),
                               0,
                               0,
                               "E:\\A.DAT[2]",
                               0,
                               {"D.DAT"},
                               "version two",
                               kClockDate,
                               6},
                    AnswerCase{"everyVersion",
                               typed("en") + typed("e:\\a.dat[*]\r") + typed("e:\\all.dat\r"),
                               1,
                               0,
                               "E:\\A.DAT",
                               0,
                               {"ALL.DAT"},
                               "version two",
                               kSourceDate,
                               5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromoteDialogTest, PopUpsShowTheirOptionsAndThePromptsTheirTexts) {
    run(typed("es") + typed("e:\\a.dat\r") + std::vector<uint16_t>{kEscKey});
    // Waits: the first pop-up, the second, each key of the source, the target prompt.
    ASSERT_GE(m.screenAtWait.size(), 4u);
    // Row 2 shows the text for the first option before any arrow key has been pressed.
    EXPECT_NE(rowText(m.screenAtWait[0], 2).find(messageText(kMsgExistingDateOption)),
              std::string::npos);
    EXPECT_NE(rowText(m.screenAtWait[0], 4).find(optionName(3)), std::string::npos);
    EXPECT_NE(rowText(m.screenAtWait[0], 5).find(optionName(4)), std::string::npos);
    EXPECT_NE(rowText(m.screenAtWait[1], 2).find(messageText(kMsgShareOption)), std::string::npos);
    EXPECT_NE(rowText(m.screenAtWait[1], 6).find(optionName(6)), std::string::npos);
    // Taken before the first character of the source is typed. The prompt uses row 1, where the
    // fixture wrote the menu, so run() also proves that this row is put back.
    EXPECT_NE(rowText(m.screenAtWait[2], 1).find(messageText(kMsgEnterPromoteSource)),
              std::string::npos);
    // The last wait is the one that Esc answered, at the target prompt.
    EXPECT_NE(rowText(m.screenAtWait.back(), 1).find(messageText(kMsgEnterPromoteTarget)),
              std::string::npos);
}

struct LeaveCase {
    const char* name;
    std::vector<uint16_t> keys;
};

class PromoteDialogLeaveTest : public PromoteDialogTest,
                               public testing::WithParamInterface<LeaveCase> {};

// Every way out before the command: nothing asked of DOS or the driver, no message,
// the menu screen back.
TEST_P(PromoteDialogLeaveTest, NothingIsPromoted) {
    run(GetParam().keys);
    EXPECT_TRUE(m.boxes.empty());
    // A byte copy starts by opening the source (3Dh) and a shared one with a driver request (44h),
    // so with neither call made, neither way was begun.
    EXPECT_TRUE(m.callsOf(0x3D).empty());
    EXPECT_TRUE(m.callsOf(0x44).empty());
    EXPECT_EQ(m.versions({"A.DAT"}).size(), 2u);
    // B.DAT is the target typed in the cases with a bad version specifier.
    EXPECT_TRUE(m.versions({"B.DAT"}).empty());
}

// In "ese" the first two letters answer the pop-ups and the last is text already typed at the
// source prompt, which Esc throws away. In "emptyTarget" the second Enter is the empty answer.
INSTANTIATE_TEST_SUITE_P(
    Ways, PromoteDialogLeaveTest,
    testing::Values(
        LeaveCase{"escAtTheDatePopUp", {kEscKey}},
        LeaveCase{"quitLetterAtTheDatePopUp", typed("q")},
        LeaveCase{"quitChosenAtTheDatePopUp", {kDownKey, kDownKey, kEnterKey}},
        LeaveCase{"escAtTheSharePopUp", typed("e") + std::vector<uint16_t>{kEscKey}},
        LeaveCase{"quitChosenAtTheSharePopUp",
                  typed("c") + std::vector<uint16_t>{kDownKey, kDownKey, kEnterKey}},
        LeaveCase{"escAtTheSourcePrompt", typed("ese") + std::vector<uint16_t>{kEscKey}},
        LeaveCase{"emptySource", typed("es\r")},
        LeaveCase{"escAtTheTargetPrompt",
                  typed("es") + typed("e:\\a.dat\r") + std::vector<uint16_t>{kEscKey}},
        LeaveCase{"emptyTarget", typed("en") + typed("e:\\a.dat\r\r")},
        // An invalid version specifier goes back to the menu without a message.
        LeaveCase{"letterAsVersion", typed("en") + typed("e:\\a.dat[x]\r") + typed("e:\\b.dat\r")},
        LeaveCase{"unclosedVersion", typed("es") + typed("e:\\a.dat[2\r") + typed("e:\\b.dat\r")},
        LeaveCase{"sixDigitVersion",
                  typed("cs") + typed("e:\\a.dat[123456]\r") + typed("e:\\b.dat\r")}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    pc::DriverKind driver;
    std::vector<uint16_t> keys;
    int message;
};

class PromoteDialogRefusedTest : public PromoteDialogTest,
                                 public testing::WithParamInterface<RefusedCase> {};

// A refusal shows its box; after its key the menu screen is back.
TEST_P(PromoteDialogRefusedTest, ShowsTheBoxThenTheMenuScreen) {
    const RefusedCase& c = GetParam();
    // Boots a second time, after SetUp, so that the screen, the snapshot and the cleared call list
    // belong to the driver under test.
    bootWith(c.driver);
    // The extra key closes the box. As run() wants every key used, it also shows that the box
    // waited for one.
    run(c.keys + std::vector<uint16_t>{promote_test::kNoEchoKey});
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(c.message)});
}

// A version on the target is refused with a message even when well formed, unlike a malformed one
// on the source, which leaves silently.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PromoteDialogRefusedTest,
    testing::Values(RefusedCase{"targetVersion", pc::DriverKind::FileSystem,
                                typed("es") + typed("e:\\a.dat\r") + typed("e:\\b.dat[3]\r"),
                                kMsgPromoteNoTargetVersion},
                    RefusedCase{"noDriver", pc::DriverKind::None,
                                typed("es") + typed("e:\\a.dat\r") + typed("e:\\b.dat\r"),
                                kMsgDriverMissing}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
