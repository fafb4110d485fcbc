// The DOS executable as a user of DOS runs it: started in headless DOSBox on a mounted
// folder, with the test-only KEYS.COM resident to answer its keys and keep each screen
// it waits on. Exit codes are read with IF ERRORLEVEL, as a batch file reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "messages/catalogue.h"
#include "messages/language_file.h"
#include "messages/message_numbers.h"
#include "pc/terminal/screen_picture.h"
#include "support/host_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readHostFile;
using testing_support::writeHostFile;

using dos_test::kDosDirectory;
constexpr int kScreenBytes = 4000;

// Sets video mode 1 (40 by 25 colour) and ends: B8 01 00, CD 10, B8 00 4C, CD 21.
const std::string kFortyColumns("\xB8\x01\x00\xCD\x10\xB8\x00\x4C\xCD\x21", 10);

// Records the exit code of the line before it in RC.TXT.
const char* const kRecordExitCode =
    "if errorlevel 255 goto e255\r\n"
    "if errorlevel 1 goto other\r\n"
    "echo 0>RC.TXT\r\n"
    "goto done\r\n"
    ":e255\r\n"
    "echo 255>RC.TXT\r\n"
    "goto done\r\n"
    ":other\r\n"
    "echo other>RC.TXT\r\n"
    ":done\r\n";

struct DosRun {
    std::string exitCode;              // as RC.TXT says: 0, 255 or other
    std::vector<std::string> screens;  // each 4000 bytes of video memory
    std::string output;                // OUT.TXT, when the commands write it
    std::string row(int screen, int row) const {
        std::string text;
        for (int column = 0; column < 80; ++column)
            text += screens.at(
                static_cast<size_t>(screen))[static_cast<size_t>((row * 80 + column) * 2)];
        return text;
    }
};

class DosExecutable : public testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = dos_test::skipReason(); !why.empty()) GTEST_SKIP() << why;
        work_ = dos_test::freshWork(testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::copy_file(kDosDirectory / "UTIL7D40.EXE", drive() / "UTIL7D40.EXE");
        fs::copy_file(kDosDirectory / "KEYS.COM", drive() / "KEYS.COM");
        fs::copy_file(kDosDirectory / "DRIVER.COM", drive() / "DRIVER.COM");
    }
    void TearDown() override {
        if (!work_.empty()) fs::remove_all(work_);
    }

    fs::path drive() const { return work_ / "c"; }

    // Runs the batch lines in DOSBox, each program with KEYS.COM answering `keys`; the
    // last line's exit code is recorded.
    DosRun run(const std::string& lines, const std::string& keys = "") {
        const auto outcome =
            dos_test::runBatch(work_, "KEYS " + keys + "\r\n" + lines + kRecordExitCode);
        EXPECT_EQ(outcome.code, 0) << "dosbox: " << outcome.err;
        DosRun result;
        result.exitCode = readHostFile(drive() / "RC.TXT");
        while (!result.exitCode.empty() &&
               std::isspace(static_cast<unsigned char>(result.exitCode.back())))
            result.exitCode.pop_back();
        const std::string screens = readHostFile(drive() / "SCREENS.BIN");
        for (size_t at = 0; at + kScreenBytes <= screens.size(); at += kScreenBytes)
            result.screens.push_back(screens.substr(at, kScreenBytes));
        result.output = readHostFile(drive() / "OUT.TXT");
        return result;
    }

    fs::path work_;
};

std::string picture(const std::string& screen) {
    return pc::terminal::screenPictureSvg(reinterpret_cast<const uint8_t*>(screen.data()), 25);
}

TEST_F(DosExecutable, WithoutArgumentsShowsTheMenuAsTheNativeProgramDrawsIt) {
    const DosRun r = run("UTIL7D40\r\n");
    EXPECT_EQ(r.exitCode, "0");
    ASSERT_FALSE(r.screens.empty());
    // The README's picture of the menu is the native program's video memory: every cell,
    // character and colours, is the same.
    EXPECT_EQ(picture(r.screens[0]),
              readHostFile(fs::path(UTIL_SOURCE_DIR) / "docs/pictures/menu.svg"));
}

