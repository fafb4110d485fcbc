/*
 * Keeps the translatable texts in two writable records and gives them out by number. A constant
 * index, built at compile time, holds the addresses of the first record's markers and slots; the
 * message and option functions check the number, pick an index entry and follow it to the slot.
 * The response marker and the answer letters are read straight from the second record. Callers get
 * addresses inside the records, so text rewritten in place shows at their next read.
 */
#include "messages/catalogue.h"

#include <cstddef>
#include <utility>

namespace {

// Each block is one initialised record, so its bytes lie in the executable's data
// exactly in this order: the translation switch finds a block by its marker and
// rewrites the slots in place.
struct MessageBlock {
    char messageMarker[kMessageMarkerLength + 1];
    char messages[kMessageCount][kMessageSlotSize];
    char optionMarker[kOptionMarkerLength + 1];
    char options[kOptionCount][kOptionSlotSize];
};
// The members are all char arrays, so no padding comes between them: 24 + 64 * 74 + 23 + 18 * 25 =
// 5233 bytes. A new slot size or count has to be matched here.
static_assert(sizeof(MessageBlock) == 24 + 4736 + 23 + 450);
static_assert(offsetof(MessageBlock, optionMarker) == 24 + 4736);

// The third marker has no terminator; C++ will not fit a literal into an array without
// room for one, so it is copied character by character at compile time.
struct UnterminatedMarker {
    char text[kResponseMarkerLength];
};

struct ResponseBlock {
    UnterminatedMarker marker;
    char letters[kResponseLetterCount];
};
// The letters start at byte 46, right behind the marker, which puts the yes letter at byte 54 of
// the record.
static_assert(sizeof(ResponseBlock) == 46 + 12);

template <std::size_t N>
constexpr UnterminatedMarker unterminated(const char (&literal)[N]) {
    // N counts the literal's terminator, 47 for 46 characters, so a marker of another length does
    // not compile; the loop below stops short of that terminator.
    static_assert(N == kResponseMarkerLength + 1);
    UnterminatedMarker m{};
    for (std::size_t i = 0; i < kResponseMarkerLength; ++i) m.text[i] = literal[i];
    return m;
}

// A text's position is its number. A missing comma would join two texts, move the later ones down
// by one and leave the last slot empty, and it still compiles if the joined text fits. A message
// over 73 characters or an option name over 24 does not compile.
MessageBlock messageBlock = {
    "NLS-SUPPORT-VOLKIT-MSGS",
    {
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
        "The drive spec"  // one text, written in two pieces
        "ification must include an optical drive.",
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
    },
    "NLS-SUPPORT-MENU-ITEMS",
    {
        "Volume label",
        "No label",
        "Quit",
        "Existing date",
        "Current date",
        "Quit",
        "Share",
        "No share",
        "Quit",
        "Latest",
        "All",
        "Quit",
        "Pause",
        "No pause",
        "Quit",
        "Count",
        "No Count",
        "Quit",
    },
};

ResponseBlock responseBlock = {
    unterminated("NLS-SUPPORT-QUIT-SKIP-CONTINUE-ABORT-YES-NO==>"),
    {'Q', '-', 'S', '-', 'C', '-', 'A', '-', 'Y', '-', 'N', '\r'},
};

struct Index {
    const char* entries[kIndexSize];
};

// Expands both number sequences into one list: the message marker at entry 0, messages at 1 to 64,
// the option marker at 65, options at 66 to 83. The order must agree with the kIndex constants,
// which the lookups add to a number.
template <std::size_t... M, std::size_t... O>
constexpr Index buildIndex(std::index_sequence<M...>, std::index_sequence<O...>) {
    return Index{{messageBlock.messageMarker, messageBlock.messages[M]...,
                  messageBlock.optionMarker, messageBlock.options[O]...}};
}

// Fixed at build time: a translation rewrites slot contents, never the index.
constinit const Index textIndex =
    buildIndex(std::make_index_sequence<kMessageCount>{}, std::make_index_sequence<kOptionCount>{});

}  // namespace

const char* const* catalogueIndex() {
    return textIndex.entries;
}

// Gives the place of the entry, so message 40 yields the address of entry 41. Outside 0 to 63 the
// result is null, to be checked before it is followed.
const char* const* messageEntry(int number) {
    if (number < 0 || number >= kMessageCount) return nullptr;
    return &textIndex.entries[kIndexFirstMessage + number];
}

const char* const* optionEntry(int number) {
    if (number < 0 || number >= kOptionCount) return nullptr;
    return &textIndex.entries[kIndexFirstOption + number];
}

// A number out of range gives an empty text, never null, so the result can be printed without a
// check.
const char* messageText(int number) {
    const char* const* entry = messageEntry(number);
    return entry ? *entry : "";
}

const char* optionName(int number) {
    const char* const* entry = optionEntry(number);
    return entry ? *entry : "";
}

const char* messageMarker() {
    return textIndex.entries[kIndexMessageMarker];
}
const char* optionMarker() {
    return textIndex.entries[kIndexOptionMarker];
}
// No zero byte parts the marker from the first answer letter, so a string function would run on
// into the letters.
const char* responseMarker() {
    return responseBlock.marker.text;
}

// Read from the record at each call, so a letter rewritten by a translation counts from the next
// call on.
char yesLetter() {
    return responseBlock.letters[kYesLetterOffset];
}
char noLetter() {
    return responseBlock.letters[kNoLetterOffset];
}
