// The listing from the menu (the interactive form and its dialog), the driver check's
// refusals, and the command line's road into the listing.
#include <gtest/gtest.h>

#include <cstdio>

#include "control/main_menu.h"
#include "control/program.h"
#include "messages/catalogue.h"
#include "optical/vlist_dialog.h"
#include "pc/terminal/key_decoder.h"
#include "screen/cells.h"
#include "screen/screen_touched.h"
#include "screen/transfer.h"
#include "support/program_arguments.h"
#include "support/screen_text.h"
#include "vlist/vlist_machine.h"

namespace {

using testing_support::ProgramArguments;
using testing_support::rowText;
using vlist_test::kKeyX;
using vlist_test::kPressAnyKey;
using vlist_test::VlistMachine;

// Each key word holds the scan code in its high byte and the character in its low byte, as the
// BIOS returns them: 0x1C0D is Enter with carriage return, while 0x5000 is an arrow key with a
// zero character. That zero is what kNoEcho relies on.
constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kDown = 0x5000;
constexpr uint16_t kKeyP = 0x1970, kKeyN = 0x316E, kKeyC = 0x2E63, kKeyQ = 0x1071;
constexpr uint16_t kKeyE = 0x1265, kColon = 0x273A, kBackslash = 0x2B5C;
// A message box reads its key with DOS's echo; a key without a character echoes nothing.
constexpr uint16_t kNoEcho = kDown;
constexpr uint8_t kTopLeftCorner = 0xC9;  // the pop-up's frame

// DOS packs a time as hour, minute and two-second units in 5, 6 and 5 bits: 0x70A0 is hour 14,
// minute 5, second 0, printed as 2:05p.
constexpr uint16_t k0205pm = 0x70A0;
// DOS packs a date as years since 1980, month and day in 7, 4 and 5 bits: 0x0A67 is 5, 3, 7,
// printed as 3/07/85.
constexpr uint16_t kMarch7 = 0x0A67;

const char* const kHeading = "\n   Volume in drive E is MENU\nDirectory of E:\\\n\n";

// A cell carries its attribute in the high byte and its character in the low byte, so 0x0720 is a
// space in attribute 07. A space in another colour does not count as blank; an empty vector does.
bool blank(const std::vector<uint16_t>& cells) {
    for (uint16_t cell : cells)
        if (cell != 0x0720) return false;
    return true;
}

// Fixture for listings started from the menu: a booted machine whose volume MENU holds one file,
// REPORT.TXT, and a screen with recognisable content. menuScreen is the snapshot that
// expectMenuScreenBack compares with after the listing has gone.
class MenuListingTest : public testing::Test {
  protected:
    void SetUp() override {
        m.boot();
        m.initialise("MENU");
        resetRequestState();  // as the menu does before every key
        m.write({"REPORT.TXT"}, 812, k0205pm, kMarch7);
        // Something on the screen, as the menu leaves it.
        writeCells("Opinit  Promote  Vlist  Eradicate  Quit", 39, kHighlightAttribute, 80 + 7);
        writeCells("title panel", 11, kNormalAttribute, 12 * 80 + 30);
        // The refresh has to come before the snapshot: expectMenuScreenBack holds both the buffer
        // and the shown cells against this one picture, so the two must agree from the start.
        refreshScreen();
        menuScreen = VlistMachine::bufferCells();
        // The tests compare capturedOut as a whole, so anything captured during the setup has to
        // go first.
        pc::machine().capturedOut.clear();
    }
    // Builds the closing line without a line end, since what follows it differs from test to test.
    // The free space is read at the time of the call, so call this after the last write to the
    // volume.
    std::string totals(int files) {
        return "       File(s) " + std::to_string(files) + "      " + m.freeBytes() + " bytes free";
    }
    // Checks buffer and display separately, because restoring only one of them would leave the
    // other with remains of the dialog or the listing.
    void expectMenuScreenBack() {
        EXPECT_EQ(VlistMachine::bufferCells(), menuScreen);
        EXPECT_EQ(VlistMachine::shownCells(), menuScreen);
    }

