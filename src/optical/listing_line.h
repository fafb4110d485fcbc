// One line of the version listing: 79 columns in a fixed layout.
#pragma once

#include <cstdint>

constexpr int kListingWidth = 79;

struct ListingLine {
    char text[kListingWidth + 1];
};

// 79 blanks, terminated.
void blankListingLine(ListingLine& line);
// The entry's name in columns 0 to 12: the name from column 0, the '.' as a blank in
// column 8, the extension from column 9. Reads at most `capacity` bytes of `name`.
void putEntryName(ListingLine& line, const char* name, int capacity);
// A directory: "<DIR>", its date and time.
void putDirectory(ListingLine& line, uint16_t date, uint16_t time);
// One version: size, date, time, status letter, version number and, in the count form,
// the count of versions and "version(s)" (the line then ends after it).
void putVersion(ListingLine& line, uint32_t size, uint16_t date, uint16_t time, uint8_t status,
                uint16_t version, uint16_t versionCount, bool countForm);
