// The /nls switch: the blocks found in the program file wherever they lie, the language
// file's lines made into slots, and a translated program translated again.
#include <gtest/gtest.h>

#include "messages/language_file.h"
#include "messages/marker_search.h"
#include "translation_fixture.h"

namespace {

using namespace translation_testing;

TEST(SearchMemory, FirstWholeOccurrenceCountedFromOne) {
    struct Case {
        const char* name;
        std::string pattern, data;
        int expected;
    } cases[] = {
        {.name = "at the start", .pattern = "NLS", .data = "NLS-x", .expected = 1},
        {.name = "at the very end", .pattern = "NLS", .data = "xxNLS", .expected = 3},
        {.name = "cut off by the end", .pattern = "NLS", .data = "xxxNL", .expected = 0},
        {.name = "absent", .pattern = "NLS", .data = "xNxLxS", .expected = 0},
        {.name = "after a false start", .pattern = "NLS", .data = "NNLNLS", .expected = 4},
        {.name = "the first of two", .pattern = "ab", .data = "xabab", .expected = 2},
        {.name = "longer than the data", .pattern = "NLS-", .data = "NLS", .expected = 0},
        {.name = "the whole data", .pattern = "NLS", .data = "NLS", .expected = 1},
        {.name = "a first byte above 7Fh", .pattern = "\xC4N", .data = "N\xC4\xC4N", .expected = 3},
        {.name = "zero bytes compared",
         .pattern = std::string("a\0b", 3),
         .data = std::string("a\0ca\0b", 6),
         .expected = 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchMemory(c.pattern.data(), static_cast<int>(c.pattern.size()), c.data.data(),
                               static_cast<int>(c.data.size())),
                  c.expected)
            << c.name;
    }
}

// The blocks are found in the first bytes of the file, across the end of a 2048-byte
// block and far behind it; only the slots and the letters change.
TEST_F(TranslationTest, BlocksAreFoundWhereverTheyLie) {
    constexpr size_t kSecondBlock = kSearchBlockSize - kResponseMarkerReach;
    struct Case {
        const char* name;
        size_t size, messageAt, responseAt;
    } cases[] = {
        {.name = "message block first in the file",
         .size = 9000,
         .messageAt = 0,
         .responseAt = 7000},
        {.name = "response block first in the file",
         .size = 9000,
         .messageAt = 100,
         .responseAt = 0},
        {.name = "message marker across the first block end",
         .size = 9000,
         .messageAt = kSearchBlockSize - 10,
         .responseAt = 20},
        {.name = "response marker across the second block end",
         .size = 12000,
         .messageAt = 6000,
         .responseAt = kSecondBlock + kSearchBlockSize - 20},
        {.name = "response marker ending on a block end",
         .size = 9000,
         .messageAt = 3000,
         .responseAt = kSearchBlockSize - kResponseMarkerReach},
        {.name = "response block at the end of the file",
         .size = 9000 + kResponseBlockBytes,
         .messageAt = 3000,
         .responseAt = 9000},
    };
    LanguageLines language(marked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramImage image(c.size, c.messageAt, c.responseAt);
        writeHostFile(program(), image.bytes);
        Outcome outcome = translate(language.file());
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.out, "translating...");

        std::string after = readHostFile(program());
        ASSERT_EQ(after.size(), image.bytes.size());
        for (int k = 0; k < kMessageCount; ++k) {
            EXPECT_EQ(textOf(image.messageSlot(after, k)), marked(messageText(k))) << k;
        }
        for (int k = 0; k < kOptionCount; ++k) {
            EXPECT_EQ(textOf(image.optionSlot(after, k)), marked(optionName(k))) << k;
        }
        EXPECT_EQ(after.substr(image.letters, kResponseLetterCount), "Q-S-C-A-J-E\r");
        // Everything else, the markers included, is as it was.
        std::string expected = image.bytes;
        auto takeOver = [&](size_t at, size_t length) {
            expected.replace(at, length, after, at, length);
        };
        takeOver(image.messageSlots, size_t{kMessageCount} * kMessageSlotSize);
        takeOver(image.optionSlots, size_t{kOptionCount} * kOptionSlotSize);
        takeOver(image.letters, kResponseLetterCount);
        EXPECT_TRUE(after == expected) << "bytes outside the slots changed";
    }
}

