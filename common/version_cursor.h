// A version search's place, as both optical drivers (the emulated PC's and the DOS
// executable's resident one) keep it in the 16 private bytes at the start of a
// VersionEntry: 0-3 the current entry's index in its directory (all 32 bits: no
// directory is too big to be seen whole); 4 a marker (high nibble A) and the state flags;
// 5 the search's attributes; 6-7 the number of the version last reported; 8-11 a hash of
// the search text; 12-13 that version's place, newest first (so that the next one is
// found without a search); 14-15 a check word over bytes 0 to 13. Nothing here needs
// more than <cstdint>.
#pragma once

#include <cstdint>

#include "common/byte_order.h"

namespace common {

struct VersionCursor {
    enum : uint8_t { kVersionReported = 1, kIndexed = 2, kEnded = 4 };
    static constexpr uint8_t kMarker = 0xA0;
    static constexpr int kBytes = 16;
    uint8_t flags = 0;
    uint8_t attributes = 0;
    uint32_t index = 0;
    uint16_t lastVersion = 0;
    uint32_t search = 0;
    uint16_t lastPlace = 0;
};

// The search's hash (bytes 8-11): FNV-1a over its path as parsed, each part followed by
// a backslash, so that "E:\A\*.*" and "\A\*.*" are one search.
constexpr uint32_t kSearchHashStart = 2166136261u;
inline uint32_t searchHashAdd(uint32_t hash, uint8_t byte) {
    return (hash ^ byte) * 16777619u;
}

inline uint16_t versionCursorCheck(const uint8_t* p) {
    uint16_t sum = 0x5AA5;
    for (int i = 0; i < 14; ++i) sum = static_cast<uint16_t>((sum << 1 | sum >> 15) ^ p[i]);
    return sum;
}

inline void storeVersionCursor(uint8_t* entry, const VersionCursor& c) {
    for (int i = 0; i < VersionCursor::kBytes; ++i) entry[i] = 0;
    storeU32(entry, c.index);
    entry[4] = static_cast<uint8_t>(VersionCursor::kMarker | c.flags);
    entry[5] = c.attributes;
    storeU16(entry + 6, c.lastVersion);
    storeU32(entry + 8, c.search);
    storeU16(entry + 12, c.lastPlace);
    storeU16(entry + 14, versionCursorCheck(entry));
}

// False for bytes no driver wrote (the program's own zeros, another driver's, damage).
inline bool loadVersionCursor(const uint8_t* entry, VersionCursor& c) {
    if ((entry[4] & 0xF0) != VersionCursor::kMarker ||
        loadU16(entry + 14) != versionCursorCheck(entry))
        return false;
    c.index = loadU32(entry);
    c.flags = entry[4] & 0x0F;
    c.attributes = entry[5];
    c.lastVersion = loadU16(entry + 6);
    c.search = loadU32(entry + 8);
    c.lastPlace = loadU16(entry + 12);
    return true;
}

}  // namespace common
