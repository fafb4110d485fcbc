#include "control/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/handlers.h"
#include "pc/keyboard.h"
#include "screen/break_handler.h"
#include "screen/cursor.h"
#include "screen/keys.h"
#include "screen/screen_fixture.h"
#include "screen/screen_touched.h"
#include "screen/transfer.h"
#include "support/program_arguments.h"
#include "support/test_machine.h"

namespace {

using Arguments = testing_support::ProgramArguments;

// The program's end: its exit code, or -1 when runProgram returned (exit code 0).
int run(Arguments& arguments) {
    try {
        runProgram(arguments.count(), arguments.words());
        return -1;
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
}

// Without exactly one language file the switch translates nothing (the translation
// itself: tests/messages).
TEST(ProgramTest, TranslationSwitchEndsTheRunBeforeAnythingElse) {
    for (const char* sw : {"/nls", "/NLS", "/NlS"}) {
        pc::Machine& m = testing_support::bootTestMachine();
        Arguments arguments{"UTIL7D40.EXE", sw, "lang.txt", "more"};
        EXPECT_EQ(run(arguments), 0) << sw;
        EXPECT_EQ(m.capturedOut, "") << sw;
        EXPECT_EQ(arguments[1], sw);  // not upper-cased: start-up never got that far
        EXPECT_EQ(arguments[2], "lang.txt");
    }
}

TEST(ProgramTest, FortyColumnModeEndsTheRunEvenBeforeTheTranslationSwitch) {
    pc::MachineConfig config;
    config.videoMode = 1;
    pc::Machine& m = testing_support::bootTestMachine(config);
    Arguments arguments{"UTIL7D40.EXE", "/nls"};
    EXPECT_EQ(run(arguments), 255);
    EXPECT_EQ(m.capturedOut, "The program only runs in 80 column mode.");
}

TEST(ProgramTest, NoMemoryForTheScreenBuffers) {
    for (uint32_t heap : {0u, 4000u}) {  // neither buffer; only the first
        pc::MachineConfig config;
        config.heapBytes = heap;
        pc::Machine& m = testing_support::bootTestMachine(config);
        Arguments arguments{"UTIL7D40.EXE", "vlist", "e:"};
        EXPECT_EQ(run(arguments), 255) << heap;
        EXPECT_EQ(m.capturedOut, "No memory for program\n") << heap;
    }
}

// The user's screen before the start: text in attribute 1Eh on rows 0 and 24, the
// cursor on row 10 over a cell of that attribute.
void paintUsersScreen() {
    auto cell = [](int index, uint16_t value) {
        pc::memory().write16(pc::linearOf({static_cast<uint16_t>(2 * index), 0xB800}), value);
    };
    for (int i = 0; i < 6; ++i) {
        cell(i, static_cast<uint16_t>(0x1E00 | "C:\\>ls"[i]));
        cell(cellAt(24, i), static_cast<uint16_t>(0x1E00 | "bottom"[i]));
    }
    cell(cellAt(10, 0), 0x1E20);
    pc::Cpu cpu;
    cpu.ax = 0x0200, cpu.dx = 0x0A00;
    pc::interrupt(0x10, cpu);
}

std::string rowOf(const std::vector<uint16_t>& cells, int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column)
        text += static_cast<char>(cells[row * kScreenColumns + column] & 0xFF);
    return text;
}

struct InteractiveCase {
    const char* name;
    std::vector<const char*> words;
    bool enhancedBios = true;
    const char* errors = "";  // after the menu: the word not understood
};

class InteractiveModeTest : public testing::TestWithParam<InteractiveCase> {};

TEST_P(InteractiveModeTest, StartsWithThePanelAndEndsOnABlankScreenInTheStartAttribute) {
    const InteractiveCase& c = GetParam();
    pc::MachineConfig config;
    config.enhancedBios = c.enhancedBios;
    pc::Machine& m = testing_support::bootTestMachine(config);
    paintUsersScreen();
    const pc::FarAddress breakVector = pc::getVector(0x1B);
    std::vector<std::vector<uint16_t>> waits;
    m.keyboard().setSource([&](bool wait) {
        if (!wait) return true;
        waits.push_back(screen_testing::shownCells());
        EXPECT_EQ(getCursor().shape, kHiddenCursorShape);
        if (waits.size() == 1) {
            m.keyboard().ctrlBreak();  // only noted; the menu goes on
        } else {
            m.keyboard().push(kEscKey);
        }
        return true;
    });
    breakRequested = 0;
    Arguments arguments(c.words);
    EXPECT_EQ(run(arguments), -1);  // exit code 0

    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[1], waits[0]);
    EXPECT_EQ(breakRequested, 1);
    EXPECT_EQ(rowOf(waits[0], 1).find("Opinit"), 8u);
    EXPECT_EQ(rowOf(waits[0], 17).find("Ziriror Irur Azivurove"), 25u);
    EXPECT_EQ(rowOf(waits[0], 0).find("C:\\>ls"), std::string::npos);  // cleared
    // The last row keeps the user's text when the display has only 24 rows.
    EXPECT_EQ(rowOf(waits[0], 24).rfind("bottom", 0) == 0, !c.enhancedBios);