// The search holds one block of the program file at a time: a heap of the search
// buffer's size is enough for a program file a hundred times larger.
TEST_F(TranslationTest, ALargeProgramFileIsSearchedThroughOneBlockOfMemory) {
    ProgramImage image(200 * kSearchBlockSize, 150 * kSearchBlockSize, 199 * kSearchBlockSize);
    writeHostFile(program(), image.bytes);
    pc::MachineConfig config = machine();
    config.heapBytes = kSearchBlockSize;
    Outcome outcome = translate(LanguageLines(marked).file(), config);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "translating...");
    std::string after = readHostFile(program());
    EXPECT_EQ(textOf(image.optionSlot(after, 17)), marked(optionName(17)));
    EXPECT_EQ(after.substr(image.letters, kResponseLetterCount), "Q-S-C-A-J-E\r");
}

// Each slot receives the line's text less its last two characters, cut to the slot;
// the bytes after it are what earlier lines left in the blank-filled line buffer.
TEST_F(TranslationTest, SlotsHoldTheLinesAsTheBufferLeavesThem) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    LanguageLines language;
    Outcome outcome = translate(language.file());
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    std::string after = readHostFile(program());
    using namespace std::string_literals;
    EXPECT_EQ(image.optionSlot(after, 0), "Volume label\0\n\0"s + std::string(9, ' ') + '\0');
    EXPECT_EQ(image.optionSlot(after, 1), "No label\0\n\0l\0\n\0"s + std::string(9, ' ') + '\0');
    // The first message line sees a freshly blanked buffer too.
    EXPECT_EQ(image.messageSlot(after, 0),
              "Initialize the optical disk.\0\n\0"s + std::string(42, ' ') + '\0');
    // Left-overs never carry a text past the slot's last byte.
    for (int k = 0; k < kMessageCount; ++k) EXPECT_EQ(image.messageSlot(after, k).back(), '\0');
}

TEST_F(TranslationTest, LinesBecomeTextsByTheirLastTwoCharacters) {
    struct Case {
        const char* name;
        std::string line;  // the whole line, line end included
        std::string message, option;
    } cases[] = {
        {.name = "CR LF", .line = "Datei\r\n", .message = "Datei", .option = "Datei"},
        {.name = "LF alone loses a character",
         .line = "Datei\n",
         .message = "Date",
         .option = "Date"},
        {.name = "only CR LF", .line = "\r\n", .message = "", .option = ""},
        {.name = "only LF", .line = "\n", .message = "", .option = ""},
        {.name = "a message of 73, an option of 24",
         .line = std::string(73, 'a') + "\r\n",
         .message = std::string(73, 'a'),
         .option = std::string(24, 'a')},
        {.name = "longer texts are cut",
         .line = std::string(90, 'b') + "\r\n",
         .message = std::string(73, 'b'),
         .option = std::string(24, 'b')},
        {.name = "a CR inside stays", .line = "a\rb\r\n", .message = "a\rb", .option = "a\rb"},
        {.name = "cp437 letters pass as bytes",
         .line = "Datentr\x84ger\r\n",
         .message = "Datentr\x84ger",
         .option = "Datentr\x84ger"},
    };
    ProgramImage image(6000, 500, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeHostFile(program(), image.bytes);
        LanguageLines language;
        std::string file = language.file();
        // The case's line replaces message 5 and option 4 with their CR LF.
        auto replaceLine = [&file](const std::string& old, const std::string& line) {
            size_t at = file.find("\r\n" + old + "\r\n");
            ASSERT_NE(at, std::string::npos) << old;
            file.replace(at + 2, old.size() + 2, line);
        };
        replaceLine(messageText(5), c.line);
        replaceLine(optionName(4), c.line);
        Outcome outcome = translate(file);
        ASSERT_EQ(outcome.code, 0) << outcome.out;
        std::string after = readHostFile(program());
        EXPECT_EQ(textOf(image.messageSlot(after, 5)), c.message);
        EXPECT_EQ(textOf(image.messageSlot(after, 6)), messageText(6));
        EXPECT_EQ(textOf(image.optionSlot(after, 4)), c.option);
        EXPECT_EQ(textOf(image.optionSlot(after, 5)), optionName(5));
    }
}

