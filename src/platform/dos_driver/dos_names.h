// DOS paths on the driver's drive, cleaned as DOS cleans them (upper case, '/' as '\',
// "." and "..", names cut to 8.3, a version suffix split off the last name) and
// resolved against the resident index.
#pragma once

#include <cstdint>

#include "platform/dos_driver/dos_errors.h"

namespace resident {

constexpr uint16_t kMaxPathText = 127;
constexpr uint16_t kMaxDirectoryText = 63;
constexpr uint16_t kMaxParts = 32;

enum class PathUse : uint8_t { File, Search, Directory };

struct CleanPath {
    uint16_t count = 0;         // names, the last one included
    char parts[kMaxParts][12];  // NUL-padded
    bool endsInSeparator = false;
    bool hasSuffix = false;
    uint16_t version = 0;       // the suffix: 0 the newest ("[.]"), else the number
    bool suffixInRange = true;  // false: "[0]" or past 65535, which no version has
};

// Cleans `text` (its drive letter, if any, already taken off). Relative text starts at
// `current` (the drive's current directory, "" at the root); `rootOnly` refuses it.
DosError cleanPath(const char* text, uint16_t length, const char* current, PathUse use,
                   bool rootOnly, CleanPath& out);

// The directory the first `count` names lead to: PathNotFound when one is missing.
DosError findDirectory(const CleanPath& path, uint16_t count, uint16_t& directory);

// A name as an 11-character FCB field; '*' fills the rest of its part with '?'.
void fcbName(const char* name, char* fcb);
bool fcbMatch(const char* pattern, const char* fcb);
// Whether an entry of `attributes` is found by a search for `search`.
bool attributesMatch(uint8_t attributes, uint8_t search);

}  // namespace resident
