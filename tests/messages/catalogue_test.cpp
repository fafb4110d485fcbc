// The catalogue as the translation switch sees it: three blocks inside the built
// executable file, each found by its marker, with fixed slots after it.
#include "messages/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks the text catalogue from two sides: through its accessor functions inside the test
// process, and as raw bytes read from the built executable. The expected tables below serve both,
// so a text changed in only one place shows up. TextsByNumber covers lookup and out-of-range
// numbers, IndexLeadsIntoTheBlocks ties the pointer index to slot addresses, and
// BlocksStandInTheBuiltExecutable finds the markers in the file and compares its bytes with
// memory. The position of a text in its table is its number, so entries cannot be reordered or
// dropped.
const char* const kMessages[kMessageCount] = {
    "Initialize the optical disk.",
    "Copy a version of a file.",
    "Display a directory of versions of files.",
    "Permanently erase a file.",
    "Exit the program.",
    "Enter optical disk label name.",
    "Enter the drive letter for the optical disk.",
    "Enter promote source file (d:\\path\\filename).",
    "Enter target of promote (d:\\path\\filename).",
    "Enter the filename to eradicate (d:\\path\\filename).",
    "Initializing...",
    "File not found.",
    "The file system driver (ORV7D40) is not installed.",
    ("The drive spec"  // one text, written in two pieces
     "ification must include an optical drive."),
    "Put a volume label on the optical disk.",
    "Do not ask for a label for the optical disk.",
    "Return to main menu.",
    "Preserve the promoted version's time and date.",
    "Use the current time and date for the promoted version.",
    "Return to main menu.",
    "Share data between copy source and target to save space.",
    "Allocate new space for the promoted (target) file.",
    "Return to main menu.",
    "Eradicate the latest version of this file.",
    "Eradicate all the versions of this file.",
    "Return to main menu.",
    "Hold the display when the screen is full.",
    "Do not hold the display when the screen is full.",
    "Return to main menu.",
    "Display the file name and count(s) of versions.",
    "Display all the file names and the versions.",
    "Return to main menu.",
    "   Volume in drive",
    "is",
    "Directory of",
    "Enter the filename to list (d:\\path\\filename)",
    "Path not found.",
    "Access denied.",
    "Invalid drive.",
    "Drive not ready.",
    "Critical error, Number =",
    "The program only runs in 80 column mode.",
    "Press any key to continue...",
    "There is not enough memory to copy the file.",
    "The promote source file was not found.",
    "The promote target file could not be opened.",
    "Write error: The disk volume is full.",
    "Promote does not accept global filename characters.",
    "Promote does not accept a version number for a target file.",
    "Eradicate does not accept global filename characters.",
    "Eradicate all versions. Are you sure [Y/N]?",
    "Eradicate latest version. Are you sure [Y/N]?",
    "Invalid directory",
    "version(s)",
    "Illegal label",
    "Invalid filename parameter",
    "Invalid filename",
    "Cannot eradicate a directory",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
};

// Six groups of three, each closed by Quit. Option k is described by message 14 + k: option 6,
// Share, goes with message 20, which speaks of sharing data.
const char* const kOptions[kOptionCount] = {
    "Volume label", "No label", "Quit", "Existing date", "Current date", "Quit",
    "Share",        "No share", "Quit", "Latest",        "All",          "Quit",
    "Pause",        "No pause", "Quit", "Count",         "No Count",     "Quit",
};

constexpr std::string_view kMessageMarker = "NLS-SUPPORT-VOLKIT-MSGS";
constexpr std::string_view kOptionMarker = "NLS-SUPPORT-MENU-ITEMS";
constexpr std::string_view kResponseMarker = "NLS-SUPPORT-QUIT-SKIP-CONTINUE-ABORT-YES-NO==>";
constexpr size_t kMessageSlots = size_t{kMessageCount} * kMessageSlotSize;
constexpr size_t kOptionSlots = size_t{kOptionCount} * kOptionSlotSize;
// 24 and 23 are the marker lengths, 23 and 22 characters, plus one closing zero each. The sum
// spans everything from the first marker to the end of the last option slot.
constexpr size_t kFirstBlockSize = 24 + kMessageSlots + 23 + kOptionSlots;