// A physical line longer than 99 characters would be read in pieces, every later line
// moving down into the wrong slot: refused, even when a line fewer further on would keep
// the options and the answer letters on their lines. 98 characters and CR LF are 100.
TEST_F(TranslationTest, ALineOfMoreThan99CharactersIsRefused) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    LanguageLines language;
    language.message(10) = std::string(98, 'w');
    language.lines.erase(language.lines.begin() + 1 + 63);
    Outcome outcome = translate(language.file());
    EXPECT_EQ(outcome.code, 255);
    EXPECT_EQ(outcome.out,
              "translating...Canceled, line 12 of the language file is longer than 99 characters "
              "with its line end.\n");
    EXPECT_TRUE(readHostFile(program()) == image.bytes) << "the program file changed";
    // 97 characters and CR LF still make one line.
    language.message(10) = std::string(97, 'w');
    language.lines.insert(language.lines.begin() + 1 + 63, messageText(63));
    outcome = translate(language.file());
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    EXPECT_EQ(textOf(image.messageSlot(readHostFile(program()), 10)), std::string(73, 'w'));
}

// 97 characters and CR LF are 99, the most the buffer takes: still one line.
TEST_F(TranslationTest, ALineOf97CharactersAndItsLineEndIsOneLine) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    LanguageLines language;
    language.message(10) = std::string(97, 'w');
    Outcome outcome = translate(language.file());
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    std::string after = readHostFile(program());
    EXPECT_EQ(textOf(image.messageSlot(after, 10)), std::string(73, 'w'));
    EXPECT_EQ(textOf(image.messageSlot(after, 11)), messageText(11));
    EXPECT_EQ(textOf(image.optionSlot(after, 0)), optionName(0));
    EXPECT_EQ(after.substr(image.letters, kResponseLetterCount), "Q-S-C-A-J-E\r");
}

TEST_F(TranslationTest, TheResponseLineGivesItsCharacters47To58) {
    struct Case {
        const char* name;
        std::string line;
        std::string letters;
    } cases[] = {
        {.name = "the stored form gives the built-in letters",
         .line = std::string(responseMarker(), kResponseMarkerLength) + "Q-S-C-A-Y-N",
         .letters = "Q-S-C-A-Y-N\r"},
        {.name = "any 46 characters in front",
         .line = std::string(46, '.') + "Q-S-C-A-O-N",
         .letters = "Q-S-C-A-O-N\r"},
        {.name = "characters after the twelfth are not used",
         .line = std::string(46, '.') + "Q-S-C-A-J-N-and more",
         .letters = "Q-S-C-A-J-N-"},
    };
    ProgramImage image(6000, 500, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeHostFile(program(), image.bytes);
        LanguageLines language;
        language.response() = c.line;
        ASSERT_EQ(translate(language.file()).code, 0);
        EXPECT_EQ(readHostFile(program()).substr(image.letters, kResponseLetterCount), c.letters);
    }
}

// The shortest response line there can be: its 58 characters end the file, with no
// line end after them.
TEST_F(TranslationTest, AResponseLineOf58CharactersMayEndTheFileWithoutALineEnd) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    LanguageLines language;
    language.response() = std::string(46, '.') + "Q-S-C-A-J-N-";
    std::string file = language.file();
    file.resize(file.size() - 2);  // no CR LF after the last line
    Outcome outcome = translate(file);
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    EXPECT_EQ(readHostFile(program()).substr(image.letters, kResponseLetterCount), "Q-S-C-A-J-N-");
}

// The free lines are read and not examined: a marker text there stands in for nothing.
TEST_F(TranslationTest, TheFreeLinesMayHoldMarkerTexts) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    LanguageLines language(marked);
    language.lines[65] = optionMarker();
    language.lines[66] = std::string(responseMarker(), kResponseMarkerReach);
    language.lines[85] = optionMarker();
    Outcome outcome = translate(language.file());
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    std::string after = readHostFile(program());
    EXPECT_EQ(textOf(image.messageSlot(after, kMessageCount - 1)),
              marked(messageText(kMessageCount - 1)));
    EXPECT_EQ(textOf(image.optionSlot(after, 0)), marked(optionName(0)));
}

