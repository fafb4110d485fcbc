// Volume paths as the tool takes them: \DIR\NAME.EXT, optionally ending in [n] or [.].
#pragma once

#include <cstdint>
#include <string>

#include "volume/path_text.h"
#include "volume/volume.h"

namespace voltool {

struct VolumePath {
    volume::Path path;
    uint16_t version = 0;  // 0: the newest
    bool versioned = false;
};

// Upper-cases, splits at '\' or '/', and takes the version suffix off the last part
// when `allowVersion`; false (with `why`) for an empty component or a bad suffix.
bool parseVolumePath(const std::string& text, bool allowVersion, VolumePath& out, std::string& why);
// The same, complaining of a path it refuses.
bool takeVolumePath(const std::string& text, bool allowVersion, VolumePath& out);

using volume::showPath;

}  // namespace voltool
