// The menu's ERADICATE dialog with scripted keys: which versions, which file, then the
// operation; the menu's screen comes back on every way out.
#include "eradicate/eradicate_machine.h"
#include "messages/message_numbers.h"
#include "support/menu_dialog.h"

namespace eradicate_test {
namespace {

// The choice keys, then `path` typed with Enter, then `after` (the question's answer or
// a message box's key).
std::vector<uint16_t> choose(std::vector<uint16_t> choice, const std::string& path,
                             std::vector<uint16_t> after) {
    // The order matters, as the keys are used up in sequence: pop-up first, then the file prompt,
    // then whatever follows the name. For l, a path and y this gives l, the typed path, Enter, y.
    std::vector<uint16_t> keys = std::move(choice);
    for (uint16_t k : typed(path)) keys.push_back(k);
    keys.push_back(kEnter);
    keys.insert(keys.end(), after.begin(), after.end());
    return keys;
}

// One run of the dialog: the whole key script, the messages it must lead to, and the state it must
// leave on the volume and in the request.
struct DialogCase {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<int> shown;      // the messages waited at after the pop-up and the prompt
    std::vector<uint16_t> left;  // A.DAT's versions afterwards
    const char* primaryPath;     // as the dialog leaves it; nullptr: not checked
    char versionMode;            // as the dialog leaves it; 0: not checked
};

class DialogTest : public EradicateMachine, public testing::WithParamInterface<DialogCase> {
  protected:
    // The menu is drawn after the machine has started, and its cells are kept as the picture that
    // the dialog has to restore.
    void SetUp() override {
        start();
        menuScreen = testing_support::drawMenuScreen();
    }
    std::vector<uint16_t> menuScreen;
};

TEST_P(DialogTest, AsksWhichVersionsAndWhichFile) {
    const DialogCase& c = GetParam();
    // All keys are queued before the dialog runs, because the call returns only when the dialog is
    // over.
    m.keysOnWait(c.keys);
    runEradicateDialog();

    // A key left over would mean that the dialog ended earlier than the case expects, for example
    // without asking its question.
    EXPECT_EQ(m.keysLeft(), 0u);
    // The buffer and the shown cells are compared separately, so restoring just one of them is not
    // enough.
    EXPECT_EQ(vlist_test::VlistMachine::bufferCells(), menuScreen);
    EXPECT_EQ(vlist_test::VlistMachine::shownCells(), menuScreen);

    // Guards the access to the first screen, which must be the pop-up even in the cases that leave
    // at once.
    ASSERT_FALSE(m.screenAtWait.empty());
    testing_support::expectFirstPopUp(m.screenAtWait[0], kEradicateItem, kMsgLatestOption);

    // After the choice: the file prompt with its 75-character field, then what followed.
    std::vector<int> shown;
    bool prompted = false;
    // Sorts the recorded screens by the text in row 1. The pop-up matches none of the messages and
    // so adds nothing to the list.
    for (const auto& screen : m.screenAtWait) {
        const std::string row = rowText(screen, 1);
        // Several waits can show the prompt, as the name is typed key by key. Each of them has its
        // brackets checked and is then kept out of the message list.
        if (shows(row, kMsgEnterEradicateName)) {
            prompted = true;
            // The low byte of a cell is the character and the high byte its colour, so the mask
            // compares the character alone.
            EXPECT_EQ(screen[kRowTwoCell] & 0xFF, '[');
            EXPECT_EQ(screen[cellAt(2, 77)] & 0xFF, ']');
            continue;
        }
        // A message still on the screen at the next wait counts once: only a change from the last
        // one recorded is added.
        for (int message :
             {kMsgEradicateLatestQuestion, kMsgEradicateAllQuestion, kMsgFileNotFound,
              kMsgEradicateNoWildcards, kMsgPathNotFound, kMsgCannotEradicateDirectory})
            if (shows(row, message) && (shown.empty() || shown.back() != message))
                shown.push_back(message);
    }
    EXPECT_EQ(shown, c.shown);
    // A message can only follow the prompt, so a case that expects one must have seen it. With no
    // message expected both ways are allowed: Esc at the pop-up never gets to the prompt, while an
    // empty answer does.
    EXPECT_TRUE(prompted || c.shown.empty());
    // Read back from the volume, so a wrong deletion shows even when the messages were right.
    EXPECT_EQ(versions({"DIR", "A.DAT"}), c.left);
    if (c.primaryPath) {
        EXPECT_STREQ(requestState().primaryPath, c.primaryPath);
        // The drive is kept apart from the path and must agree with its first two characters, E:
        // in these cases.
        EXPECT_EQ(std::string(requestState().drive, 2), std::string(c.primaryPath, 2));
    }
    if (c.versionMode) {
        EXPECT_EQ(requestState().versionMode, c.versionMode);
    }
}

// The versions of A.DAT before the dialog, newest first. Eradicating the latest leaves 2 and 1,
// eradicating all leaves an empty list, and a refusal or a no leaves these three.
const std::vector<uint16_t> kAll = {3, 2, 1};

// The pop-up's choices are reached by letter or by arrow: Enter alone takes the latest version,
// one Down all versions, two Downs quit. Paths typed in small letters must come back in capitals,
// and e:dir\a.dat must come back as the full E:\DIR\A.DAT. Answers are tried in both cases of the
// letter.
INSTANTIATE_TEST_SUITE_P(
    Answers, DialogTest,
    testing::Values(DialogCase{"latestByLetter",
                               choose({key('l')}, "e:\\dir\\a.dat", {key('y')}),
                               {kMsgEradicateLatestQuestion},
                               {2, 1},
                               "E:\\DIR\\A.DAT",
                               kLatestVersion},
                    DialogCase{"latestByEnter",
                               choose({kEnter}, "e:\\dir\\a.dat", {key('n')}),
                               {kMsgEradicateLatestQuestion},
                               kAll,
                               "E:\\DIR\\A.DAT",
                               kLatestVersion},
                    DialogCase{"allByLetter",
                               choose({key('a')}, "e:\\dir\\a.dat", {key('Y')}),
                               {kMsgEradicateAllQuestion},
                               {},
                               "E:\\DIR\\A.DAT",
                               kAllVersions},
                    DialogCase{"allByArrow",
                               choose({kDown, kEnter}, "E:\\DIR\\A.DAT", {key('N')}),
                               {kMsgEradicateAllQuestion},
                               kAll,
                               nullptr,
                               kAllVersions},
                    // A path relative to E:'s current directory, the root.
                    DialogCase{"driveRelative",
                               choose({key('a')}, "e:dir\\a.dat", {key('y')}),
                               {kMsgEradicateAllQuestion},
                               {},
                               "E:\\DIR\\A.DAT",
                               0},
                    DialogCase{"versionSpecifier",
                               choose({key('a')}, "e:\\dir\\a.dat[2]", {kNoEcho}),
                               {kMsgFileNotFound},
                               kAll,
                               nullptr,
                               0},
                    DialogCase{"wildCards",
                               choose({key('l')}, "e:\\dir\\*.dat", {kNoEcho}),
                               {kMsgEradicateNoWildcards},
                               kAll,
                               nullptr,
                               0},
                    DialogCase{"directory",
                               choose({key('l')}, "e:\\dir", {kNoEcho}),
                               {kMsgCannotEradicateDirectory},
                               kAll,
                               nullptr,
                               0},
                    DialogCase{"escAtThePopUp", {kEsc}, {}, kAll, nullptr, 0},
                    DialogCase{"quitLetter", {key('q')}, {}, kAll, nullptr, 0},
                    DialogCase{"quitChosen", {kDown, kDown, kEnter}, {}, kAll, nullptr, 0},
                    DialogCase{"escAtThePrompt", {key('a'), key('e'), kEsc}, {}, kAll, nullptr, 0},
                    DialogCase{"emptyAnswer", {key('a'), kEnter}, {}, kAll, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eradicate_test