TEST_F(TranslationTest, LinesAfterTheResponseLineAndAfterLineOnesMarkerAreNotRead) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    LanguageLines language(marked);
    language.lines[0] += " German, 1 March";
    language.lines.push_back(std::string(300, 'z'));
    Outcome outcome = translate(language.file());
    ASSERT_EQ(outcome.code, 0) << outcome.out;
    EXPECT_EQ(textOf(image.messageSlot(readHostFile(program()), 0)), marked(messageText(0)));
}

// The slots keep their sizes and the markers their places: a translated program is
// found and translated again, back to its first texts.
TEST_F(TranslationTest, ATranslatedProgramTranslatesAgain) {
    ProgramImage image(9000, 2040, 8000);
    writeHostFile(program(), image.bytes);
    LanguageLines longest;
    for (int k = 0; k < kMessageCount; ++k) longest.message(k) = std::string(73, 'm');
    for (int k = 0; k < kOptionCount; ++k) longest.option(k) = std::string(24, 'o');
    longest.response() = std::string(46, '-') + "Q-S-C-A-X-Z";
    ASSERT_EQ(translate(longest.file()).code, 0);
    ASSERT_EQ(translate(LanguageLines().file()).code, 0);
    std::string after = readHostFile(program());
    EXPECT_EQ(after.size(), image.bytes.size());
    for (int k = 0; k < kMessageCount; ++k) {
        EXPECT_EQ(textOf(image.messageSlot(after, k)), messageText(k)) << k;
    }
    for (int k = 0; k < kOptionCount; ++k) {
        EXPECT_EQ(textOf(image.optionSlot(after, k)), optionName(k)) << k;
    }
    EXPECT_EQ(after.substr(image.letters, kResponseLetterCount), "Q-S-C-A-J-E\r");
}

// Without a program path (DOS 2), the program file UTIL7D40.EXE in the current
// directory is translated.
TEST_F(TranslationTest, WithoutAProgramPathTheFileInTheCurrentDirectoryIsTranslated) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(program(), image.bytes);
    writeHostFile(dir.path() / "util7d40.exe", image.bytes);
    pc::MachineConfig config = machine();
    config.dosMajor = 2;
    config.dosMinor = 11;
    Outcome outcome = translate(LanguageLines(marked).file(), config);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "translating...");
    EXPECT_EQ(textOf(image.messageSlot(readHostFile(dir.path() / "util7d40.exe"), 3)),
              marked(messageText(3)));
    EXPECT_EQ(readHostFile(program()), image.bytes);
}

TEST_F(TranslationTest, TheSwitchIsTheWholeFirstArgumentInAnyLetterCase) {
    ProgramImage image(6000, 500, 40);
    writeHostFile(dir.path() / "lang.txt", LanguageLines(marked).file());
    for (const char* word : {"/nls", "/NLS", "/NlS"}) {
        writeHostFile(program(), image.bytes);
        Outcome outcome = start({word, "lang.txt"}, machine());
        EXPECT_EQ(outcome.code, 0) << word;
        EXPECT_EQ(outcome.out, "translating...") << word;
        EXPECT_NE(readHostFile(program()), image.bytes) << word;
    }
    writeHostFile(program(), image.bytes);
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"/nls"}, {"/nls", "lang.txt", "more"}, {"/nlsx", "lang.txt"}, {"x", "/nls"}}) {
        Outcome outcome = start(words, machine());
        // Alone or with more than one word the switch ends the run; otherwise the
        // program starts as usual: its menu waits for a key, and the test has none.
        EXPECT_EQ(outcome.code, words[0] == "/nls" ? 0 : 255) << words[0] << words.size();
        EXPECT_EQ(outcome.out, "") << words[0];
        EXPECT_EQ(readHostFile(program()), image.bytes);
    }
}

}  // namespace
