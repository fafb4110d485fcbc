// langtool as translators and scripts use it: the built tool on the built program, its
// reports and exit codes, and the language files that are shipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "messages/catalogue.h"
#include "support/host_files.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandOutcome;
using testing_support::readHostFile;
using testing_support::writeHostFile;

const std::string& kTool = testing_support::kBuiltLangtool;
const std::string& kProgram = testing_support::kBuiltProgram;
const fs::path kShipped = UTIL_SOURCE_DIR "/lang";

enum Code { kOk = 0, kProblems = 1, kUsage = 2, kNoCatalogue = 3, kFileError = 4 };

// The lines of a language file without their CR LF.
std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < file.size();) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos) end = file.size();
        lines.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

class Langtool : public testing::Test {
  protected:
    CommandOutcome tool(std::vector<std::string> words) {
        words.insert(words.begin(), kTool);
        return testing_support::runCommandIn(dir.path(), words);
    }
    // The language file of the built program, as lines.
    std::vector<std::string> english() {
        CommandOutcome r = tool({"export", kProgram, "-"});
        EXPECT_EQ(r.code, kOk) << r.err;
        return linesOf(r.out);
    }
    testing_support::TempDir dir;
};

TEST_F(Langtool, ExportWritesTheProgramsTextsLineByLine) {
    CommandOutcome r = tool({"export", kProgram, "en.lng"});
    ASSERT_EQ(r.code, kOk) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string file = readHostFile(dir.path() / "en.lng");
    std::vector<std::string> lines = linesOf(file);
    ASSERT_EQ(lines.size(), 87u);
    EXPECT_EQ(joined(lines), file) << "every line ends in CR LF";
    EXPECT_EQ(lines[0], "NLS-SUPPORT-VOLKIT-MSGS");
    for (int k = 0; k < kMessageCount; ++k) EXPECT_EQ(lines[size_t(1 + k)], messageText(k)) << k;
    for (int k = 0; k < kOptionCount; ++k) EXPECT_EQ(lines[size_t(67 + k)], optionName(k)) << k;
    EXPECT_EQ(lines[86], "NLS-SUPPORT-QUIT-SKIP-CONTINUE-ABORT-YES-NO==>Q-S-C-A-Y-N");
    CommandOutcome check = tool({"check", "en.lng"});
    EXPECT_EQ(check.code, kOk);
    EXPECT_EQ(check.out, "en.lng: every line fits\n") << "no pop-up is wider than itself";
}

TEST_F(Langtool, CommandsThatCannotBeDone) {
    writeHostFile(dir.path() / "taken.lng", "someone's translation");
    writeHostFile(dir.path() / "other.exe", std::string(10000, 'x') + "NLS-SUPPORT-VOLKIT-MSGS");
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string err;
    } cases[] = {
        {.words = {}, .code = kUsage, .err = "usage: langtool"},
        {.words = {"export", kProgram}, .code = kUsage, .err = "usage: langtool"},
        {.words = {"translate", "x"}, .code = kUsage, .err = "usage: langtool"},
        {.words = {"export", kProgram, "taken.lng"},
         .code = kFileError,
         .err = "langtool: taken.lng: exists already; remove it or name another file\n"},
        {.words = {"export", "missing.exe", "new.lng"},
         .code = kFileError,
         .err = "langtool: missing.exe: no such file\n"},
        {.words = {"export", "other.exe", "new.lng"},
         .code = kNoCatalogue,
         .err = "langtool: other.exe: the file ends inside the block of the marker "
                "NLS-SUPPORT-VOLKIT-MSGS\n"},
        {.words = {"export", "taken.lng", "new.lng"},
         .code = kNoCatalogue,
         .err = "langtool: taken.lng: no catalogue: the marker NLS-SUPPORT-VOLKIT-MSGS is not in "
                "the file\n"},
        {.words = {"check", "missing.lng"},
         .code = kFileError,
         .err = "langtool: missing.lng: no such file\n"},
    };
    for (const Case& c : cases) {
        CommandOutcome r = tool(c.words);
        SCOPED_TRACE(c.words.empty() ? "(no words)" : c.words[0] + " " + c.words.back());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err.find(c.err), 0u) << r.err;
    }
    EXPECT_EQ(readHostFile(dir.path() / "taken.lng"), "someone's translation");
    EXPECT_FALSE(fs::exists(dir.path() / "new.lng"));
}

