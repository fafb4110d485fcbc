// The write-once optical volume as one append-only image file on the host.
//
// Files live in directories and have versions 1, 2, ...; writing a file adds a
// version and older versions stay readable. Bytes once committed are never rewritten,
// except by eradication, which destroys the data of erased versions unless a live
// version still shares it. Names are DOS names: upper case, 8.3, one per component.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace volume {

enum class Error {
    None,
    NotFound,        // no such file, version or entry
    PathNotFound,    // a directory on the way does not exist
    AccessDenied,    // refused by write-once rules (re-initialising a volume with data,
                     // writing over a version, a file where a directory is, ...)
    Full,            // capacity reached, or the host's disk under the image is full (the
                     // volume then refuses further work, as after Failed)
    NotInitialised,  // the volume has never been initialised
    Corrupt,         // committed data failed its checks: the volume is read-only
    Failed,          // an I/O or sync error: the volume refuses further work
    InvalidName,
};

const char* describe(Error error);

// The system's error (errno) in words, as the host tool and the emulated driver report
// it: a lock held by another program is "the image is in use by another program".
std::string describeSystemError(int error);

// Why an image could not be mounted at all: `error` as mount gave it, `cause` the
// system's error of a failed read (0: none known).
std::string describeMountFailure(Error error, int cause);

using Path = std::vector<std::string>;  // components from the root; {} is the root

struct VersionInfo {
    uint16_t number = 0;  // 1 = the first version ever written of the file
    uint32_t size = 0;
    uint16_t time = 0, date = 0;  // DOS time and date words
    uint8_t status = 0;           // 0 complete ('A'); non-zero incomplete ('I')
};

struct EntryInfo {
    std::string name;
    bool directory = false;
    uint16_t time = 0, date = 0;  // of the directory, or of the file's newest version
    uint16_t versionCount = 0;    // live versions (0 for directories)
};

// Where the store's bytes go: tests inject faults through it.
class Storage {
  public:
    virtual ~Storage() = default;
    virtual bool read(uint64_t offset, std::span<uint8_t> into) = 0;  // false on error or short
    virtual bool append(std::span<const uint8_t> bytes) = 0;
    virtual bool overwrite(uint64_t offset,
                           std::span<const uint8_t> bytes) = 0;  // eradication only
    virtual bool truncate(uint64_t size) = 0;
    virtual bool sync() = 0;
    virtual uint64_t size() = 0;
    // False for a read-only view: the volume then never writes, not even to recover.
    virtual bool writable() const { return true; }
    // The system's error (errno) of the last operation that failed; 0 when none is known.
    virtual int lastError() const { return 0; }
    // Takes the writer's lock before a change, waiting as long as the storage was opened
    // to wait; false when it cannot be had. After it, size() is the image's size now:
    // another program may have appended while this one waited.
    virtual bool claim() { return writable(); }
    // Gives the writer's lock back for a reader's once the changes are done, so that
    // other programs may read while this one waits for its user; the next claim takes
    // it again. False when the reader's lock could not be kept: another program took
    // the image in between, and what this one knows of it may be out of date.
    virtual bool release() { return true; }
    // After a failed claim or release: not even the reader's lock is held any more, so
    // another program may be writing and what this one knows may be out of date.
    virtual bool lockLost() const { return false; }
    // Appends `head` then `body` as one write (a record without copying its payload).
    virtual bool appendGathered(std::span<const uint8_t> head, std::span<const uint8_t> body) {
        std::vector<uint8_t> whole(head.begin(), head.end());
        whole.insert(whole.end(), body.begin(), body.end());
        return append(whole);
    }
};

// Entries one directory may hold: the drive's enumeration keeps a 32-bit place, so a
// name past this is refused (Full) when it would be made, never left out of a listing.
constexpr uint64_t kMaxDirectoryEntries = 0xFFFFFFFFu;

// The capacity of a volume made or mounted with capacity 0.
constexpr uint64_t kDefaultCapacity = 600ull * 1024 * 1024;

// How long an opener waits for an image another program holds: a writer for the other
// programs to let it go, a reader for a writer to finish. `waiting` is told once, when a
// wait begins, so that the user learns why nothing happens.
struct LockWait {
    std::chrono::milliseconds limit{5000};
    std::function<void()> waiting;
};

// The host file at `path` as storage; nullptr when it cannot be opened, with errno set
// (ENOENT when there is no such file, EINVAL when it is no regular file) and `why`
// saying why in words. Anything but a regular file (a directory, a FIFO, a device) is
// refused at once, never waited on.
std::unique_ptr<Storage> openFileStorage(const std::string& path, bool create, bool readOnly,
                                         std::string* why = nullptr, LockWait wait = {});

