// A host file read against the newest version of its volume file, so that bytes the
// volume holds already add no version. The sizes are compared first, then the bytes
// themselves: the volume keeps no digest of a version's bytes (its records' CRC-32C
// proves no sameness), so a digest would read the version all the same, and the bytes
// compared are exact and stop at the first difference.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "volume/volume.h"

namespace voltool {

struct NewestComparison {
    bool same = false;    // the host's bytes are exactly those of the newest version
    uint16_t newest = 0;  // its number; 0 when the file has none, or its newest is incomplete
    // Read from the host before a difference showed: the first `matched` bytes were the
    // newest version's (and read well from it), `ahead` the bytes read after them.
    uint64_t matched = 0;
    std::vector<uint8_t> ahead;
    int hostError = 0;  // errno of a failed read of the host
};

// Reads `fd` from where it stands until it differs from the newest version of `file`,
// or to its end. With `hostSize` known, sizes that differ are told without reading. An
// incomplete newest version, or one that cannot be read, is never the same.
NewestComparison compareWithNewest(volume::Volume& vol, const volume::Path& file, int fd,
                                   std::optional<uint64_t> hostSize);

}  // namespace voltool