// Each change to the English file and the report it gives, with the file's line number.
TEST_F(Langtool, CheckReportsWhatTheSwitchWouldCutOrRefuse) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        void (*change)(Lines&);
        std::vector<std::string> reports;
        bool cutFinalLineEnd = false;
        std::vector<std::string> absent = {};  // reports that must not be given
    } cases[] = {
        {.name = "a message of 74 characters",
         .change = [](Lines& l) { l[5] = std::string(74, 'm'); },
         .reports = {"f.lng:6: message 4 has 74 characters; only the first 73 are kept"}},
        {.name = "an option name of 25 characters",
         .change = [](Lines& l) { l[70] = std::string(25, 'o'); },
         .reports = {"f.lng:71: option name 3 has 25 characters; only the first 24 are kept"}},
        {.name = "a line ending in LF alone",
         .change = [](Lines& l) { l[9] += "\n" + l[10], l.erase(l.begin() + 10); },
         .reports = {"f.lng:10: message 8 ends in LF without CR: its last character is lost"}},
        {.name = "a zero byte inside a message",
         .change = [](Lines& l) { l[31] = std::string("Display all t\0names", 19); },
         .reports = {"f.lng:32: message 30 holds a zero byte after 13 characters: the text "
                     "ends there and its last two characters are lost"}},
        {.name = "a physical line over 99 characters",
         .change = [](Lines& l) { l[3] = std::string(98, 'w'), l.pop_back(); },
         .reports = {"f.lng:4: 100 characters with the line end, more than 99: it is read as 2 "
                     "lines, and every later line moves down; the program refuses the file"}},
        {.name = "the file ends early, its last line without a line end",
         .change = [](Lines& l) { l.resize(40), l.back() += "<end>"; },
         .reports = {"f.lng:40: message 38 has no line end: its last two characters are lost",
                     "f.lng: 40 lines as the program reads them; it needs 87 and refuses a "
                     "shorter file"},
         .cutFinalLineEnd = true},
        {.name = "a short response line",
         .change = [](Lines& l) { l[86].resize(55); },
         .reports = {"f.lng:87: the answer line has 57 characters; the letters are its "
                     "characters 47 to 58, and the program refuses a shorter line"}},
        {.name = "line 1 without the marker",
         .change = [](Lines& l) { l[0] = "NLS-SUPPORT-VOLKIT"; },
         .reports = {"f.lng:1: does not begin with NLS-SUPPORT-VOLKIT-MSGS: the program refuses "
                     "the file"}},
        {.name = "a message holding a marker",
         .change = [](Lines& l) { l[30] = "NLS-SUPPORT-MENU-ITEMS"; },
         .reports = {"f.lng:31: message 29 holds a marker text: the program refuses the file"}},
        {.name = "small answer letters",
         .change = [](Lines& l) { l[86] = l[86].substr(0, 46) + "Q-S-C-A-j-n"; },
         .reports = {"f.lng:87: the Yes letter j is a small letter: keys are compared as "
                     "capitals, so it can never be typed; the program refuses the file",
                     "f.lng:87: the No letter n is a small letter: keys are compared as "
                     "capitals, so it can never be typed; the program refuses the file"}},
        {.name = "a blank for an answer letter",
         .change = [](Lines& l) { l[86] = l[86].substr(0, 46) + "Q-S-C-A- -N"; },
         .reports = {"f.lng:87: the Yes letter (byte 20h) is a blank or a control character: "
                     "it cannot be typed; the program refuses the file"}},
        {.name = "a UTF-8 letter",
         .change = [](Lines& l) { l[11] = "Verzeichnis f\xC3\xBCr"; },
         .reports = {"f.lng:12: byte 14 begins the UTF-8 character \xC3\xBC, not code page 437 "
                     "text: convert the file with iconv -f UTF-8 -t CP437"}},
        {.name = "a control character",
         .change = [](Lines& l) { l[12] = "Press \x1B to leave"; },
         .reports = {"f.lng:13: byte 7 is the control character 1Bh, not code page 437 text"}},
        {.name = "DEL",
         .change = [](Lines& l) { l[12] = "Press \x7F to leave"; },
         .reports = {"f.lng:13: byte 7 is the control character 7Fh, not code page 437 text"}},
        {.name = "bytes that are not text on two lines",
         .change = [](Lines& l) { l[12] = "Press \x1B or \xC3\xBC", l[13] = "\xC3\xBC\x07 rings"; },
         .reports = {"f.lng:13: byte 7 is the control character 1Bh, not code page 437 text",
                     "f.lng:14: byte 1 begins the UTF-8 character \xC3\xBC, not code page 437 "
                     "text: convert the file with iconv -f UTF-8 -t CP437"},
         .absent = {"f.lng:13: byte 12", "f.lng:14: byte 3"}},
        {.name = "one letter for both answers",
         .change = [](Lines& l) { l[86] = l[86].substr(0, 46) + "Q-S-C-A-N-N"; },
         .reports = {"f.lng:87: the Yes and the No letter are both N: no answer is Yes; the "
                     "program refuses the file"}},
    };
    const Lines english = this->english();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = english;
        c.change(lines);
        std::string file = joined(lines);
        if (c.cutFinalLineEnd) file.resize(file.size() - 2);
        writeHostFile(dir.path() / "f.lng", file);
        CommandOutcome r = tool({"check", "f.lng"});
        EXPECT_EQ(r.code, kProblems);
        for (const std::string& report : c.reports) {
            EXPECT_NE(r.out.find(report + "\n"), std::string::npos) << r.out;
        }
        for (const std::string& report : c.absent) {
            EXPECT_EQ(r.out.find(report), std::string::npos) << r.out;
        }
    }
}