    VlistMachine m;
    std::vector<uint16_t> menuScreen;
};

// ---- The interactive form ----

TEST_F(MenuListingTest, InteractiveListingClearsTheScreenAndWaitsAtTheEnd) {
    std::vector<uint16_t> shownAtFirstPrint;
    // The hook runs on every print, but the empty check keeps only the first picture. A screen
    // cleared after printing had begun would therefore be caught.
    m.onPrint([&](const std::string&) {
        if (shownAtFirstPrint.empty()) shownAtFirstPrint = VlistMachine::shownCells();
    });
    // One key is supplied for one expected wait; the size check on printedAtWait below confirms
    // that the listing stopped just once.
    m.keysOnWait({kKeyX});
    m.request("E:\\", /*countForm=*/true, /*pause=*/false);
    listVersions(1);

    EXPECT_TRUE(blank(shownAtFirstPrint));  // cleared and shown before anything is printed
    EXPECT_TRUE(blank(VlistMachine::bufferCells()));
    const std::string expected =
        std::string(kHeading) +
        "REPORT   TXT      812   3/07/85   2:05p   A      1      1 version(s)\n" + totals(1) +
        "\n" + kPressAnyKey;
    EXPECT_EQ(pc::machine().capturedOut, expected);
    ASSERT_EQ(m.printedAtWait.size(), 1u);
    EXPECT_EQ(m.printedAtWait[0], expected);  // the one wait comes after everything
}

TEST_F(MenuListingTest, InteractiveInvalidDirectoryWaitsForAKey) {
    m.keysOnWait({kKeyX});
    m.request("E:\\NODIR\\X.TXT", /*countForm=*/true, /*pause=*/false);
    listVersions(1);
    // The volume line is printed before the directory is found to be missing, so the error follows
    // it in place of the "Directory of" line. The prompt still comes at the end.
    const std::string expected =
        std::string("\n   Volume in drive E is MENU\nInvalid directory\n\n") + kPressAnyKey;
    EXPECT_EQ(pc::machine().capturedOut, expected);
    EXPECT_EQ(m.printedAtWait, std::vector<std::string>{expected});
}

// ---- The dialog ----

struct DialogCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores, as GoogleTest requires.
    const char* name;
    std::vector<uint16_t> keys;  // every key the dialog and the listing wait for
    // False when the dialog is left before a path is accepted; the test then expects no output and
    // ignores the two fields below.
    bool listed;
    uint8_t pauseListing, countOnly;  // as the dialog leaves them, when listed
    int secondPopUpRow;               // 0: the second pop-up is not reached
};

// The drive letter is typed in lower case, while the test expects "E:\\*.*" in the request: the
// answer is put in upper case and a bare directory gets a wildcard.
const std::vector<uint16_t> kPath = {kKeyE, kColon, kBackslash, kEnter};

// The choices, then E:\ typed into the prompt, then the key that ends the listing.
std::vector<uint16_t> listedAfter(std::vector<uint16_t> choices, uint16_t lastKey = kKeyX) {
    choices.insert(choices.end(), kPath.begin(), kPath.end());
    choices.push_back(lastKey);
    return choices;
}

class VlistDialogTest : public MenuListingTest, public testing::WithParamInterface<DialogCase> {};

