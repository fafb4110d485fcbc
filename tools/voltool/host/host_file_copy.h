// A host file's bytes as a new version of a volume file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/voltool/dos_clock.h"
#include "tools/voltool/host/newest_comparison.h"
#include "tools/voltool/progress.h"
#include "volume/volume.h"

namespace voltool {

struct CopyOutcome {
    int code = 0;            // the exit code; it has complained unless 0
    uint16_t number = 0;     // the new version's, once it is recorded (whole or not)
    bool committed = false;  // complete and synced: known to be on disk
    // Complete in the image, but the sync that makes it durable failed: the version was
    // written, yet is not known to be on disk (said, with its name).
    bool unsynced = false;
};

// Copies at most `limit` bytes of the open host file `fd` (named `host`) into a new
// version of `target` dated `stamp`, and commits it unless `leaveIncomplete`. When the
// host was read already while it was compared (`compared`), what that read comes first.
CopyOutcome copyHostFile(volume::Volume& vol, const std::string& image, int fd,
                         const std::string& host, const volume::Path& target, DosStamp stamp,
                         uint64_t limit, bool leaveIncomplete, Progress& progress,
                         const NewestComparison* compared = nullptr);

struct PutRequest {
    bool leaveIncomplete = false;  // incomplete: the version is cut off after `limit` bytes
    uint64_t limit = UINT64_MAX;
    bool force = false;  // a version even of the same bytes as the newest
    bool quiet = false;  // no progress line
};

// put and incomplete: the file `host` ("-": standard input, a pipe too) as a new version
// of the volume path `path` in `image`; the same bytes as the newest version add none
// unless forced. A regular file that cannot fit the volume's free space is refused before
// anything is written (a pipe's length is not known before its end). The new version's
// name is printed once it is committed and synced (for incomplete: once its bytes are
// written). Returns the exit code.
int putHostFile(const std::string& image, const std::string& host, const std::string& path,
                const PutRequest& request);

}  // namespace voltool
