// Where a volume's bytes go: the image file on the host, a blank disc held in memory
// until its first write, or a test's storage that injects faults. Every failure is a
// status with the system's words; the store adds what it was doing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "volume/status.h"

namespace volume {

class Storage {
  public:
    virtual ~Storage() = default;
    // Fails also for a read past the end (the file was cut short).
    virtual Status read(uint64_t offset, std::span<uint8_t> into) = 0;
    virtual Status append(std::span<const uint8_t> bytes) = 0;
    virtual Status overwrite(uint64_t offset, std::span<const uint8_t> bytes) = 0;  // erasure
    virtual Status truncate(uint64_t size) = 0;
    virtual Status sync() = 0;
    virtual uint64_t size() = 0;
    // False for a read-only view: the volume then never writes, not even to recover.
    virtual bool writable() const { return true; }
    // Takes the writer's lock before a change, waiting as long as the storage was opened
    // to wait; InUse when another program kept it that long. After it, size() is the
    // image's size now: another program may have appended while this one waited.
    virtual Status claim() {
        return writable() ? Status() : Status(Code::AccessDenied, "the image is open read-only");
    }
    // Gives the writer's lock back for a reader's once the changes are done, so that
    // other programs may read while this one waits for its user; the next claim takes
    // it again. Fails when the reader's lock could not be kept: another program took
    // the image in between, and what this one knows of it may be out of date.
    virtual Status release() { return {}; }
    // After a failed claim or release: not even the reader's lock is held any more, so
    // another program may be writing and what this one knows may be out of date.
    virtual bool lockLost() const { return false; }
    // The host file's descriptor, for a reader that has the kernel move verified bytes
    // (-1 where the bytes are not in one: a blank disc, a test's storage).
    virtual int descriptor() const { return -1; }
    // Appends `head` then `body` as one write (a record without copying its payload).
    virtual Status appendGathered(std::span<const uint8_t> head, std::span<const uint8_t> body) {
        std::vector<uint8_t> whole(head.begin(), head.end());
        whole.insert(whole.end(), body.begin(), body.end());
        return append(whole);
    }
};

// How long an opener waits for an image another program holds: a writer for the other
// programs to let it go, a reader for a writer to finish. `waiting` is told once, when a
// wait begins, so that the user learns why nothing happens.
struct LockWait {
    std::chrono::milliseconds limit{5000};
    std::function<void()> waiting;
};

// The host file at `path` as storage, in `out`. NotFound when there is no such file,
// NotAFile when it is no regular file (a directory, a FIFO, a device: refused at once,
// never waited on), InUse when another program held it past the wait, AccessDenied
// without the permission; the words say which.
Status openFileStorage(const std::string& path, bool create, bool readOnly,
                       std::unique_ptr<Storage>& out, LockWait wait = {});

// The host file at `path` for reading and writing, locked shared as a reader's is until
// its first change, which takes the lock exclusively: while another program has the
// image open that change waits for it as `wait` says, and then fails (InUse) with
// nothing written. A drive that is only read so leaves the image to other readers.
Status openSharedFileStorage(const std::string& path, std::unique_ptr<Storage>& out,
                             LockWait wait = {});

// A blank volume of `capacity` (0: the default) for an image file that does not exist:
// held in memory until the first write, which makes the file; it is never made over an
// existing name or through a symbolic link (that write fails instead).
std::unique_ptr<Storage> blankImageStorage(const std::string& path, uint64_t capacity);

}  // namespace volume
