// A host file's bytes as a new version of a volume file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/voltool/dos_clock.h"
#include "volume/volume.h"

namespace voltool {

struct CopyOutcome {
    int code = 0;           // the exit code; it has complained unless 0
    bool recorded = false;  // a version was recorded, whole or (cut off) incomplete
};

// Copies at most `limit` bytes of the open host file `fd` (named `host`) into a new
// version of `target` dated `stamp`, and commits it unless `leaveIncomplete`.
CopyOutcome copyHostFile(volume::Volume& vol, const std::string& image, int fd,
                         const std::string& host, const volume::Path& target, DosStamp stamp,
                         uint64_t limit, bool leaveIncomplete);

// put and incomplete: the file `host` (at most `limit` bytes) as a new version of the
// volume path `path` in `image`, committed unless `leaveIncomplete`; the new version's
// name is printed once it is recorded. Returns the exit code.
int putHostFile(const std::string& image, const std::string& host, const std::string& path,
                bool leaveIncomplete, uint64_t limit);

}  // namespace voltool