    const std::vector<uint16_t> shown = screen_testing::shownCells();
    for (int i = 0; i < 24 * kScreenColumns; ++i) ASSERT_EQ(shown[i], 0x1E20) << "cell " << i;
    EXPECT_EQ(rowOf(shown, 24).rfind("bottom", 0) == 0, !c.enhancedBios);
    if (c.enhancedBios) {
        EXPECT_EQ(shown[24 * kScreenColumns], 0x1E20);
    }
    const CursorState cursor = getCursor();
    EXPECT_EQ(cursor.position, 0x0A00);
    EXPECT_EQ(cursor.shape, kColourCursorShape);
    const pc::FarAddress after = pc::getVector(0x1B);
    EXPECT_EQ(after.segment, breakVector.segment);
    EXPECT_EQ(after.offset, breakVector.offset);
    EXPECT_EQ(m.capturedOut, "");
    EXPECT_EQ(m.capturedErr, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, InteractiveModeTest,
    testing::Values(InteractiveCase{.name = "noArguments", .words = {"UTIL7D40.EXE"}},
                    InteractiveCase{.name = "unknownWord",
                                    .words = {"UTIL7D40.EXE", "unknown"},
                                    .errors = "util7d40: \"UNKNOWN\" is not understood.\n"},
                    InteractiveCase{.name = "opinitWithoutItsDrive",
                                    .words = {"UTIL7D40.EXE", "opinit"},
                                    .errors = "util7d40: a word is missing after \"OPINIT\".\n"},
                    InteractiveCase{.name = "displayOf24Rows",
                                    .words = {"UTIL7D40.EXE"},
                                    .enhancedBios = false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramTest, InputEndingWhileTheMenuWaitsEndsWith255) {
    pc::Machine& m = testing_support::bootTestMachine();
    int waits = 0;
    m.keyboard().setSource([&](bool wait) {
        if (wait) ++waits;
        return !wait;
    });
    Arguments arguments{"UTIL7D40.EXE"};
    EXPECT_EQ(run(arguments), 255);
    EXPECT_EQ(waits, 1);
    // The framed texts on the screen (here the menu bar's) come first, then the note.
    const std::string note = "Input ended while a key was awaited.\n";
    ASSERT_GE(m.capturedErr.size(), note.size());
    EXPECT_EQ(m.capturedErr.substr(m.capturedErr.size() - note.size()), note) << m.capturedErr;
    EXPECT_NE(m.capturedErr.find("Opinit"), std::string::npos) << m.capturedErr;
}

TEST(ProgramTest, CommandThatDrewGivesTheUsersScreenAndCursorBack) {
    pc::Machine& m = testing_support::bootTestMachine();
    // The user's screen: some text, the cursor on row 10.
    for (int i = 0; i < 6; ++i) {
        pc::memory().write16(pc::linearOf({static_cast<uint16_t>(2 * (9 * 80 + i)), 0xB800}),
                             static_cast<uint16_t>(0x0700 | "C:\\>ls"[i]));
    }
    pc::Cpu cpu;
    cpu.ax = 0x0200, cpu.dx = 0x0A00;
    pc::interrupt(0x10, cpu);
    const std::vector<uint16_t> usersScreen = screen_testing::shownCells();

    std::vector<std::string> seen;
    m.keyboard().setSource([&](bool wait) {
        if (!wait) return true;
        seen.push_back(screen_testing::renderCells(screen_testing::shownCells().data()));
        m.keyboard().push(0x2D78);  // x
        return true;
    });
    // The drive named is not an optical drive: the command shows a message box.
    Arguments arguments{"UTIL7D40.EXE", "vlist", "e:"};
    EXPECT_EQ(run(arguments), -1);
    EXPECT_EQ(arguments[1], "VLIST");
    EXPECT_EQ(arguments[2], "E:");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("Press any key to continue..."), std::string::npos) << seen[0];
    EXPECT_EQ(screenTouched, 1);
    EXPECT_EQ(screen_testing::shownCells(), usersScreen);
    CursorState cursor = getCursor();
    EXPECT_EQ(cursor.position, 0x0A00);
    EXPECT_EQ(cursor.shape, kColourCursorShape);
}

TEST(ProgramTest, InputEndedAtAMessageBoxLeavesItsTextOnStandardError) {
    // Run from cron or with </dev/null: no key will come, and the box may never have
    // been shown. What it said still reaches the user, before the note of the end.
    pc::Machine& m = testing_support::bootTestMachine();
    m.keyboard().setSource([](bool) { return false; });
    Arguments arguments{"UTIL7D40.EXE", "vlist", "e:"};
    EXPECT_EQ(run(arguments), pc::kInputEndedExit);
    EXPECT_EQ(m.capturedErr,
              "The drive spec"  // one text, written in two pieces
              "ification must include an optical drive.\n"
              "Press any key to continue...\n"
              "Input ended while a key was awaited.\n");
    EXPECT_EQ(m.capturedOut, "");
}

// A line that is not a command, without a terminal on standard input (a script): a
// usage line naming the word, exit code 2, and no key is read, so the script's input
// never drives the menu. At a terminal the menu opens, and once it is left the word is
// named.
TEST(ProgramTest, UnclearCommandLineWithoutATerminalEndsWithItsUsage) {
    pc::MachineConfig config;
    config.inputRedirected = true;
    pc::Machine& m = testing_support::bootTestMachine(config);
    int waits = 0;
    m.keyboard().setSource([&](bool wait) {
        if (wait) ++waits;
        m.keyboard().push(0x1C0D);  // Enter, as `echo y |` would bring
        return true;
    });
    Arguments arguments{"UTIL7D40.EXE", "eradicate", "e:\\a.dat[2]"};
    EXPECT_EQ(run(arguments), 2);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(m.capturedErr.find("util7d40: \"E:\\A.DAT[2]\" is not understood.\nUsage: util7d40 "),
              0u)
        << m.capturedErr;
    EXPECT_EQ(m.capturedOut, "");
}

TEST(ProgramTest, UnclearCommandLineAtATerminalNamesTheWordAfterTheMenu) {
    pc::Machine& m = testing_support::bootTestMachine();
    std::vector<std::string> errorsAtWait;
    m.keyboard().setSource([&](bool wait) {
        if (!wait) return true;
        errorsAtWait.push_back(m.capturedErr);
        m.keyboard().push(0x011B);  // Esc leaves the menu
        return true;
    });
    Arguments arguments{"UTIL7D40.EXE", "opinit", "e:", "/v"};
    EXPECT_EQ(run(arguments), -1);
    ASSERT_EQ(errorsAtWait, std::vector<std::string>{""}) << "the menu asked first";
    EXPECT_EQ(m.capturedErr, "util7d40: a word is missing after \"/V\".\n");
}

}  // namespace
