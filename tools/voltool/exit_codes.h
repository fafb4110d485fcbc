// Exit codes of voltool, fixed so that scripts can tell the outcomes apart.
#pragma once

namespace voltool {

enum ExitCode : int {
    kOk = 0,
    kRefused = 1,     // the volume refused the operation (not found, exists, full, ...)
    kUsage = 2,       // the command line is wrong
    kTornTail = 3,    // check: an unfinished write at the end (cut at the next write)
    kCorrupt = 4,     // check or any command: committed data damaged, or not an image
    kIoError = 5,     // reading or writing a host file failed
    kUnfinished = 6,  // check: an interrupted erasure still to be finished
    // verify: sealed data zero-filled by an erasure made after the seal
    kErasedAfterSeal = 7,
    // repair: a torn tail or a damaged last record was cut off (named on stderr)
    kRepaired = 8,
    kIncomplete = 9,  // get: the version is incomplete; only what was recorded was copied
};

}  // namespace voltool
