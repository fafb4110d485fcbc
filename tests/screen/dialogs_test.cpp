/*
 * Checks the dialogs that talk to the user: the message box, the prompt in its text and Yes/No
 * forms, the line editor under it, and the pop-up option list. Keys are normally queued before the
 * call, because a dialog does not return until it has read a key that ends it. The tests then
 * compare the return value, the stored answer, and text pictures of characters and attributes.
 * Most cases sit in tables whose rows give the keys and the expected outcome.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/program.h"
#include "screen/cells.h"
#include "screen/cursor.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/message_box.h"
#include "screen/option_popup.h"
#include "screen/prompt.h"
#include "screen/screen_touched.h"
#include "screen/transfer.h"
#include "screen_fixture.h"

namespace {

using screen_testing::screenOf;
using screen_testing::ScreenTest;

// ---- Message box ----

TEST_F(ScreenTest, MessageBoxShowsTheTextCentredAndWaitsForAKey) {
    // Cleared here, and the cursor made visible next, so that the final checks show the box itself
    // set the flag and hid the cursor.
    screenTouched = 0;
    setCursor(0x0505, kColourCursorShape);
    type("x");
    EXPECT_EQ(showMessage("Drive not ready."), 'x');
    const std::string expected = screenOf({
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                              Drive not ready.                                ║",
        "║Press any key to continue...                                                  ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
    });
    EXPECT_EQ(screen(), expected);
    // The picture is compared twice, as the program's buffer holds it and as the display shows it,
    // so a box drawn but not passed on to the display would fail.
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(attributes(), screenOf({}));  // everything in 07h
    EXPECT_EQ(screenTouched, 1);
    EXPECT_EQ(getCursor().shape, kHiddenCursorShape);
}

// The result is the key's character, so a key that has none ends the box with 0; a caller cannot
// read 0 as "no key pressed".
TEST_F(ScreenTest, MessageBoxEndsOnAKeyWithoutACharacter) {
    keys({kDownKey});
    EXPECT_EQ(showMessage("Path not found."), 0);
}

TEST_F(ScreenTest, MessageBoxKeepsWhatIsBelowItsFrame) {
    // Row 4 is the first row under the frame and must survive. Cell 81 is row 1, column 1, inside
    // the frame and left of the message, so the box has to blank its inside as well as write the
    // text.
    writeCells("below", 5, kNormalAttribute, cellAt(4, 0));
    writeCells("menu bar", 8, kNormalAttribute, 81);
    type(" ");
    showMessage("Access denied.");
    EXPECT_EQ(
        screen(),
        screenOf({
            "╔══════════════════════════════════════════════════════════════════════════════╗",
            "║                               Access denied.                                 ║",
            "║Press any key to continue...                                                  ║",
            "╚══════════════════════════════════════════════════════════════════════════════╝",
            "below",
        }));
}

// ---- Prompt, text form ----

const char* const kLabelPrompt = "Enter optical disk label name.";

TEST_F(ScreenTest, PromptDrawsItsFieldAndShowsEachKeyAsTyped) {
    type("ab");
    keys({kBackspaceKey});
    type("z");
    // Look at the display while the editor waits for the next key.
    std::string whileTyping;
    // The source is asked once the queued keys are used up. At the first waiting request it checks
    // the half-typed line, pushes Enter and returns true to say a key has come. The test for an
    // empty picture keeps this to one time, and a request that does not wait gets no key.
    machine_->keyboard().setSource([&](bool wait) {
        if (wait && whileTyping.empty()) {
            whileTyping = shown();
            // Row 2, column 4: the field's text starts at column 2, after the frame and the
            // bracket, and "az" fills columns 2 and 3.
            EXPECT_EQ(getCursor().position, 0x0204);
            EXPECT_EQ(getCursor().shape, kColourCursorShape);
            machine_->keyboard().push(kEnterKey);
            return true;
        }
        return false;
    });
    // Room for 11 characters and the terminator.
    char answer[12] = "unchanged";
    EXPECT_EQ(promptLine(answer, kLabelPrompt, 11), 1);
    // The answer is stored in upper case although the field shows the letters as typed. The keys
    // a, b, Backspace, z leave "az", stored as "AZ".
    EXPECT_STREQ(answer, "AZ");
    EXPECT_EQ(
        whileTyping,
        screenOf({
            "╔══════════════════════════════════════════════════════════════════════════════╗",
            "║                        Enter optical disk label name.                        ║",
            "║[az         ]                                                                 ║",
            "╚══════════════════════════════════════════════════════════════════════════════╝",
        }));
    EXPECT_EQ(getCursor().shape, kHiddenCursorShape);
}

// A result of 1 means an answer was stored, 0 that the destination was left alone.
struct PromptCase {
    const char* name;
    // An \x escape in C++ swallows all the hex digits that follow it, so a letter from a to f
    // straight after \x1b needs a separate string literal.
    std::string typed;  // characters; \x1b is Esc, \r Enter, \b Backspace
    int maxLength;
    int result;
    const char* destination;
};

class PromptLineTest : public ScreenTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(PromptLineTest, StoresTheAnswerOrLeavesTheDestination) {
    const PromptCase& c = GetParam();
    type(c.typed);
    // Larger than the longest field in the table, 75 characters and a terminator; the preset text
    // shows whether anything was stored.
    char destination[80] = "unchanged";
    EXPECT_EQ(promptLine(destination, kLabelPrompt, c.maxLength), c.result);
    EXPECT_STREQ(destination, c.destination);
    EXPECT_EQ(getCursor().shape, kHiddenCursorShape);
}

// Enter on an empty line stores nothing and gives 0, but a line of blanks is an answer: it gives 1
// and stores an empty string once the leading blanks are skipped. With a limit of 2, "e:x" loses
// its x and becomes "E:".
INSTANTIATE_TEST_SUITE_P(Answers, PromptLineTest,
                         testing::Values(PromptCase{"enterOnEmptyLine", "\r", 11, 0, "unchanged"},
                                         PromptCase{"esc", "ab\x1b", 11, 0, "unchanged"},
                                         PromptCase{"blanksOnly", "   \r", 11, 1, ""},
                                         PromptCase{"leadingBlanksSkipped", "  a:\r", 11, 1, "A:"},
                                         PromptCase{"thirdCharacterIgnored", "e:x\r", 2, 1, "E:"},
                                         PromptCase{"upperCased", "c:\\dir\\f.txt\r", 75, 1,
                                                    "C:\\DIR\\F.TXT"},
                                         PromptCase{"backspaceOnEmptyLine", "\b\bq\r", 11, 1, "Q"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The line editor ----

struct EditCase {
    const char* name;
    std::vector<uint16_t> keys;
    int maxLength;
    // The number of characters in the line, or -1 after Esc.
    int result;
    const char* buffer;  // after a finished line
    // Keeps the letters as typed, and keeps them after Esc too.
    const char* field;   // row 2 of the screen afterwards
};

class EditLineTest : public ScreenTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditLineTest, AppendsAndDeletesAtTheEndOnly) {
    const EditCase& c = GetParam();
    for (uint16_t k : c.keys) machine_->keyboard().push(k);
    char buffer[80];
    // With no zero byte in the buffer beforehand, the terminator found by the comparison must have
    // come from editLine.
    std::memset(buffer, '#', sizeof buffer);
    // Row 2, column 2. The editor draws no brackets of its own, so the expected row is two blanks
    // and then the typed text.
    int result = editLine(buffer, c.maxLength, 0x0202, kNormalAttribute);
    EXPECT_EQ(result, c.result);
    if (result >= 0) {
        EXPECT_STREQ(buffer, c.buffer);
    }
    EXPECT_EQ(screen(), screenOf({"", "", c.field}));
    EXPECT_EQ(getCursor().shape, kHiddenCursorShape);
}

// A key word holds the scan code in its high byte and the character in its low byte; 1E61h is the
// A key giving 'a'.
constexpr uint16_t kA = 0x1E61, kB = 0x3062, kC = 0x2E63, kSpace = 0x3920;
// Ctrl-H carries the character 08h and Ctrl-M 0Dh, as Backspace and Enter do, but with the scan
// codes of H and M. The table expects them to be ignored, so comparing the character byte alone
// would not do.
constexpr uint16_t kCtrlH = 0x2308, kCtrlM = 0x320D, kAccent = 0x0082, kF1 = 0x3B00;

// The keys a, b, Backspace, c leave "AC". In a field of 2 the third letter is dropped and the
// result stays 2. Character 82h is stored unchanged while the 'a' after it becomes 'A'.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    testing::Values(
        EditCase{"enterAlone", {kEnterKey}, 5, 0, "", ""},
        EditCase{"typedAndUpperCased", {kA, kB, kEnterKey}, 5, 2, "AB", "  ab"},
        EditCase{
            "backspaceDeletesTheLast", {kA, kB, kBackspaceKey, kC, kEnterKey}, 5, 2, "AC", "  ac"},
        EditCase{"leftDeletesLikeBackspace", {kA, kB, kLeftKey, kEnterKey}, 5, 1, "A", "  a"},
        EditCase{"rightAndUpAreIgnored", {kA, kRightKey, kUpKey, kEnterKey}, 5, 1, "A", "  a"},
        EditCase{"fullFieldRefuses", {kA, kB, kC, kEnterKey}, 2, 2, "AB", "  ab"},
        EditCase{"escAfterTyping", {kA, kEscKey}, 5, -1, "", "  a"},
        EditCase{"ctrlHIsNotBackspace", {kA, kCtrlH, kEnterKey}, 5, 1, "A", "  a"},
        EditCase{"ctrlMIsNotEnter", {kA, kCtrlM, kEnterKey}, 5, 1, "A", "  a"},
        EditCase{"functionKeyIgnored", {kF1, kA, kEnterKey}, 5, 1, "A", "  a"},
        EditCase{
            "charactersAbove80hKept", {kAccent, kSpace, kA, kEnterKey}, 5, 3, "\x82 A", "  é a"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Prompt, Yes/No form ----

TEST_F(ScreenTest, YesNoPromptWaitsForTheYesOrNoLetter) {
    // Esc and Enter do not end this form, unlike the text form; they are read and passed over like
    // the x until a y or n comes.
    type("x\x1b");
    keys({kEnterKey});
    type("y");
    // Neither byte is zero, so the comparison below also shows that a terminator was written after
    // the letter.
    char answer[2] = {'?', '?'};
    // A maximum length of 1 goes with the Yes/No form; the text prompts here allow 2 characters or
    // more.
    EXPECT_EQ(promptLine(answer, "Eradicate latest version. Are you sure [Y/N]?", 1), 1);
    EXPECT_EQ(std::string(answer), "Y");
    EXPECT_EQ(
        screen(),
        screenOf({
            "╔══════════════════════════════════════════════════════════════════════════════╗",
            "║                 Eradicate latest version. Are you sure [Y/N]?                ║",
            "║[ ]                                                                           ║",
            "╚══════════════════════════════════════════════════════════════════════════════╝",
        }));
    uint16_t left;
    EXPECT_FALSE(machine_->keyboard().peek(left));              // every key was read
    EXPECT_EQ(machine_->capturedOut, std::string("x\x1b\ry"));  // DOS echoed each of them
    EXPECT_EQ(getCursor().shape, kHiddenCursorShape);
}

TEST_F(ScreenTest, YesNoPromptTakesNInLowerCase) {
    type("n");
    char answer[2];
    // The result is 1 for N just as for Y, so a caller must look at the letter to learn the
    // answer.
    EXPECT_EQ(promptLine(answer, "Eradicate all versions. Are you sure [Y/N]?", 1), 1);
    EXPECT_STREQ(answer, "N");
}

// ---- Pop-up option lists ----

TEST_F(ScreenTest, PopUpAtCell246HangsBelowTheMenuFrame) {
    // The menu frame takes rows 0 to 3. Cell 246 is 3 * 80 + 6, so the list's top left corner
    // lands on the frame's bottom line at column 6, and the first option on row 4.
    drawBox(0, 0, 3, 79, kNormalAttribute);
    keys({kEnterKey});
    EXPECT_EQ(chooseOption(246, "YYY"), 0);
    EXPECT_EQ(
        screen(),
        screenOf({
            "╔══════════════════════════════════════════════════════════════════════════════╗",
            "║                                                                              ║",
            "║ Put a volume label on the optical disk.                                      ║",
            "╚═════╔════════════╗═══════════════════════════════════════════════════════════╝",
            "      ║Volume label║",
            "      ║No label    ║",
            "      ║Quit        ║",
            "      ╚════════════╝",
        }));
    // The bar is as wide as the longest name: the 12 characters of "Volume label", from column 7
    // to column 18.
    EXPECT_EQ(attributes(), screenOf({"", "", "", "", ".......############"}));
}

struct PopUpCase {
    const char* name;
    // One Y or N for each option by position.
    const char* mask;
    std::vector<uint16_t> keys;
    // The index among the options offered, not the position in the mask; -1 when the user leaves,
    // -2 when nothing is offered.
    int result;
    int highlightedRow;  // screen row of the highlighted bar afterwards, -1 for none checked
};

class ChooseOptionTest : public ScreenTest, public testing::WithParamInterface<PopUpCase> {};

TEST_P(ChooseOptionTest, KeysChooseOrLeave) {
    const PopUpCase& c = GetParam();
    for (uint16_t k : c.keys) machine_->keyboard().push(k);
    EXPECT_EQ(chooseOption(246, c.mask), c.result);
    if (c.highlightedRow >= 0) {
        for (int row = 4; row <= 6; ++row) {
            // Column 7 is the first cell inside the list's frame, and the attribute is the cell's
            // high byte. Rows 4 to 6 hold the three options.
            uint8_t attribute = static_cast<uint8_t>(ScreenBuffer[cellAt(row, 7)] >> 8);
            EXPECT_EQ(attribute, row == c.highlightedRow ? 0x70 : 0x07) << "row " << row;
        }
    }
}

constexpr uint16_t kLowerA = 0x1E61, kUpperA = 0x1E41, kLowerX = 0x2D78, kLowerL = 0x266C,
                   kDigit1 = 0x0231;

// Down wraps from the last option to the first, but Up stops at the first. The letter search
// starts at the top, not at the bar: with the bar on All, L still takes Latest. Q leaves with -1
// before the search could find Quit and return 2. The cases that offer nothing queue no keys, as
// the call returns without needing one.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChooseOptionTest,
    testing::Values(
        PopUpCase{"enterTakesTheFirst", "YYY", {kEnterKey}, 0, 4},
        PopUpCase{"downThenEnter", "YYY", {kDownKey, kEnterKey}, 1, 5},
        PopUpCase{"upOnTheFirstStays", "YYY", {kUpKey, kEnterKey}, 0, 4},
        PopUpCase{"downOnTheLastWraps", "YYY", {kDownKey, kDownKey, kDownKey, kEnterKey}, 0, 4},
        PopUpCase{"upAfterDown", "YYY", {kDownKey, kDownKey, kUpKey, kEnterKey}, 1, 5},
        PopUpCase{"escLeaves", "YYY", {kDownKey, kEscKey}, -1, -1},
        PopUpCase{"upperQLeaves", "NNNNNNNNNYYY", {kUpperQKey}, -1, -1},
        PopUpCase{"lowerQLeavesBeforeAnySearch", "NNNNNNNNNYYY", {kLowerQKey}, -1, -1},
        PopUpCase{"letterChoosesAtOnce", "NNNNNNNNNYYY", {kLowerA}, 1, 5},
        PopUpCase{"upperCaseLetterToo", "NNNNNNNNNYYY", {kUpperA}, 1, 5},
        PopUpCase{"firstNameWithTheLetter", "NNNNNNNNNYYY", {kDownKey, kLowerL}, 0, -1},
        PopUpCase{"unknownLetterIgnored", "NNNNNNNNNYYY", {kLowerX, kDigit1, kEnterKey}, 0, 4},
        PopUpCase{"nothingOffered", "NNN", {}, -2, -1}, PopUpCase{"emptyMask", "", {}, -2, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, LetterChoiceHighlightsOnlyTheNames) {
    // Two Downs put the bar on Quit, row 6; the letter then chooses All on row 5 and ends the list
    // without Enter.
    keys({kDownKey, kDownKey, kLowerA});  // from Quit to All
    EXPECT_EQ(chooseOption(246, "NNNNNNNNNYYY"), 1);
    // Row 2 still describes Quit: choosing by letter does not redraw the description.
    EXPECT_EQ(screen(), screenOf({
                            "",
                            "",
                            "  Return to main menu.",
                            "      ╔══════╗",
                            "      ║Latest║",
                            "      ║All   ║",
                            "      ║Quit  ║",
                            "      ╚══════╝",
                        }));
    // The name of All in 70h; the rest of its bar as it was; Quit's name back to 07h
    // while the rest of its bar keeps the highlight.
    EXPECT_EQ(attributes(), screenOf({"", "", "", "", "", ".......###", "...........##"}));
    // The change of attributes made by the letter has reached the display as well.
    EXPECT_EQ(shown(), screen());
}

// The mask is judged before any drawing, so a caller given -2 has no screen to restore.
TEST_F(ScreenTest, NothingIsDrawnWhenTheMaskOffersNothing) {
    const std::string before = screen();
    EXPECT_EQ(chooseOption(246, "NNNNNN"), -2);
    EXPECT_EQ(screen(), before);
}

}  // namespace
