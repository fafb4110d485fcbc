// VLIST: the listing of a directory of the optical volume on standard output.
#include "optical/version_listing.h"

#include <cstring>

#include "control/request_state.h"
#include "messages/catalogue.h"
#include "messages/dos_error.h"
#include "messages/dos_error_text.h"
#include "messages/message_numbers.h"
#include "optical/driver_interface.h"
#include "optical/listing_line.h"
#include "optical/version_query.h"
#include "platform/data_segment.h"
#include "platform/registers.h"
#include "platform/runtime.h"
#include "screen/break_handler.h"
#include "screen/cells.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "screen/transfer.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kHeadingLines = 3;
constexpr int kLabelOffset = 30;  // the name field of a find result
constexpr int kLabelLength = 12;

// The DTA of the volume-label search and the search text it is made with.
struct LabelSearch {
    uint8_t area[128];
    char searchText[8];
};

// DOS console input without echo; a zero byte (an extended key) takes one more read.
uint8_t readConsoleKey() {
    platform::Registers in, out;
    in.ax = platform::makeWord(0x08, 0);
    platform::callInterrupt(0x21, in, out);
    return out.al();
}

void waitForKey() {
    if (readConsoleKey() == 0) readConsoleKey();
}

void printVolumeLine(const RequestState& request) {
    LabelSearch& search = platform::dosRecord<LabelSearch>();
    std::memset(search.area, ' ', sizeof search.area);
    platform::Registers in, out;
    in.ax = platform::makeWord(0x1A, 0);
    in.dx = platform::farOf(search.area).offset;
    platform::callInterrupt(0x21, in, out);

    search.searchText[0] = request.drive[0];
    std::memcpy(search.searchText + 1, ":\\*.*", 6);
    in.ax = platform::makeWord(0x4E, 0);
    in.cx = 0x08;  // volume label
    in.dx = platform::farOf(search.searchText).offset;
    platform::callInterrupt(0x21, in, out);

    char label[kLabelLength + 1];
    std::memcpy(label, search.area + kLabelOffset, kLabelLength);
    label[kLabelLength] = 0;  // a label that fills the field is still cut here
    platform::printOut("\n%s %c %s %s\n", messageText(kMsgVolumeInDrive), request.drive[0],
                       messageText(kMsgVolumeIs), label);
}

// Appends the wild-card part to the path. 0 when it does not fit the buffer: then there
// is nothing such a path could match, and no other path is searched instead.
int makeSearchText(char* path, bool wholeDirectory) {
    const char* suffix;
    size_t length = std::strlen(path);
    if (wholeDirectory) {
        suffix = length > 0 && path[length - 1] == '\\' ? "*.*" : "\\*.*";
    } else {
        suffix = std::strchr(path, '.') == nullptr ? ".*" : "";
    }
    size_t more = std::strlen(suffix);
    if (length + more >= static_cast<size_t>(kPathSize)) return 0;
    std::memcpy(path + length, suffix, more + 1);
    return 1;
}

void printHeading(const char* searchText) {
    char directory[kPathSize + 2];
    std::strcpy(directory, searchText);
    char* last = std::strrchr(directory, '\\');
    if (last != nullptr) *last = 0;
    if (std::strlen(directory) == 2) std::strcat(directory, "\\");
    platform::printOut("%s %s\n\n", messageText(kMsgDirectoryOf), directory);
}

struct Listing {
    uint8_t drive;
    bool countForm;
    bool pause;
    int rows;
    int lineCounter;
    int entryCounter;
    ListingLine line;
};

void pageTest(Listing& listing) {
    if (listing.lineCounter < listing.rows - 1) return;
    listing.lineCounter = 0;
    if (!listing.pause) return;
    // The prompt stands on the row after the page's last line. With a blank row before
    // it, as the heading's pause once had, every page after the first pushed one listed
    // line off the screen before anyone could read it.
    platform::printOut("%s", messageText(kMsgPressAnyKey));
    waitForKey();
    platform::printOut("\n");
}

// Esc or Ctrl-Break ends the listing; other keys typed meanwhile are dropped.
bool stopRequested() {
    if (breakRequested != 0) {
        breakRequested = 0;
        // The break also queued a key word; left there it would answer the final
        // "Press any key" at once and the totals would flash by unseen.
        flushKeys();
        return true;
    }
    if (keyWaiting()) {
        uint8_t key = readConsoleKey();
        if (key == kEsc) {
            flushKeys();
            return true;
        }
        if (key == 0) readConsoleKey();
    }
    return false;
}

