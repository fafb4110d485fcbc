// The version enumeration request (device-control read, request code 1) and the entry
// area the driver fills. Shared by the listing and by PROMOTE's all-versions form,
// which never run at the same time.
#pragma once

#include <cstdint>

#include "platform/byte_order.h"

constexpr uint16_t kVersionQuerySize = 30;
constexpr uint16_t kVersionEntrySize = 36;

// Subfunctions.
constexpr uint8_t kNextVersion = 3;  // also the first query of a search
constexpr uint8_t kNextFile = 2;
// Attributes asked for by the first query: read-only, hidden, system, directory.
constexpr uint8_t kSearchAttributes = 0x17;
constexpr uint8_t kDirectoryAttribute = 0x10;

struct VersionQuery {
    uint8_t bytes[kVersionQuerySize];

    enum Offset : uint8_t {
        kRequestCode = 0,
        kSubfunction = 2,
        kAttributes = 3,
        kStatusFlag = 4,
        kVersionCount = 6,
        kVersion = 8,
        kVersionIndex = 10,
        kPathPointer = 12,
        kPathLength = 16,
        kEntryPointer = 18,
        kFileSize = 22,
        kFileTime = 26,
        kFileDate = 28,
    };
    uint16_t word(Offset at) const { return platform::loadWord(bytes + at); }
    void setWord(Offset at, uint16_t value) { platform::storeWord(bytes + at, value); }
    uint32_t fileSize() const { return platform::loadDword(bytes + kFileSize); }
};

struct VersionEntry {
    uint8_t driverPrivate[16];  // the driver's search cursor
    char entryName[20];
};

static_assert(sizeof(VersionQuery) == kVersionQuerySize);
static_assert(sizeof(VersionEntry) == kVersionEntrySize);

VersionQuery& versionQuery();
VersionEntry& versionEntry();

// Fills the query for the first query of a search for `searchText` (which must live in
// the PC's memory), as both the listing and PROMOTE start.
void startVersionSearch(const char* searchText);
// Sends the query to drive `drive` (A = 1): 0 when the driver answered, 1 when it failed.
int sendVersionQuery(uint8_t drive);