// Runs the whole dialog on a prepared list of keys, then looks back at the screens recorded at
// each wait. The checks on keys and on the restored screen hold for cancelled dialogs as well as
// for listings, so they come before the early return.
TEST_P(VlistDialogTest, AsksHowAndWhatThenPutsTheMenuScreenBack) {
    const DialogCase& c = GetParam();
    m.keysOnWait(c.keys);
    runVlistDialog();
    // A key left over would mean that the dialog ended sooner than the case describes.
    EXPECT_EQ(m.keysLeft(), 0u);
    expectMenuScreenBack();

    const int column = menuItemColumn(kVlistItem);
    ASSERT_FALSE(m.screenAtWait.empty());
    // The first pop-up hangs from row 3, one column left of the item.
    EXPECT_EQ(m.screenAtWait[0][3 * 80 + column - 1] & 0xFF, kTopLeftCorner);
    EXPECT_NE(rowText(m.screenAtWait[0], 2).find(messageText(26)), std::string::npos);
    if (c.secondPopUpRow != 0) {
        bool seen = false;
        // The second pop-up is searched for in all recorded screens, since its position in the
        // sequence depends on how many keys the first one took. Its corner lies one column to the
        // right of the first pop-up's.
        for (const auto& screen : m.screenAtWait)
            seen = seen || (screen[c.secondPopUpRow * 80 + column] & 0xFF) == kTopLeftCorner;
        EXPECT_TRUE(seen) << "no pop-up at row " << c.secondPopUpRow;
    }

    if (!c.listed) {
        EXPECT_EQ(pc::machine().capturedOut, "");
        return;
    }
    const RequestState& request = requestState();
    EXPECT_EQ(request.pauseListing, c.pauseListing);
    EXPECT_EQ(request.countOnly, c.countOnly);
    EXPECT_STREQ(request.primaryPath, "E:\\*.*");
    // Only the first two characters are compared, so the check does not depend on a terminator
    // after the drive.
    EXPECT_EQ(std::string(request.drive, 2), "E:");
    // Only the count form has the "version(s)" column. With a single entry the listing never fills
    // a page, so even the case with pauseListing set needs just the one closing key.
    const std::string line =
        c.countOnly ? "REPORT   TXT      812   3/07/85   2:05p   A      1      1 version(s)"
                    : vlist_test::full("REPORT   TXT      812   3/07/85   2:05p   A      1");
    EXPECT_EQ(pc::machine().capturedOut,
              std::string(kHeading) + line + "\n" + totals(1) + "\n" + kPressAnyKey);
}

