// What the /nls switch reports when it cannot translate, with its exit code, and what it
// leaves in the program file: nothing changed where nothing was to be written.
#include <gtest/gtest.h>

#include <functional>

#include "messages/language_file.h"
#include "messages/marker_search.h"
#include "messages/translation_switch.h"
#include "pc/dos/dos.h"
#include "pc_dos/fake_drive.h"
#include "translation_fixture.h"

namespace {

using namespace translation_testing;

// Runs the /nls switch against prepared program and language files and checks the printed report,
// the exit code and the bytes left in the program file. The first three tests go through the
// fixture: a ProgramImage and LanguageLines are set up, written to the test directory and passed
// to translate or start. They cover failures before the first write, files that do not open and
// later markers that are missing. RefusingDrive and RefusingFile serve the last test, which calls
// checkTranslationSwitch directly and reads the drive's bytes afterwards.
constexpr const char* kNotFound = "NLS marker not found translation process canceled\n";
constexpr const char* kUnusableLetters =
    "Canceled, the Yes and No letters of line 87 are not two different letters that can be "
    "typed.\n";

std::string longLineReport(int line) {
    return "Canceled, line " + std::to_string(line) +
           " of the language file is longer than 99 characters with its line end.\n";
}

// A response line with these eleven answer characters.
std::string answers(const char* letters) {
    // The length is needed because the marker in memory runs straight into the built-in answers;
    // without it those would be copied too.
    return std::string(responseMarker(), kResponseMarkerLength) + letters;
}

// arrange gets a fresh image, language file and machine configuration and may change any of them
// before the files are written. Rows that name no code expect the exit code 255.
struct FailureCase {
    const char* name;
    std::function<void(ProgramImage&, LanguageLines&, pc::MachineConfig&)> arrange;
    std::string language = "";  // the whole file when not empty, else the arranged lines
    std::string out;            // after "translating..."
    int code = 255;
};

// Each row leaves the program file exactly as it was.
TEST_F(TranslationTest, FailuresBeforeAnyWriteLeaveTheProgramFileAsItWas) {
    const std::string marker(messageMarker(), kMessageMarkerLength);
    const FailureCase cases[] = {
        {.name = "no memory for the search buffer",
         .arrange = [](ProgramImage&, LanguageLines&, pc::MachineConfig& c) { c.heapBytes = 0; },
         .out = "No memory for NLSBUFF\n"},
        {.name = "no first marker, whatever the language file holds",
         .arrange = [](ProgramImage& p, LanguageLines&,
                       pc::MachineConfig&) { p.bytes.assign(p.bytes.size(), 'x'); },
         .language = "not a language file\r\n",
         .out = kNotFound + std::string("the marker is =>NLS-SUPPORT-VOLKIT-MSGS\n")},
        {.name = "line 1 holds only part of the marker",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.lines[0] = "NLS-SUPPORT-VOLKIT-MSG"; },
         .out = "Canceled, not an NLS file.\n"},
        {.name = "line 1 is another text",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.lines[0] = "Initialize the optical disk."; },
         .out = "Canceled, not an NLS file.\n"},
        {.name = "an empty language file",
         .arrange = [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) { l.lines.clear(); },
         .out = "Canceled, not an NLS file.\n"},
        {.name = "the file ends among the messages",
         .arrange = [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) { l.lines.resize(60); },
         .out = "Canceled, the language file ends after line 60; it needs 87 lines.\n"},
        {.name = "the file ends before the response line",
         .arrange = [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) { l.lines.resize(86); },
         .out = "Canceled, the language file ends after line 86; it needs 87 lines.\n"},
        // A physical line read as two would move every later line, the answer letters
        // included: it is refused wherever it stands, also when a line fewer follows.
        {.name = "a message line read as two",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.message(3) = std::string(150, 'x'); },
         .out = longLineReport(5)},
        {.name = "line 1 read as two",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.lines[0] += std::string(90, 'x'); },
         .out = longLineReport(1)},
        {.name = "the response line read as two",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.response() += std::string(50, 'x'); },
         .out = longLineReport(87)},
        {.name = "a small Yes letter",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.response() = answers("Q-S-C-A-y-N"); },
         .out = kUnusableLetters},
        {.name = "a blank Yes letter, a small No letter",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.response() = answers("Q-S-C-A- -o"); },
         .out = kUnusableLetters},
        {.name = "one letter for Yes and No",
         .arrange = [](ProgramImage&, LanguageLines& l,
                       pc::MachineConfig&) { l.response() = answers("Q-S-C-A-J-J"); },
         .out = kUnusableLetters},
        {.name = "a response line without its last letters",
         .arrange =
             [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) {
                 // 46 marker characters and 9 answer characters make 55, or 57 with CR LF, one
                 // short of the 58 in the report.
                 l.response() = std::string(responseMarker(), kResponseMarkerLength) + "Q-S-C-A-Y";
             },
         .out = "Canceled, line 87 of the language file is shorter than 58 characters.\n"},
        {.name = "a message holding the option marker",
         .arrange =
             [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) {
                 l.message(20) = "see " + std::string(optionMarker());
             },
         .out = "Canceled, line 22 of the language file holds a marker text.\n"},
        {.name = "a message holding the searched part of the response marker",
         .arrange =
             [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) {
                 // Message 63 stands before the response block, so these characters in its slot
                 // could be found in place of the real marker.
                 l.message(63) = std::string(responseMarker(), kResponseMarkerReach);
             },
         .out = "Canceled, line 65 of the language file holds a marker text.\n"},
        {.name = "a marker after a zero byte, where the text has ended",
         .arrange =
             [](ProgramImage&, LanguageLines& l, pc::MachineConfig&) {
                 // The explicit length 2 keeps the zero in the string; built from the literal
                 // alone it would end after the a.
                 l.message(7) = std::string("a\0", 2) + optionMarker();
             },
         .out = "Canceled, line 9 of the language file holds a marker text.\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramImage image(7000, 300, 6000);
        // marked puts # in place of each text's first character, so a translation that ran in
        // spite of the error would change the file and fail the last comparison.
        LanguageLines language(marked);
        pc::MachineConfig config = machine();
        c.arrange(image, language, config);
        writeHostFile(program(), image.bytes);
        Outcome outcome = translate(c.language.empty() ? language.file() : c.language, config);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.out, "translating..." + c.out);
        EXPECT_TRUE(readHostFile(program()) == image.bytes) << "the program file changed";
    }
}

