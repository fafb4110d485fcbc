// The /nls switch as a user runs it: a copy of the built program translates itself with
// a shipped language file, then starts under tmux and shows the new texts in a message
// box and in the listing; a file exported from the original translates it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "e2e_terminal/tmux_session.h"
#include "screen/screen_fixture.h"
#include "support/host_files.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;
using testing_support::readHostFile;
using testing_support::runCommandIn;

const std::string& kProgram = testing_support::kBuiltProgram;
const std::string& kVoltool = testing_support::kBuiltVoltool;
const std::string& kLangtool = testing_support::kBuiltLangtool;

// A language file's line (from 1) as its code page 437 bytes.
std::string rawLine(const std::string& file, int number) {
    size_t start = 0;
    for (int n = 1; n < number; ++n) start = file.find("\r\n", start) + 2;
    return file.substr(start, file.find("\r\n", start) - start);
}

// The same line as the terminal shows it.
std::string shownLine(const std::string& file, int number) {
    std::string shown;
    for (unsigned char c : rawLine(file, number))
        screen_testing::appendUtf8(shown, common::cp437ToUnicode(c));
    return shown;
}

// The line of message k.
std::string message(const std::string& file, int k) {
    return shownLine(file, k + 2);
}

struct Language {
    const char* file;
    const char* country;
    const char* word;  // in the listing's heading, as UTF-8
};
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.file;
}

class TranslationEndToEnd : public testing::TestWithParam<Language> {
  protected:
    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        fs::copy_file(kProgram, dir.path() / "util7d40");
        fs::copy_file(fs::path(UTIL_SOURCE_DIR "/lang") / GetParam().file,
                      dir.path() / GetParam().file);
        testing_support::writeHostFile(dir.path() / "a.txt", "some text\n");
        ASSERT_EQ(runCommandIn(dir.path(), {kVoltool, "create", "e.img", "--label", "PAGES"}).code,
                  0);
        ASSERT_EQ(runCommandIn(dir.path(), {kVoltool, "put", "e.img", "a.txt", "\\A.TXT"}).code, 0);
        const std::string machine =
            "drive C = .\noptical E = e.img\ncountry = " + std::string(GetParam().country) + "\n";
        testing_support::writeHostFile(dir.path() / "listing.cfg", machine);
        testing_support::writeHostFile(dir.path() / "nodriver.cfg", machine + "driver = none\n");
    }
    std::string exported(const std::string& program) {
        return runCommandIn(dir.path(), {kLangtool, "export", program, "-"}).out;
    }
    testing_support::TempDir dir;
};

TEST_P(TranslationEndToEnd, TheTranslatedCopyShowsTheNewTextsAndTranslatesBack) {
    const std::string language = readHostFile(dir.path() / GetParam().file);
    // The listing goes to standard output in the locale's character set.
    const std::string script =
        "ulimit -c 0; ./util7d40 /nls " + std::string(GetParam().file) +
        "; echo \" exit $?\"; UTIL_MACHINE=nodriver.cfg LANG=C.UTF-8 ./util7d40 VLIST 'E:\\';"
        " UTIL_MACHINE=listing.cfg LC_ALL=C.UTF-8 ./util7d40 VLIST 'E:\\' >listing.txt;"
        " echo \"listed $?\"; cat listing.txt; echo; echo end; sleep 60";
    TmuxSession session(80, 25, script, dir.path());
    ASSERT_TRUE(session.started());

    ASSERT_TRUE(session.waitForScreen(message(language, 12))) << session.screen();
    EXPECT_TRUE(session.waitForScreen(message(language, 42))) << session.screen();
    EXPECT_EQ(session.screen().find("The file system driver"), std::string::npos);
    session.sendKeys("Enter");

    ASSERT_TRUE(session.waitForScreen("\nend\n")) << session.screen();
    const std::string shown = session.screen();
    // On a terminal the console ends the unfinished "translating..." line at the end.
    EXPECT_NE(shown.find("translating...\n exit 0\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("listed 0\n"), std::string::npos) << shown;
    for (const std::string& line :
         {message(language, 32) + " E " + message(language, 33) + " PAGES\n",
          message(language, 34) + " E:\\\n", " 1 " + message(language, 53) + "\n"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
    }

    // The running program was replaced whole: no copy of it is left behind.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".util7d40", 0), 0u) << entry.path();
    }
    // Back to the original texts with a file exported from the original.
    ASSERT_EQ(runCommandIn(dir.path(), {kLangtool, "export", kProgram, "english.lng"}).code, 0);
    testing_support::CommandOutcome back =
        runCommandIn(dir.path(), {"./util7d40", "/nls", "english.lng"});
    EXPECT_EQ(back.code, 0);
    EXPECT_EQ(back.out, "translating...");
    EXPECT_EQ(exported("util7d40"), exported(kProgram));
}

// A piped listing of a translated copy reads right under a UTF-8 locale; a machine that
// asks for code page 437 gets the program's own bytes.
TEST_P(TranslationEndToEnd, APipedListingIsInTheLocalesCharacterSet) {
    ASSERT_EQ(runCommandIn(dir.path(), {"./util7d40", "/nls", GetParam().file}).code, 0);
    const std::string language = readHostFile(dir.path() / GetParam().file);
    const std::vector<std::string> listing = {
        "env", "LC_ALL=C.UTF-8", "UTIL_MACHINE=listing.cfg", "./util7d40", "VLIST", "E:\\"};
    testing_support::CommandOutcome utf8 = runCommandIn(dir.path(), listing);
    EXPECT_EQ(utf8.code, 0) << utf8.err;
    EXPECT_NE(utf8.out.find(GetParam().word), std::string::npos) << utf8.out;
    EXPECT_NE(utf8.out.find(message(language, 34) + " E:\\\n"), std::string::npos) << utf8.out;

    std::vector<std::string> raw = listing;
    raw.insert(raw.begin() + 1, "UTIL_OUTPUT_CHARSET=cp437");
    testing_support::CommandOutcome bytes = runCommandIn(dir.path(), raw);
    EXPECT_EQ(bytes.code, 0) << bytes.err;
    EXPECT_NE(bytes.out.find(rawLine(language, 34 + 2) + " E:\\\n"), std::string::npos);
    EXPECT_EQ(bytes.out.find(GetParam().word), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, TranslationEndToEnd,
                         testing::Values(Language{"german.lng", "de", "Datenträger"},
                                         Language{"french.lng", "fr", "Répertoire"},
                                         Language{"swedish.lng", "se", "för"}),
                         [](const testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.country);
                         });

}  // namespace