// The second pop-up's row follows the first choice: 5 after P, 6 after N, the item below. In
// chosenWithArrowsAndEnter one Down and Enter picks that second item in each pop-up, giving 0, 0
// and row 6, the same as typing N twice. Two Downs reach Quit. Esc at the prompt discards the
// letter already typed, and an empty answer cancels too.
INSTANTIATE_TEST_SUITE_P(
    Answers, VlistDialogTest,
    testing::Values(
        DialogCase{"pauseAndCount", listedAfter({kKeyP, kKeyC}), true, 1, 1, 5},
        DialogCase{"noPauseNoCount", listedAfter({kKeyN, kKeyN}), true, 0, 0, 6},
        DialogCase{"chosenWithArrowsAndEnter", listedAfter({kDown, kEnter, kDown, kEnter}), true, 0,
                   0, 6},
        DialogCase{"escAtTheFirstPopUp", {kEsc}, false, 0, 0, 0},
        DialogCase{"quitLetterAtTheFirstPopUp", {kKeyQ}, false, 0, 0, 0},
        DialogCase{"quitChosenAtTheFirstPopUp", {kDown, kDown, kEnter}, false, 0, 0, 0},
        DialogCase{"escAtTheSecondPopUp", {kKeyP, kEsc}, false, 0, 0, 5},
        DialogCase{"quitChosenAtTheSecondPopUp", {kKeyN, kDown, kDown, kEnter}, false, 0, 0, 6},
        DialogCase{"escAtThePrompt", {kKeyP, kKeyC, kKeyE, kEsc}, false, 0, 0, 5},
        DialogCase{"emptyAnswer", {kKeyP, kKeyC, kEnter}, false, 0, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuListingTest, DialogPromptAsksForTheFilenameToList) {
    m.keysOnWait({kKeyP, kKeyC, kEsc});
    runVlistDialog();
    // One wait for each pop-up and one for the prompt make three, so index 2 is the screen with
    // the prompt on it.
    ASSERT_EQ(m.screenAtWait.size(), 3u);
    EXPECT_NE(rowText(m.screenAtWait[2], 1).find(messageText(35)), std::string::npos);
}

TEST_F(MenuListingTest, DialogListsAFileInADirectoryByItsName) {
    m.makeDirectory({"DIR"}, k0205pm, kMarch7);
    m.write({"DIR", "INSIDE.DAT"}, 7, k0205pm, kMarch7);
    std::vector<uint16_t> keys = {kKeyN, kKeyC};
    // Typing the path in lower case and without an extension tests both conversions: the request
    // becomes "E:\\DIR\\INSIDE.*", which then finds INSIDE.DAT. The final \r stands for Enter.
    for (char c : std::string("e:\\dir\\inside\r"))
        keys.push_back(pc::terminal::keyWordForAscii(static_cast<uint8_t>(c)));
    keys.push_back(kKeyX);
    m.keysOnWait(keys);
    runVlistDialog();
    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_STREQ(requestState().primaryPath, "E:\\DIR\\INSIDE.*");
    EXPECT_EQ(pc::machine().capturedOut,
              "\n   Volume in drive E is MENU\nDirectory of E:\\DIR\n\n"
              "INSIDE   DAT        7   3/07/85   2:05p   A      1      1 version(s)\n" +
                  totals(1) + "\n" + kPressAnyKey);
    expectMenuScreenBack();
}

// ---- The driver check ----

struct RefusalCase {
    const char* name;
    pc::DriverKind driver;
    const char* path;
    // Catalogue number of the expected text: 12 when the optical driver is absent or another one
    // answers, 13 when the driver is there but the drive is not one of its own.
    int message;
};

class DriverRefusalTest : public testing::TestWithParam<RefusalCase> {};

// From the command line: the box, a key, then the user's screen back as it was.
TEST_P(DriverRefusalTest, ShowsTheMessageBoxPrintsNothingAndGivesTheScreenBack) {
    const RefusalCase& c = GetParam();
    VlistMachine m;
    m.boot(1, 25, c.driver);
    const uint16_t segment = pc::machine().bios().screenSegment();
    // Writes a prompt straight into video memory, two bytes a cell, from row 2 on. This gives the
    // restore something to lose, as an untouched blank screen could pass by accident.
    for (int i = 0; i < 8; ++i)
        pc::memory().write16(pc::linearOf({static_cast<uint16_t>(2 * (160 + i)), segment}),
                             static_cast<uint16_t>(0x0700 | "C:\\>VLIST"[i]));
    const std::vector<uint16_t> userScreen = VlistMachine::shownCells();
    m.keysOnWait({kNoEcho});
    pc::machine().capturedOut.clear();

    ProgramArguments arguments({"P:\\UTIL7D40", "vlist", c.path});
    runProgram(arguments.count(), arguments.words());

    EXPECT_EQ(pc::machine().capturedOut, "");
    EXPECT_EQ(m.keysLeft(), 0u);
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    EXPECT_NE(rowText(m.screenAtWait[0], 1).find(messageText(c.message)), std::string::npos)
        << rowText(m.screenAtWait[0], 1);
    // The prompt must begin at column 1 of the row under the message.
    EXPECT_EQ(rowText(m.screenAtWait[0], 2).find(kPressAnyKey), 1u);
    EXPECT_EQ(VlistMachine::shownCells(), userScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverRefusalTest,
    testing::Values(RefusalCase{"noDriver", pc::DriverKind::None, "E:\\", 12},
                    RefusalCase{"anotherOpticalDriver", pc::DriverKind::OtherOptic, "E:\\", 12},
                    RefusalCase{"hostDrive", pc::DriverKind::FileSystem, "C:\\", 13},
                    RefusalCase{"noSuchDrive", pc::DriverKind::FileSystem, "Q:\\", 13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuListingTest, DialogWithoutTheDriverShowsTheBoxThenTheMenuScreen) {
    // Booting again replaces the machine state that SetUp prepared, so the request, the screen,
    // the snapshot and the captured output all have to be set up anew before the dialog runs.
    m.boot(1, 25, pc::DriverKind::None);
    resetRequestState();
    writeCells("menu bar", 8, kNormalAttribute, 80 + 7);
    refreshScreen();
    menuScreen = VlistMachine::bufferCells();
    pc::machine().capturedOut.clear();
    // All the questions are answered before the missing driver is reported, so the keys are those
    // of a full listing. The last one closes the message box and must be a key without an echo.
    m.keysOnWait(listedAfter({kKeyP, kKeyC}, kNoEcho));
    runVlistDialog();
    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_EQ(pc::machine().capturedOut, "");
    EXPECT_NE(rowText(m.screenAtWait.back(), 1).find(messageText(12)), std::string::npos);
    expectMenuScreenBack();
}

// ---- The command line ----

TEST(CommandLineListingTest, VlistWithAPathAndPauseListsAndLeavesTheScreenAlone) {
    VlistMachine m;
    // ASSERT_EQ needs a function returning void, which this lambda is; a failure leaves the lambda
    // only, not the test.
    m.prepare("ROAD", [](volume::Volume& v) {
        ASSERT_EQ(v.makeDirectory({"DIR"}, k0205pm, kMarch7), volume::Code::Ok);
        // Lies in the root, outside the directory asked for, and must not turn up in the output.
        VlistMachine::addVersion(v, {"TOP.DAT"}, 7);
        for (int f = 0; f < 30; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "F%03d.DAT", f);
            VlistMachine::addVersion(v, {"DIR", name}, 7);
            // The second version has a different size, so the 9 in the expected lines proves that
            // the newest version is the one shown.
            VlistMachine::addVersion(v, {"DIR", name}, 9);
        }
    });
    m.boot();
    // The user's screen before the run.
    const uint16_t segment = pc::machine().bios().screenSegment();
    for (int i = 0; i < 6; ++i)
        pc::memory().write16(pc::linearOf({static_cast<uint16_t>(2 * (80 + i)), segment}),
                             static_cast<uint16_t>(0x0700 | "C:\\>vl"[i]));
    const std::vector<uint16_t> userScreen = VlistMachine::shownCells();
    m.keysOnWait({kKeyX});
    pc::machine().capturedOut.clear();

    ProgramArguments arguments({"P:\\UTIL7D40", "vlist", "e:\\dir", "/p"});
    runProgram(arguments.count(), arguments.words());

    EXPECT_EQ(m.keysLeft(), 0u);
    // Unlike the dialog, this road only prints: the screen is neither marked as touched nor
    // changed, and there is nothing to restore.
    EXPECT_EQ(screenTouched, 0);
    EXPECT_EQ(VlistMachine::shownCells(), userScreen);
    std::string expected = "\n   Volume in drive E is ROAD\nDirectory of E:\\DIR\n\n";
    for (int f = 0; f < 30; ++f) {
        char text[100];
        std::snprintf(text, sizeof text,
                      "F%03d     DAT        9   3/07/85   2:05p   A      2      2 version(s)\n", f);
        expected += text;
        // Four heading lines and 21 entries make 25 lines, after which /p waits for a key. The
        // other nine entries do not fill another page, so one key is enough.
        if (f + 1 == 21) expected += std::string(kPressAnyKey) + "\n";
    }
    // The output ends here with no line end and no prompt; the wait at the end belongs to the
    // interactive form.
    expected += "       File(s) 30      " + m.freeBytes() + " bytes free";
    EXPECT_EQ(pc::machine().capturedOut, expected);
    EXPECT_STREQ(requestState().primaryPath, "E:\\DIR\\*.*");
}

}  // namespace