// The host file at `path` for reading and writing, locked shared as a reader's is until
// its first change, which takes the lock exclusively: while another program has the
// image open that change waits for it as `wait` says, and then fails with EWOULDBLOCK
// and nothing is written. A drive that is only read so leaves the image to other readers.
std::unique_ptr<Storage> openSharedFileStorage(const std::string& path, std::string* why = nullptr,
                                               LockWait wait = {});

// A blank volume of `capacity` (0: the default) for an image file that does not exist:
// held in memory until the first write, which makes the file; it is never made over an
// existing name or through a symbolic link (that write fails instead).
std::unique_ptr<Storage> blankImageStorage(const std::string& path, uint64_t capacity);

class VersionWriter {
  public:
    virtual ~VersionWriter() = default;
    // Appends bytes to the version; returns how many fit (fewer when the volume is full).
    virtual uint32_t write(std::span<const uint8_t> bytes, Error& error) = 0;
    virtual void setTimestamp(uint16_t time, uint16_t date) = 0;
    // Marks the version complete. Without commit (a crash, a kill) it stays incomplete.
    virtual Error commit() = 0;
};

class Volume {
  public:
    virtual ~Volume() = default;

    // Mounts an image: recovers a torn tail, builds the in-memory index. A capacity of 0
    // keeps the one recorded in the image. An empty writable storage becomes a blank
    // volume. Damaged committed data gives a read-only volume with `error` Corrupt; an
    // image that cannot be used at all gives nullptr (Corrupt, or Failed for I/O).
    static std::unique_ptr<Volume> mount(std::unique_ptr<Storage> storage, uint64_t capacity,
                                         Error& error);
    // Writes a blank (uninitialised) image; AccessDenied when the file exists already.
    static Error createBlank(const std::string& path, uint64_t capacity);

    virtual bool initialised() const = 0;
    // Refused (AccessDenied) when the volume holds any file or directory.
    virtual Error initialise(const std::string& label, uint16_t time, uint16_t date) = 0;
    virtual std::optional<std::string> label() const = 0;
    virtual uint64_t capacity() const = 0;
    virtual uint64_t freeBytes() const = 0;
    virtual bool readOnly() const = 0;
    // What mount found and did (a torn tail cut, corruption, an erasure finished), or why
    // the volume failed; empty when there was nothing to say.
    virtual std::string report() const { return {}; }
    // Changes with every event the report tells, also when its words are the same
    // again (a second refusal), so that each is told.
    virtual uint64_t reportNumber() const { return 0; }
    // Why the volume refuses further work since a write or sync failed: Full when the
    // host's disk ran full, else Failed; None while it works. A change that was done
    // though what followed it failed (an erasure's zero fill) is told by this.
    virtual Error failure() const { return Error::None; }
    // The program waits for its user: a writer's lock, once no version is being
    // written, goes back to a reader's, so that others may read meanwhile (see
    // Storage::release). The next change takes it again.
    virtual void letOthersRead() {}

    virtual Error makeDirectory(const Path& path, uint16_t time, uint16_t date) = 0;
    virtual bool isDirectory(const Path& path) const = 0;
    // Entries of a directory in the order they were made.
    virtual Error list(const Path& directory, std::vector<EntryInfo>& entries) const = 0;
    // Live versions of a file, newest first.
    virtual Error versions(const Path& file, std::vector<VersionInfo>& versions) const = 0;

    // Which stored bytes a version (0 = the newest) reads: versions that share their data
    // (shareVersion), of one file or of several, have the same key. NotFound from a volume
    // that cannot tell.
    virtual Error dataKey(const Path& file, uint16_t version, uint64_t& key) const {
        (void)file, (void)version, (void)key;
        return Error::NotFound;
    }
    // The version whose data records hold the bytes of a shared version (0 = the newest):
    // its file and number, also when it has been erased since. Nothing for a version that
    // wrote its own bytes, or no such version.
    virtual std::optional<std::pair<Path, uint16_t>> sharedSource(const Path& file,
                                                                  uint16_t version) const {
        (void)file, (void)version;
        return std::nullopt;
    }

    // Reads a version (0 = the newest) from `offset`; returns the bytes read.
    virtual Error read(const Path& file, uint16_t version, uint64_t offset, std::span<uint8_t> into,
                       uint32_t& count) = 0;
    // Starts a new version of `file` (made if new), recorded at once as incomplete.
    virtual Error createVersion(const Path& file, uint16_t time, uint16_t date,
                                std::unique_ptr<VersionWriter>& writer) = 0;
    // A new newest version of `target` that shares the data of `source` version
    // (0 = newest); it keeps the source's time and date unless new ones are given.
    virtual Error shareVersion(const Path& source, uint16_t version, const Path& target,
                               std::optional<std::pair<uint16_t, uint16_t>> timeDate) = 0;
    // Erases the newest version, or all versions, of a file.
    virtual Error eradicate(const Path& file, bool allVersions) = 0;
};

}  // namespace volume