void printLine(Listing& listing) {
    platform::printOut("%s\n", listing.line.text);
    ++listing.entryCounter;
    ++listing.lineCounter;
}

// One entry: a directory line, or the lines of a file's versions. The caller makes
// the next-file query.
void listEntry(Listing& listing) {
    VersionQuery& q = versionQuery();
    blankListingLine(listing.line);
    putEntryName(listing.line, versionEntry().entryName, sizeof versionEntry().entryName);
    q.bytes[VersionQuery::kSubfunction] = kNextVersion;

    if (q.bytes[VersionQuery::kAttributes] & kDirectoryAttribute) {
        putDirectory(listing.line, q.word(VersionQuery::kFileDate),
                     q.word(VersionQuery::kFileTime));
        printLine(listing);
        return;
    }
    int failed = sendVersionQuery(listing.drive);
    while (!failed) {
        putVersion(listing.line, q.fileSize(), q.word(VersionQuery::kFileDate),
                   q.word(VersionQuery::kFileTime), q.bytes[VersionQuery::kStatusFlag],
                   q.word(VersionQuery::kVersion), q.word(VersionQuery::kVersionCount),
                   listing.countForm);
        printLine(listing);
        pageTest(listing);
        std::memset(listing.line.text, ' ', 13);
        failed = sendVersionQuery(listing.drive);
        if (listing.countForm) break;
    }
}

void printTotals(const Listing& listing) {
    platform::Registers in, out;
    in.ax = platform::makeWord(0x36, 0);
    in.dx = listing.drive;
    platform::callInterrupt(0x21, in, out);
    unsigned long freeBytes = static_cast<unsigned long>(uint32_t{out.bx} * out.cx * out.ax);
    platform::printOut("       File(s) %d      %lu bytes free", listing.entryCounter, freeBytes);
}

void reportDriveNotReady(int interactive) {
    char buffer[kDosErrorTextSize];
    platform::printOut("%s\n", dosErrorText(kDosDriveNotReady, buffer));
    if (!interactive) platform::exitProgram(kListingNotMadeExit);
    platform::printOut("\n%s", messageText(kMsgPressAnyKey));
    waitForKey();
}

}  // namespace

void listVersions(int interactive) {
    RequestState& request = requestState();
    if (checkDriver() != 0) return;
    if (interactive) {
        clearScreen();
        refreshScreen();
    }
    printVolumeLine(request);
    if (request.pathNotFound) {
        platform::printOut("%s\n", messageText(kMsgInvalidDirectory));
        if (interactive) {
            platform::printOut("\n%s", messageText(kMsgPressAnyKey));
            waitForKey();
        }
        return;
    }

    Listing listing{};
    listing.drive = driveNumber(request);
    listing.countForm = request.countOnly != 0;
    listing.pause = request.pauseListing != 0;
    listing.rows = displayInfo().rows;
    listing.lineCounter = kHeadingLines;

    int searchable = makeSearchText(request.primaryPath, request.wholeDirectory != 0);
    printHeading(request.primaryPath);
    int failed = 1;
    if (searchable) {
        startVersionSearch(request.primaryPath);
        failed = sendVersionQuery(listing.drive);
        // A drive that is not ready (its image held by a writer, missing or blank) has
        // nothing listed: totals of 0 files would tell a script the volume is empty.
        if (failed && lastDosError() == kDosDriveNotReady) {
            reportDriveNotReady(interactive);
            return;
        }
    }
    while (!failed) {
        if (stopRequested()) break;
        listEntry(listing);
        pageTest(listing);
        versionQuery().bytes[VersionQuery::kSubfunction] = kNextFile;
        failed = sendVersionQuery(listing.drive);
        versionQuery().setWord(VersionQuery::kVersion, 1);
    }
    if (listing.entryCounter == 0) platform::printOut("%s\n\n", messageText(kMsgFileNotFound));
    printTotals(listing);
    if (interactive) {
        platform::printOut("\n%s", messageText(kMsgPressAnyKey));
        waitForKey();
    }
}