std::string readBuiltProgram() {
    std::ifstream file(UTIL_BINARY_DIR "/util7d40", std::ios::binary);
    // A file that cannot be opened yields an empty string, which the caller has to check before
    // searching it.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Checks `count` slots of `size` bytes starting at `slots` against `expected`.
void expectSlots(std::string_view slots, const char* const* expected, int count, int size,
                 const char* what) {
    // This assertion leaves only the helper, so the calling test goes on. It has to come first
    // because substr throws when the start lies past the end.
    ASSERT_GE(slots.size(), size_t(count) * size) << what;
    for (int k = 0; k < count; ++k) {
        std::string_view slot = slots.substr(size_t(k) * size, size);
        // Reading through data() stops at the first zero and knows nothing of the slot's end; a
        // slot without a zero would run on into the next one and fail the comparison.
        EXPECT_EQ(std::string(slot.data()), expected[k]) << what << " " << k;
        EXPECT_EQ(slot.back(), '\0') << what << " " << k << ": the last byte must be zero";
    }
}

TEST(Catalogue, TextsByNumber) {
    for (int k = 0; k < kMessageCount; ++k) EXPECT_STREQ(messageText(k), kMessages[k]) << k;
    for (int k = 0; k < kOptionCount; ++k) EXPECT_STREQ(optionName(k), kOptions[k]) << k;
    EXPECT_EQ(yesLetter(), 'Y');
    EXPECT_EQ(noLetter(), 'N');
    // A number outside the catalogue never reaches memory outside it.
    for (int bad : {-1, kMessageCount, 32767}) {
        EXPECT_STREQ(messageText(bad), "") << bad;
        EXPECT_EQ(messageEntry(bad), nullptr) << bad;
    }
    for (int bad : {-1, kOptionCount}) {
        EXPECT_STREQ(optionName(bad), "") << bad;
        EXPECT_EQ(optionEntry(bad), nullptr) << bad;
    }
}

TEST(Catalogue, IndexLeadsIntoTheBlocks) {
    const char* const* index = catalogueIndex();
    const char* block = messageMarker();
    EXPECT_EQ(std::string_view(block), kMessageMarker);
    EXPECT_EQ(index[kIndexMessageMarker], block);
    for (int k = 0; k < kMessageCount; ++k) {
        // The entry is the address of the index element, not of the text, so one more dereference
        // gives the slot. Message 2, for instance, must start two slot sizes after byte 24 of the
        // block.
        EXPECT_EQ(messageEntry(k), &index[kIndexFirstMessage + k]);
        EXPECT_EQ(*messageEntry(k), block + 24 + k * kMessageSlotSize) << k;
    }
    // The option block follows the last message slot without a gap.
    EXPECT_EQ(optionMarker(), block + 24 + kMessageSlots);
    EXPECT_EQ(index[kIndexOptionMarker], optionMarker());
    EXPECT_EQ(std::string_view(optionMarker()), kOptionMarker);
    for (int k = 0; k < kOptionCount; ++k) {
        EXPECT_EQ(optionEntry(k), &index[kIndexFirstOption + k]);
        EXPECT_EQ(*optionEntry(k), optionMarker() + 23 + k * kOptionSlotSize) << k;
    }
    // The length is given because the answer letters follow this marker at once, without a zero
    // between them.
    EXPECT_EQ(std::string_view(responseMarker(), kResponseMarkerLength), kResponseMarker);
}

TEST(Catalogue, BlocksStandInTheBuiltExecutable) {
    std::string file = readBuiltProgram();
    ASSERT_FALSE(file.empty()) << "cannot read " UTIL_BINARY_DIR "/util7d40";

    // The first occurrence of each marker heads its block.
    size_t first = file.find(kMessageMarker);
    // A failed find gives npos, and substr from there would throw, so the test stops.
    ASSERT_NE(first, std::string::npos) << "message marker not in the executable";
    std::string_view blocks = std::string_view(file).substr(first);
    ASSERT_GE(blocks.size(), kFirstBlockSize);
    EXPECT_EQ(blocks[kMessageMarker.size()], '\0');
    expectSlots(blocks.substr(24), kMessages, kMessageCount, kMessageSlotSize, "message");

    // The search runs from the start of the file, so a stray copy of the option marker ahead of
    // its block would fail here as well.
    EXPECT_EQ(file.find(kOptionMarker), first + 24 + kMessageSlots)
        << "the option block must follow the last message slot directly";
    // Taking 23 characters from the 22-character literal includes its closing zero.
    EXPECT_EQ(blocks.substr(24 + kMessageSlots, 23), std::string_view(kOptionMarker.data(), 23));
    expectSlots(blocks.substr(24 + kMessageSlots + 23), kOptions, kOptionCount, kOptionSlotSize,
                "option");

    // What the program holds in memory is what the file holds: the texts come from there.
    EXPECT_EQ(std::memcmp(messageMarker(), blocks.data(), kFirstBlockSize), 0);

    // The response block: only the first 45 characters of its marker are searched for.
    size_t response = file.find(kResponseMarker.substr(0, kResponseMarkerReach));
    ASSERT_NE(response, std::string::npos) << "response marker not in the executable";
    std::string_view letters = std::string_view(file).substr(response);
    ASSERT_GE(letters.size(), kResponseMarker.size() + kResponseLetterCount);
    // The search leaves out the last of the marker's 46 characters, so the whole marker is
    // compared here.
    EXPECT_EQ(letters.substr(0, kResponseMarker.size()), kResponseMarker);
    letters = letters.substr(kResponseMarker.size(), kResponseLetterCount);
    // Answers stand at even positions with a separator between them, and position 11 holds a
    // carriage return: Y is the fifth answer, at 8, and N the sixth, at 10.
    EXPECT_EQ(letters[8], 'Y');
    EXPECT_EQ(letters[10], 'N');
    EXPECT_EQ(letters[0], 'Q');
    EXPECT_EQ(letters[11], '\r');
    EXPECT_EQ(std::memcmp(responseMarker(), file.data() + response,
                          kResponseMarker.size() + kResponseLetterCount),
              0);
}

}  // namespace
