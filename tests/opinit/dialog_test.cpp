// The menu's OPINIT dialog with scripted keys: a label or none, then the drive, then
// the operation; the menu's screen comes back on every way out.
#include "messages/message_numbers.h"
#include "opinit/opinit_machine.h"
#include "support/menu_dialog.h"

namespace opinit_test {
namespace {

std::vector<uint16_t> keys(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct DialogCase {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<int> prompts;          // the prompts asked, in order
    int message;                       // the message box at the end; -1: none
    std::optional<std::string> label;  // the label sent; nullopt: nothing sent
};

class DialogTest : public OpinitMachine, public testing::WithParamInterface<DialogCase> {
  protected:
    void SetUp() override {
        start();
        menuScreen = testing_support::drawMenuScreen();
    }
    std::vector<uint16_t> menuScreen;
};

TEST_P(DialogTest, AsksForTheLabelAndTheDrive) {
    const DialogCase& c = GetParam();
    m.keysOnWait(c.keys);
    runOpinitDialog();

    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_EQ(vlist_test::VlistMachine::bufferCells(), menuScreen);
    EXPECT_EQ(vlist_test::VlistMachine::shownCells(), menuScreen);

    ASSERT_FALSE(m.screenAtWait.empty());
    testing_support::expectFirstPopUp(m.screenAtWait[0], kOpinitItem, kMsgVolumeLabelOption);

    std::vector<int> prompts;
    int message = -1;
    for (const auto& screen : m.screenAtWait) {
        const std::string row = rowText(screen, 1);
        for (auto [prompt, length] :
             {std::pair{kMsgEnterLabel, 11}, std::pair{kMsgEnterDrive, 2}}) {
            if (!shows(row, prompt)) continue;
            if (prompts.empty() || prompts.back() != prompt) prompts.push_back(prompt);
            EXPECT_EQ(screen[kRowTwoCell] & 0xFF, '[');
            EXPECT_EQ(screen[162 + length] & 0xFF, ']');
        }
        for (int box : {kMsgInitializing, kMsgNotOpticalDrive, kMsgIllegalLabel})
            if (shows(row, box)) message = box;
    }
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(message, c.message);
    if (!c.label) {
        EXPECT_TRUE(spy->deviceControls.empty());
        return;
    }
    ASSERT_EQ(spy->deviceControls.size(), 1u);
    EXPECT_EQ(spy->deviceControls[0].drive, 5);
    const std::vector<uint8_t>& packet = spy->deviceControls[0].packet;
    ASSERT_EQ(packet.size(), 46u);
    std::vector<uint8_t> field(c.label->begin(), c.label->end());
    field.resize(20, 0);
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 26, packet.end()), field);
    EXPECT_EQ(recorded().label, *c.label);
}

const std::vector<int> kBoth = {kMsgEnterLabel, kMsgEnterDrive};

INSTANTIATE_TEST_SUITE_P(
    Answers, DialogTest,
    testing::Values(
        DialogCase{"labelAndDrive", keys({{key('v')}, answer("mylabel"), answer("e:"), {kNoEcho}}),
                   kBoth, kMsgInitializing, "MYLABEL"},
        DialogCase{"oneLetterDrive", keys({{key('V')}, answer("disk 2"), answer("e"), {kNoEcho}}),
                   kBoth, kMsgInitializing, "DISK 2"},
        // The field takes 11 characters and the drive field 2; more are not taken.
        DialogCase{"longAnswersCut",
                   keys({{key('v')}, answer("abcdefghijklmn"), answer("e:x"), {kNoEcho}}), kBoth,
                   kMsgInitializing, "ABCDEFGHIJK"},
        DialogCase{"noLabel",
                   keys({{key('n')}, answer("e:"), {kNoEcho}}),
                   {kMsgEnterDrive},
                   kMsgInitializing,
                   ""},
        DialogCase{"noLabelByArrow",
                   keys({{kDown, kEnter}, answer("e"), {kNoEcho}}),
                   {kMsgEnterDrive},
                   kMsgInitializing,
                   ""},
        // The driver check comes once both answers are in.
        DialogCase{"hostDrive", keys({{key('v')}, answer("x"), answer("c"), {kNoEcho}}), kBoth,
                   kMsgNotOpticalDrive, std::nullopt},
        DialogCase{"illegalLabel", keys({{key('v')}, answer("my.disk"), answer("e"), {kNoEcho}}),
                   kBoth, kMsgIllegalLabel, std::nullopt},
        // An empty label ends the dialog: it does not fall back to no label.
        DialogCase{"emptyLabel", keys({{key('v')}, {kEnter}}), {kMsgEnterLabel}, -1, std::nullopt},
        DialogCase{"escAtTheLabel",
                   keys({{key('v'), key('a'), kEsc}}),
                   {kMsgEnterLabel},
                   -1,
                   std::nullopt},
        DialogCase{"escAtTheDrive",
                   keys({{key('n'), key('e'), kEsc}}),
                   {kMsgEnterDrive},
                   -1,
                   std::nullopt},
        DialogCase{"emptyDrive", keys({{key('n'), kEnter}}), {kMsgEnterDrive}, -1, std::nullopt},
        DialogCase{"escAtThePopUp", {kEsc}, {}, -1, std::nullopt},
        DialogCase{"quitLetter", {key('q')}, {}, -1, std::nullopt},
        DialogCase{"quitChosen", {kDown, kDown, kEnter}, {}, -1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Two initialisations in one run of the menu: the second request carries only its own
// label.
TEST_F(OpinitMachine, TwoInitialisationsFromTheMenu) {
    start();
    // A character for the first box: an extended key's second byte would answer the next.
    const std::vector<uint16_t> archive = keys({{key('v')}, answer("archive01"), answer("e:")});
    const std::vector<uint16_t> relabel = keys({{key('v')}, answer("b"), answer("e:")});
    m.keysOnWait(keys({archive, {key('x')}, relabel, {kNoEcho}}));
    runOpinitDialog();
    resetRequestState();  // as the menu does before every key
    runOpinitDialog();

    EXPECT_EQ(m.keysLeft(), 0u);
    ASSERT_EQ(spy->deviceControls.size(), 2u);
    const std::vector<uint8_t>& second = spy->deviceControls[1].packet;
    ASSERT_EQ(second.size(), 46u);
    EXPECT_EQ(second[26], 'B');
    EXPECT_EQ(std::vector<uint8_t>(second.begin() + 27, second.end()), std::vector<uint8_t>(19, 0));
    EXPECT_EQ(recorded().label, "B");
}

}  // namespace
}  // namespace opinit_test
