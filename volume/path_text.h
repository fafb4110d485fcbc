// Volume paths and version suffixes as text: the one grammar the host side reads a
// suffix by and the one way it shows a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "volume/format.h"
#include "volume/volume.h"

namespace volume {

// "\DIR\A.TXT" for {"DIR", "A.TXT"}; "\" for the root.
std::string showPath(const Path& path);
// The same text appended to `text`, which keeps its room (for text made often).
void appendPath(std::string& text, const Path& path);

constexpr size_t kMaxVersionDigits = 5;

// What stands between the brackets of a version suffix: "." for the newest version, or
// a number of 1 to kMaxVersionDigits digits. Whether the number names a version is the
// reader's to judge (versionInRange): DOS hands "[0]" on and the drive refuses it.
struct VersionSuffix {
    enum class Kind : uint8_t { Malformed, Newest, Number };
    Kind kind = Kind::Malformed;
    uint32_t number = 0;
};
VersionSuffix readVersionSuffix(std::string_view inside);

constexpr bool versionInRange(uint32_t number) {
    return number >= 1 && number <= kMaxVersionNumber;
}

}  // namespace volume
