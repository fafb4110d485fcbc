#include "optical/listing_line.h"

#include <cstring>

#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/clock_words.h"
#include "platform/runtime.h"

namespace {

enum Column : int {
    kNameColumn = 0,
    kNameEnd = 13,
    kExtensionColumn = 9,
    kSizeColumn = 13,
    kDateColumn = 23,
    kTimeColumn = 33,
    kStatusColumn = 42,
    kVersionColumn = 45,
    kCountColumn = 52,
    kCountTextColumn = 58,
    kVersionFieldsEnd = 60,
};
constexpr int kDateWidth = 8;
constexpr int kTimeWidth = 6;

// Copies at most `limit` characters of `text` from `column`, without its terminator and
// never past column 78: a number longer than its field runs on to the right.
void putText(ListingLine& line, int column, const char* text, int limit) {
    for (int i = 0; text[i] != 0 && i < limit && column + i < kListingWidth; ++i) {
        line.text[column + i] = text[i];
    }
}

void putDateAndTime(ListingLine& line, uint16_t date, uint16_t time) {
    char text[kDateTextSize > kTimeTextSize ? kDateTextSize : kTimeTextSize];
    putText(line, kDateColumn, formatDate(date, text), kDateWidth);
    putText(line, kTimeColumn, formatTime(time, text), kTimeWidth);
}

}  // namespace

void blankListingLine(ListingLine& line) {
    std::memset(line.text, ' ', kListingWidth);
    line.text[kListingWidth] = 0;
}

void putEntryName(ListingLine& line, const char* name, int capacity) {
    int column = kNameColumn;
    for (int i = 0; i < capacity && name[i] != 0 && column < kNameEnd; ++i) {
        if (name[i] == '.') {
            column = kExtensionColumn;
            continue;
        }
        line.text[column++] = name[i];
    }
}

void putDirectory(ListingLine& line, uint16_t date, uint16_t time) {
    putText(line, kSizeColumn, "<DIR>", 5);
    putDateAndTime(line, date, time);
}

void putVersion(ListingLine& line, uint32_t size, uint16_t date, uint16_t time, uint8_t status,
                uint16_t version, uint16_t versionCount, bool countForm) {
    std::memset(line.text + kSizeColumn, ' ', kVersionFieldsEnd - kSizeColumn);
    char number[12];
    // Sizes are shown unsigned: a version of 2 GiB or more must not read as negative,
    // and the ten digits of the largest size still end before the date column.
    platform::formatText(number, sizeof number, "%8lu", static_cast<unsigned long>(size));
    putText(line, kSizeColumn, number, kListingWidth);
    putDateAndTime(line, date, time);
    line.text[kStatusColumn] = status == 0 ? 'A' : 'I';
    platform::formatText(number, sizeof number, "%5u", unsigned{version});
    putText(line, kVersionColumn, number, kListingWidth);
    if (!countForm) return;
    platform::formatText(number, sizeof number, "%5u", unsigned{versionCount});
    putText(line, kCountColumn, number, kListingWidth);
    const char* versionsText = messageText(kMsgVersions);
    putText(line, kCountTextColumn, versionsText, kListingWidth);
    int end = kCountTextColumn + static_cast<int>(std::strlen(versionsText));
    line.text[end < kListingWidth ? end : kListingWidth] = 0;
}
