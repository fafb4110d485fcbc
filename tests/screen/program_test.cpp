#include "control/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "screen_fixture.h"
#include "support/test_machine.h"

namespace {

// Arguments as the start-up code hands them over: writable strings.
class Arguments {
  public:
    Arguments(std::initializer_list<const char*> words) {
        for (const char* w : words) storage_.emplace_back(w, w + std::strlen(w) + 1);
        for (auto& s : storage_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    int count() const { return static_cast<int>(storage_.size()); }
    char** words() { return pointers_.data(); }
    std::string operator[](int i) const { return storage_[static_cast<size_t>(i)].data(); }

  private:
    std::vector<std::vector<char>> storage_;
    std::vector<char*> pointers_;
};

// The program's end: its exit code, or -1 when runProgram returned (exit code 0).
int run(Arguments& arguments) {
    try {
        runProgram(arguments.count(), arguments.words());
        return -1;
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
}

TEST(ProgramTest, TranslationSwitchEndsTheRunBeforeAnythingElse) {
    for (const char* sw : {"/nls", "/NLS", "/NlS"}) {
        pc::Machine& m = testing_support::bootTestMachine();
        Arguments arguments{"UTIL7D40.EXE", sw, "LANG.TXT"};
        EXPECT_EQ(run(arguments), 0) << sw;
        EXPECT_EQ(m.capturedOut, "") << sw;
        EXPECT_EQ(arguments[1], sw);  // not upper-cased: start-up never got that far
        EXPECT_EQ(arguments[2], "LANG.TXT");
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

TEST(ProgramTest, WithoutACommandTheRunEndsNormallyAndDrawsNothing) {
    for (auto words : {std::initializer_list<const char*>{"UTIL7D40.EXE"},
                       std::initializer_list<const char*>{"UTIL7D40.EXE", "unknown"},
                       std::initializer_list<const char*>{"UTIL7D40.EXE", "opinit"}}) {
        pc::Machine& m = testing_support::bootTestMachine();
        const std::string before = screen_testing::renderCells(screen_testing::shownCells().data());
        Arguments arguments(words);
        EXPECT_EQ(run(arguments), -1);
        EXPECT_EQ(m.capturedOut, "");
        EXPECT_EQ(screenTouched, 0);
        EXPECT_EQ(screen_testing::renderCells(screen_testing::shownCells().data()), before);
    }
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
              "The drive specification must include an optical drive.\n"
              "Press any key to continue...\n"
              "Input ended while a key was awaited.\n");
    EXPECT_EQ(m.capturedOut, "");
}

}  // namespace