// Code page 437 text that only looks like a fault passes: a tab, and a byte C0h or C1h
// before one of 80h to BFh, which is no UTF-8 (its sequences begin at C2h).
TEST_F(Langtool, CheckPassesCodePage437TextThatOnlyLooksLikeAFault) {
    const struct Case {
        const char* name;
        std::string message;
    } cases[] = {
        {.name = "a tab", .message = "Name\tSize"},
        {.name = "C0h 80h", .message = "\xC0\x80 corner and C cedilla"},
        {.name = "C1h BFh", .message = "\xC1\xBF two box pieces"},
    };
    std::vector<std::string> lines = english();
    ASSERT_EQ(lines.size(), 87u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines[12] = c.message;
        writeHostFile(dir.path() / "f.lng", joined(lines));
        CommandOutcome r = tool({"check", "f.lng"});
        EXPECT_EQ(r.code, kOk);
        EXPECT_EQ(r.out, "f.lng: every line fits\n");
    }
}

// A pop-up made wider than the original is a warning: the switch takes it, and the
// check still passes.
TEST_F(Langtool, CheckWarnsOfAPopupWiderThanTheOriginal) {
    std::vector<std::string> lines = english();
    ASSERT_EQ(lines.size(), 87u);
    lines[68] = "Vorhandenes Datum";  // option 1
    writeHostFile(dir.path() / "f.lng", joined(lines));
    CommandOutcome r = tool({"check", "f.lng"});
    EXPECT_EQ(r.code, kOk) << r.out;
    const size_t original = std::max(
        {std::strlen(optionName(0)), std::strlen(optionName(1)), std::strlen(optionName(2))});
    EXPECT_NE(r.out.find("f.lng:68: warning: the pop-up of option names 0 to 2 is 17 characters "
                         "wide, wider than the original " +
                         std::to_string(original) + "\n"),
              std::string::npos)
        << r.out;
}

// The shipped files: checked clean, every pop-up no wider than the original and its
// options still chosen by distinct first letters, the answer letters usable, and a copy
// of the program translated with a file holds exactly that file's texts.
TEST_F(Langtool, ShippedLanguageFilesFitAndTranslate) {
    const std::vector<std::string> english = this->english();
    for (const char* name : {"german.lng", "french.lng", "swedish.lng"}) {
        SCOPED_TRACE(name);
        const std::string file = readHostFile(kShipped / name);
        CommandOutcome check = tool({"check", (kShipped / name).string()});
        EXPECT_EQ(check.code, kOk) << check.out;
        const std::vector<std::string> lines = linesOf(file);
        ASSERT_EQ(lines.size(), 87u);

        for (int group = 0; group < kOptionCount / 3; ++group) {
            std::string initials;
            size_t width = 0, originalWidth = 0;
            for (int i = 0; i < 3; ++i) {
                const std::string& option = lines[size_t(67 + group * 3 + i)];
                initials += option[0];
                width = std::max(width, option.size());
                originalWidth = std::max(originalWidth, std::strlen(optionName(group * 3 + i)));
                EXPECT_TRUE(option[0] >= 'A' && option[0] <= 'Z') << option;
                // Q leaves a pop-up whatever its options are called.
                if (i < 2) {
                    EXPECT_NE(option[0], 'Q') << option;
                }
            }
            EXPECT_LE(width, originalWidth) << "group " << group;
            EXPECT_TRUE(initials[0] != initials[1] && initials[1] != initials[2] &&
                        initials[0] != initials[2])
                << initials;
        }
        const char yes = lines[86][54], no = lines[86][56];
        const std::string answers = std::string("[") + yes + "/" + no + "]";
        EXPECT_NE(lines[51].find(answers), std::string::npos) << lines[51];
        EXPECT_NE(lines[52].find(answers), std::string::npos) << lines[52];
        // The listing heading keeps its indent; the free lines are the export's.
        EXPECT_EQ(lines[33].substr(0, 4).find_first_not_of(' '), 3u);
        EXPECT_EQ(lines[65], english[65]);
        EXPECT_EQ(lines[85], english[85]);

        fs::copy_file(kProgram, dir.path() / "util7d40", fs::copy_options::overwrite_existing);
        fs::copy_file(kShipped / name, dir.path() / "lang.lng",
                      fs::copy_options::overwrite_existing);
        CommandOutcome translated =
            testing_support::runCommandIn(dir.path(), {"./util7d40", "/nls", "lang.lng"});
        EXPECT_EQ(translated.code, 0);
        EXPECT_EQ(translated.out, "translating...");
        CommandOutcome exported = tool({"export", "util7d40", "-"});
        EXPECT_TRUE(exported.out == file)
            << "the translated program does not hold the file's texts";
    }
}

}  // namespace