TEST_F(TranslationTest, FilesThatCannotBeOpened) {
    ProgramImage image(7000, 300, 6000);
    // A usable language file is present, so the first failure can only come from the missing
    // program file; SetUp creates its folder alone.
    writeHostFile(dir.path() / "lang.txt", LanguageLines(marked).file());

    // Neither the program's own file nor UTIL7D40.EXE in the current directory.
    Outcome outcome = start({"/nls", "lang.txt"}, machine());
    EXPECT_EQ(outcome.code, 255);
    EXPECT_EQ(outcome.out, "translating...Program File UTIL7D40.EXE not found\n");

    // The language file's name is reported as typed.
    writeHostFile(program(), image.bytes);
    outcome = start({"/nls", "missing\\Lang.txt"}, machine());
    EXPECT_EQ(outcome.code, 255);
    EXPECT_EQ(outcome.out, "translating...Language file missing\\Lang.txt not found\n");
    EXPECT_TRUE(readHostFile(program()) == image.bytes);
}

// A search that fails after the messages are written leaves them translated; the later
// blocks stay as they were.
TEST_F(TranslationTest, AMissingLaterMarkerStopsAfterTheBlocksBeforeIt) {
    struct Case {
        const char* name;
        size_t markerAt;  // in the image, a byte of the marker that is spoilt
        std::string out;
        bool optionsTranslated;
    };
    ProgramImage image(7000, 300, 6000);
    // The first row spoils the first byte of the option marker. The second spoils index 44 of the
    // response marker, byte 6044 of the image, which is the 45th and last character searched for;
    // a change to the 46th would not stop the search.
    const Case cases[] = {
        {.name = "second marker",
         .markerAt = image.optionSlots - 23,
         .out = kNotFound + std::string("the marker is =>NLS-SUPPORT-MENU-ITEMS\n"),
         .optionsTranslated = false},
        {.name = "third marker",
         .markerAt = image.letters - 2,
         .out = kNotFound +
                std::string("the marker is =>NLS-SUPPORT-QUIT-SKIP-CONTINUE-ABORT-YES-NO==>\n"),
         .optionsTranslated = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = image.bytes;
        before[c.markerAt] = '_';
        writeHostFile(program(), before);
        Outcome outcome = translate(LanguageLines(marked).file());
        EXPECT_EQ(outcome.code, 255);
        // The marker printed is the one searched for, not the spoilt copy.
        EXPECT_EQ(outcome.out, "translating..." + c.out);
        std::string after = readHostFile(program());
        for (int k = 0; k < kMessageCount; ++k) {
            EXPECT_EQ(textOf(image.messageSlot(after, k)), marked(messageText(k))) << k;
        }
        for (int k = 0; k < kOptionCount; ++k) {
            EXPECT_EQ(image.optionSlot(after, k), c.optionsTranslated
                                                      ? image.optionSlot(after, k)
                                                      : image.optionSlot(before, k));
            if (c.optionsTranslated) {
                EXPECT_EQ(textOf(image.optionSlot(after, k)), marked(optionName(k)));
            }
        }
        // The language file asks for J and E at positions 8 and 10; the letters in the program
        // file must keep their old values because the third block is not reached in either row.
        EXPECT_EQ(after.substr(image.letters, kResponseLetterCount),
                  before.substr(image.letters, kResponseLetterCount));
        EXPECT_EQ(after.substr(0, image.messageSlots), before.substr(0, image.messageSlots));
    }
}

// A program file on a drive that refuses chosen positions, writes or the close: DOS
// answers the program's requests with an error, as a failing disk would.
class RefusingFile : public pc::OpenFile {
  public:
    // bytes is held by reference, so the string must outlive the file, and writes stay readable
    // after the file object is gone. The other three values are copied, giving each open file its
    // own.
    RefusingFile(std::string& bytes, long refusedSeek, size_t writable, bool closeFails)
        : bytes_(bytes), refusedSeek_(refusedSeek), writable_(writable), closeFails_(closeFails) {}
    pc::DosResult<uint32_t> read(std::span<uint8_t> into) override {
        // The inner min keeps the subtraction from wrapping below zero: at position 9500 in 9000
        // bytes it leaves 0 bytes to read.
        size_t n = std::min(into.size(), bytes_.size() - std::min(position_, bytes_.size()));
        std::memcpy(into.data(), bytes_.data() + position_, n);
        position_ += n;
        return {static_cast<uint32_t>(n)};
    }
    pc::DosResult<uint32_t> write(std::span<const uint8_t> from) override {
        // writable_ is a budget for all writes together, not a limit for one: with 100 left, a
        // write of 60 leaves 40, and a following write of 60 stores only 40.
        size_t n = std::min(from.size(), writable_);
        writable_ -= n;
        // Putting n bytes in place of n keeps the length except at the end of the file, where the
        // string grows. A position past the end makes replace throw.
        bytes_.replace(position_, n, reinterpret_cast<const char*>(from.data()), n);
        position_ += n;
        return {static_cast<uint32_t>(n)};  // a short count: the disk is full
    }
    pc::DosResult<uint32_t> seek(int32_t offset, uint8_t whence) override {
        long target = whence == 0 ? offset : static_cast<long>(position_) + offset;
        // Refusal goes by the resulting position, whichever way it was asked for. Seeking from the
        // end always fails, and a refused seek leaves position_ unchanged.
        if (whence == 2 || target == refusedSeek_) return {0, pc::DosError::SeekError};
        position_ = static_cast<size_t>(target);
        return {static_cast<uint32_t>(target)};
    }
    pc::DosResult<uint32_t> timestamp() override { return {0}; }
    pc::DosError setTimestamp(uint16_t, uint16_t) override { return pc::DosError::None; }
    pc::DosError close() override {
        // The written bytes are already in bytes_ by now, so a failing close changes only the
        // answer the program gets.
        return closeFails_ ? pc::DosError::WriteFault : pc::DosError::None;
    }

  private:
    std::string& bytes_;
    long refusedSeek_;
    size_t writable_;
    bool closeFails_;
    size_t position_ = 0;
};

class RefusingDrive : public dos_test::FakeDrive {
  public:
    std::string bytes;
    long refusedSeek = -1;
    size_t writable = SIZE_MAX;
    bool closeFails = false;
    pc::DosResult<std::unique_ptr<pc::OpenFile>> open(const pc::DosPath&, uint8_t) override {
        // The path is ignored and each open starts at position 0 with a full write budget, on the
        // same bytes.
        return {std::make_unique<RefusingFile>(bytes, refusedSeek, writable, closeFails)};
    }
};

TEST_F(TranslationTest, PositionsAndWritesThatTheDriveRefuses) {
    // The blocks whole, past the first search block, so that a run can also go through.
    ProgramImage image(9000, 3000, 8500);
    // Refused seeks end the run with code 0, refused writes or closes with 255. The second row's
    // position lies one marker length before the end of the first block, so neighbouring blocks
    // overlap and a marker cut by the border is whole in the next one.
    struct Case {
        const char* name;
        long refusedSeek;
        size_t writable;
        std::string out;
        int code;
        bool closeFails = false;
    } cases[] = {
        {.name = "the start of the file",
         .refusedSeek = 0,
         .writable = SIZE_MAX,
         .out = "Seek failed to start of file\n",
         .code = 0},
        {.name = "the next block's start",
         .refusedSeek = kSearchBlockSize - kMessageMarkerLength,
         .writable = SIZE_MAX,
         .out = "Seek failed to start of file\n",
         .code = 0},
        {.name = "a write that falls short",
         .refusedSeek = -1,
         .writable = 100,
         .out = "Canceled, the program file could not be written; it may be partly translated.\n",
         .code = 255},
        {.name = "a close that fails after every write went through",
         .refusedSeek = -1,
         .writable = SIZE_MAX,
         .out = "Canceled, the program file could not be written; it may be partly translated.\n",
         .code = 255,
         .closeFails = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Machine& m = testing_support::bootTestMachine(machine());
        auto drive = std::make_unique<RefusingDrive>();
        // Moving the pointer into the machine hands over ownership but leaves the drive where it
        // is, so q stays usable as long as the machine keeps the drive.
        RefusingDrive& q = *drive;
        q.bytes = image.bytes;
        q.refusedSeek = c.refusedSeek;
        q.writable = c.writable;
        q.closeFails = c.closeFails;
        m.dos().mountDrive('Q', std::move(drive));
        writeHostFile(dir.path() / "lang.txt", LanguageLines(marked).file());
        // Argument 0 names the program file on Q:, which sends the requests for it to the refusing
        // drive. start() would put the fixture's own path there, so the switch is called directly.
        std::string words[] = {"Q:\\PROGRAM.EXE", "/nls", "LANG.TXT"};
        char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
        // Stays -1 when the call returns without ProgramExit, a value no row expects.
        int code = -1;
        try {
            checkTranslationSwitch(3, argv);
        } catch (const pc::ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(m.capturedOut, "translating..." + c.out);
        // Both seek rows fail before the first write, so their bytes must be whole. In the other
        // rows some or all of the writes have gone through.
        if (c.writable == SIZE_MAX && !c.closeFails) {
            EXPECT_TRUE(q.bytes == image.bytes);
        }
    }
}

}  // namespace