TEST_F(DosExecutable, MenuKeysOpenAPopupAndEscLeaves) {
    // V opens VLIST's first question; Esc goes back to the menu, the popup gone and Vlist
    // highlighted; the menu's Esc ends the run.
    const DosRun r = run("UTIL7D40\r\n", "2F76 011B 011B");
    EXPECT_EQ(r.exitCode, "0");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_NE(r.row(1, 2).find(messageText(kMsgPauseOption)), std::string::npos) << r.row(1, 2);
    EXPECT_NE(r.screens[2].substr(0, 4 * 160), r.screens[0].substr(0, 4 * 160));
    EXPECT_EQ(r.screens[2].substr(4 * 160), r.screens[0].substr(4 * 160));
}

TEST_F(DosExecutable, VlistWithoutTheDriverShowsItsMessageBox) {
    const DosRun r = run("UTIL7D40 VLIST E:\\ >OUT.TXT\r\n");
    EXPECT_EQ(r.exitCode, "0");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(r.row(0, 0)[0]), 0xC9);  // the frame's corner
    EXPECT_NE(r.row(0, 1).find(messageText(kMsgDriverMissing)), std::string::npos) << r.row(0, 1);
    EXPECT_NE(r.row(0, 2).find(messageText(kMsgPressAnyKey)), std::string::npos) << r.row(0, 2);
    EXPECT_EQ(r.output, "");
}

// Through the driver's entry (a far call) the drive query answers: C: is not the
// driver's, E: is, and the listing goes on to ask DOS, which has no drive E:. Standard
// output is a DOS text stream: its lines end in CR LF.
TEST_F(DosExecutable, TheDriverAnswersTheDriveQuery) {
    const DosRun r = run("DRIVER\r\nUTIL7D40 VLIST C:\\\r\nUTIL7D40 VLIST E:\\ >OUT.TXT\r\n");
    EXPECT_EQ(r.exitCode, "0");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_NE(r.row(0, 1).find(messageText(kMsgNotOpticalDrive)), std::string::npos) << r.row(0, 1);
    EXPECT_NE(r.output.find(std::string(messageText(kMsgDirectoryOf)) + " E:\\\r\n\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("\n\n"), std::string::npos) << r.output;
}

// Ctrl-Break (INT 1Bh from the keyboard) reaches the menu's handler through its thunk;
// the menu goes on and ends normally.
TEST_F(DosExecutable, CtrlBreakInTheMenuIsNotedAndTheMenuGoesOn) {
    const DosRun r = run("UTIL7D40\r\n", "0000 2F76 011B 011B");
    EXPECT_EQ(r.exitCode, "0");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_NE(r.row(1, 2).find(messageText(kMsgPauseOption)), std::string::npos) << r.row(1, 2);
}

TEST_F(DosExecutable, FortyColumnModeEndsWithItsMessageAndExitCode255) {
    writeHostFile(drive() / "MODE40.COM", kFortyColumns);
    const DosRun r = run("MODE40\r\nUTIL7D40 VLIST E:\\ >OUT.TXT\r\n");
    EXPECT_EQ(r.exitCode, "255");
    EXPECT_NE(r.output.find(messageText(kMsgEightyColumnsOnly)), std::string::npos) << r.output;
    EXPECT_TRUE(r.screens.empty());
}

TEST_F(DosExecutable, NlsTranslatesTheExecutableItself) {
    const std::string language = readHostFile(fs::path(UTIL_SOURCE_DIR) / "lang/german.lng");
    writeHostFile(drive() / "GERMAN.LNG", language);
    const DosRun r = run("UTIL7D40 /nls GERMAN.LNG >OUT.TXT\r\nUTIL7D40 VLIST E:\\\r\n");
    EXPECT_EQ(r.exitCode, "0");
    EXPECT_EQ(r.output, "translating...");
    // The language file's line for message 12, in the box of the translated program.
    size_t start = 0;
    for (int line = 1; line < kFirstMessageLine + kMsgDriverMissing; ++line)
        start = language.find("\r\n", start) + 2;
    const std::string german = language.substr(start, language.find("\r\n", start) - start);
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_NE(r.row(0, 1).find(german), std::string::npos) << r.row(0, 1);
    EXPECT_NE(readHostFile(drive() / "UTIL7D40.EXE"), readHostFile(kDosDirectory / "UTIL7D40.EXE"));
}

}  // namespace
