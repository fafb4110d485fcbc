/*
 * Feeds path texts to pc::cleanDosPath and compares the outcome with a DOS error code or a cleaned
 * path. A table row travels as a Case: its text and use go through clean(), which fixes the
 * default drive and the current directories, and shown() turns a successful result into one string
 * to compare. The error is compared first, because the path, suffix and separator flag are looked
 * at only on success. The limit on the whole text has a test of its own, apart from the table.
 */
#include "pc/dos/dos_path.h"

#include <gtest/gtest.h>

namespace {

using pc::DosError;
using pc::PathUse;

struct Case {
    std::string text;
    PathUse use;
    DosError error;
    // The root is written "E:", with no backslash after the colon. An empty string in a row that
    // succeeds skips this comparison, which the long directory rows use to check acceptance alone.
    const char* expected;  // drive, ':' and the components joined by '\'
    const char* suffix = "";
    bool endsInSeparator = false;
};

// Current directories: C:\WORK\SUB, E:\ (root); D: has no drive.
const pc::DosPath kCWork{{"WORK", "SUB"}, {}};
const pc::DosPath kRoot{};

pc::DosResult<pc::CleanPath> clean(const std::string& text, PathUse use) {
    // The lookup hands out pointers to constants at namespace scope, so they stay valid after the
    // call. A null pointer stands for a letter with no drive, which the D: row expects back as
    // InvalidDrive.
    return pc::cleanDosPath(
        text, 'C',
        [](char letter) -> const pc::DosPath* {
            // Only capital letters match, so the row "e:file" succeeds only if the letter is
            // raised to upper case before the lookup.
            if (letter == 'C') return &kCWork;
            if (letter == 'E') return &kRoot;
            return nullptr;
        },
        use);
}

// Drive C with the components WORK and FILE.TXT gives "C:WORK\FILE.TXT".
std::string shown(const pc::CleanPath& p) {
    return std::string(1, p.drive) + ":" + pc::directoryText(p.path);
}

class CleanDosPath : public testing::TestWithParam<Case> {};

TEST_P(CleanDosPath, GivesTheDosFormOrTheDosError) {
    const Case& c = GetParam();
    auto r = clean(c.text, c.use);
    SCOPED_TRACE(c.text);
    // An ASSERT, so that a wrong error code ends the test before r.value is compared.
    ASSERT_EQ(r.error, c.error) << c.text;
    if (c.error != DosError::None) return;
    if (*c.expected) {
        EXPECT_EQ(shown(r.value), c.expected);
    }
    EXPECT_EQ(r.value.path.versionSuffix, c.suffix) << c.text;
    EXPECT_EQ(r.value.endsInSeparator, c.endsInSeparator) << c.text;
}

// Seven names of eight letters and six separators make 56 + 6 = 62 characters. The longest
// directory below swaps the last eight letters for the nine of GGGGGGG.H and so reaches 63. Adding
// "\H" to the first or "X" to the second gives 64, one too many.
const std::string kLongDirectory = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') +
                                   "\\" + std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                                   std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                                   std::string(8, 'G');  // 62 characters after "C:\"
// The longest directory AH=47h can answer: 63 characters and the terminator.
const std::string kLongestDirectory =
    kLongDirectory.substr(0, kLongDirectory.size() - 8) + "GGGGGGG.H";

// Relative rows start from C:\WORK\SUB, so two ".." reach the root and the third in the ESCAPE row
// is refused. Names are cut before wild cards are judged: LONGERNAME*.TXT keeps its first eight
// letters, LONGERNA, and loses the star. A version suffix may hold five characters between its
// brackets but not six. A file name after the directory does not count towards the 63 characters
// of the directory.
INSTANTIATE_TEST_SUITE_P(
    Paths, CleanDosPath,
    testing::Values(
        // Case, separators, drives, relative and absolute forms.
        Case{"c:/work/file.txt", PathUse::File, DosError::None, "C:WORK\\FILE.TXT"},
        Case{"FILE", PathUse::File, DosError::None, "C:WORK\\SUB\\FILE"},
        Case{"e:file", PathUse::File, DosError::None, "E:FILE"},
        Case{"\\TOP", PathUse::File, DosError::None, "C:TOP"},
        Case{"E:\\", PathUse::Directory, DosError::None, "E:"},
        Case{"E:\\DIR\\", PathUse::Directory, DosError::None, "E:DIR", "", true},
        Case{"D:\\FILE", PathUse::File, DosError::InvalidDrive, ""},
        Case{"1:\\FILE", PathUse::File, DosError::InvalidDrive, ""},
        Case{"", PathUse::File, DosError::PathNotFound, ""},
        Case{"E:", PathUse::Directory, DosError::PathNotFound, ""},
        // "." and "..", never above the root.
        Case{"..\\X", PathUse::File, DosError::None, "C:WORK\\X"},
        Case{"C:\\A\\.\\B\\..\\C", PathUse::File, DosError::None, "C:A\\C"},
        Case{"..\\..\\..\\ESCAPE", PathUse::File, DosError::PathNotFound, ""},
        Case{"E:..", PathUse::Directory, DosError::PathNotFound, ""},
        Case{"C:\\A\\...", PathUse::File, DosError::PathNotFound, ""},
        // The 8.3 cut and malformed names.
        Case{"LONGFILENAME.TEXT", PathUse::File, DosError::None, "C:WORK\\SUB\\LONGFILE.TEX"},
        Case{"NAME.", PathUse::File, DosError::None, "C:WORK\\SUB\\NAME"},
        Case{"A.B.C", PathUse::File, DosError::PathNotFound, ""},
        Case{".PROFILE", PathUse::File, DosError::PathNotFound, ""},
        Case{"C:\\A\\\\B", PathUse::File, DosError::PathNotFound, ""},
        Case{"C:\\\\", PathUse::Directory, DosError::PathNotFound, ""},
        // Characters DOS refuses in names.
        Case{"BAD NAME", PathUse::File, DosError::PathNotFound, ""},
        Case{"A+B", PathUse::File, DosError::PathNotFound, ""},
        Case{"A|B", PathUse::File, DosError::PathNotFound, ""},
        Case{"C:\\A:B", PathUse::File, DosError::PathNotFound, ""},
        Case{"A\x01", PathUse::File, DosError::PathNotFound, ""},
        // Wild cards only in the last name of a search.
        Case{"C:\\DIR\\*.*", PathUse::Search, DosError::None, "C:DIR\\*.*"},
        Case{"C:\\DIR\\LONGERNAME*.TXT", PathUse::Search, DosError::None, "C:DIR\\LONGERNA.TXT"},
        Case{"C:\\D?R\\*.*", PathUse::Search, DosError::PathNotFound, ""},
        Case{"*.TXT", PathUse::File, DosError::PathNotFound, ""},
        Case{"DIR*", PathUse::Directory, DosError::PathNotFound, ""},
        // Version suffixes end the last name of a file only.
        Case{"E:\\REPORT.TXT[12]", PathUse::File, DosError::None, "E:REPORT.TXT", "[12]"},
        Case{"E:\\REPORT.TXT[.]", PathUse::File, DosError::None, "E:REPORT.TXT", "[.]"},
        Case{"E:\\REPORT.TXT[*]", PathUse::File, DosError::PathNotFound, ""},
        Case{"E:\\REPORT.TXT[12345]", PathUse::File, DosError::None, "E:REPORT.TXT", "[12345]"},
        Case{"E:\\REPORT.TXT[123456]", PathUse::File, DosError::PathNotFound, ""},
        Case{"E:\\REPORT.TXT[1]X", PathUse::File, DosError::PathNotFound, ""},
        Case{"E:\\DIR[1]\\FILE", PathUse::File, DosError::PathNotFound, ""},
        Case{"E:\\DIR[1]", PathUse::Directory, DosError::PathNotFound, ""},
        Case{"E:\\R*[1]", PathUse::Search, DosError::PathNotFound, ""},
        // Lengths: every directory fits 64 bytes with its terminator, a text 128.
        Case{kLongDirectory, PathUse::Directory, DosError::None, ""},
        Case{kLongDirectory + "\\H", PathUse::Directory, DosError::PathNotFound, ""},
        Case{kLongDirectory + "\\FILE.TXT", PathUse::File, DosError::None, ""},
        Case{kLongDirectory + "\\H\\FILE.TXT", PathUse::File, DosError::PathNotFound, ""},
        Case{kLongestDirectory, PathUse::Directory, DosError::None, ""},
        Case{kLongestDirectory + "\\FILE.TXT", PathUse::File, DosError::None, ""},
        Case{kLongestDirectory + "X", PathUse::Directory, DosError::PathNotFound, ""}));

TEST(CleanDosPathLimits, TextsLongerThanDosTakesAreRefused) {
    // 3 + 124 = 127 characters, which with the terminator fill 128 bytes. The name itself is far
    // over eight letters but is merely cut, so the length of the text is the one thing under test.
    std::string longest = "E:\\" + std::string(124, 'A');  // 127 characters: DOS reads it
    EXPECT_EQ(clean(longest, PathUse::File).error, DosError::None);
    std::string tooLong = longest + "A";
    EXPECT_EQ(clean(tooLong, PathUse::File).error, DosError::PathNotFound);
}

}  // namespace
