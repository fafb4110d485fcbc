// The write-once optical volume as one append-only image file on the host.
//
// Files live in directories and have versions 1, 2, ...; writing a file adds a
// version and older versions stay readable. Bytes once committed are never rewritten,
// except by eradication, which destroys the data of erased versions unless a live
// version still shares it. Names are DOS names: upper case, 8.3, one per component.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

using Path = std::vector<std::string>;  // components from the root; {} is the root

struct VersionInfo {
    uint16_t number = 0;  // 1 = the first version ever written of the file
    uint32_t size = 0;
    uint16_t time = 0, date = 0;  // DOS time and date words
    uint8_t status = 0;           // 0 complete ('A'); non-zero incomplete ('I')
    // Incomplete, and records that followed its last bytes were lost to damage: some of
    // what was written of it may be missing, where a crash only ever cuts what was not
    // yet written. A read gives the bytes that survive.
    bool cutByDamage = false;
};

struct EntryInfo {
    std::string name;
    bool directory = false;
    uint16_t time = 0, date = 0;  // of the directory, or of the file's newest version
    uint16_t versionCount = 0;    // live versions (0 for directories)
};

// Entries one directory may hold: the drive's enumeration keeps a 32-bit place, so a
// name past this is refused (Full) when it would be made, never left out of a listing.
constexpr uint64_t kMaxDirectoryEntries = 0xFFFFFFFFu;

// The capacity of a volume made or mounted with capacity 0.
constexpr uint64_t kDefaultCapacity = 600ull * 1024 * 1024;

class VersionWriter {
  public:
    virtual ~VersionWriter() = default;
    // Appends bytes to the version; returns how many fit (fewer when the volume is full,
    // or after a failure, which `status` gives).
    virtual uint32_t write(std::span<const uint8_t> bytes, Status& status) = 0;
    virtual void setTimestamp(uint16_t time, uint16_t date) = 0;
    // Marks the version complete. Without commit (a crash, a kill) it stays incomplete.
    virtual Status commit() = 0;
};

class Volume {
  public:
    virtual ~Volume() = default;

    // Mounts an image: recovers a torn tail, builds the in-memory index. A capacity of 0
    // keeps the one recorded in the image. An empty writable storage becomes a blank
    // volume. Damaged committed data gives a read-only volume with `status` Corrupt and
    // the damage in words; an image that cannot be used at all gives nullptr (Corrupt
    // for what is no volume image, Failed for I/O). `found` receives what the mount found
    // and did besides (a torn tail to cut, an interrupted erasure finished), "" for
    // nothing.
    static std::unique_ptr<Volume> mount(std::unique_ptr<Storage> storage, uint64_t capacity,
                                         Status& status, std::string* found = nullptr);
    // Writes a blank (uninitialised) image; AccessDenied when the file exists already.
    static Status createBlank(const std::string& path, uint64_t capacity);

    // Where the volume tells what it does of its own accord, beside the request that met
    // it (an erasure another program left unfinished, finished before this one writes).
    using Notices = std::function<void(const std::string& text)>;
    virtual void setNotices(Notices notices) { (void)notices; }

    virtual bool initialised() const = 0;
    // Refused (AccessDenied) when the volume holds any file or directory.
    virtual Status initialise(const std::string& label, uint16_t time, uint16_t date) = 0;
    virtual std::optional<std::string> label() const = 0;
    virtual uint64_t capacity() const = 0;
    virtual uint64_t freeBytes() const = 0;
    // The free bytes a new version of `file` holding `bytes` takes, its records with it:
    // with less than this free, writing it would fill the volume before its end (its
    // commit always fits).
    virtual uint64_t roomFor(const Path& file, uint64_t bytes) const {
        (void)file;
        return bytes;
    }
    virtual bool readOnly() const = 0;
    // What the damage a mount found costs, for a reader to tell: whether there is any
    // (the mount answered Corrupt), and how many versions it took whole, listed nowhere
    // (known by the ids they took, or by records of theirs that survive). Versions it cut
    // short say so themselves (VersionInfo::cutByDamage).
    struct DamageFound {
        bool any = false;
        uint64_t versionsLost = 0;
    };
    virtual DamageFound damageFound() const { return {}; }
    // The program waits for its user: a writer's lock, once no version is being
    // written, goes back to a reader's, so that others may read meanwhile (see
    // Storage::release). The next change takes it again. Fails, and so does the volume,
    // when another program took the image in between.
    virtual Status letOthersRead() { return {}; }

    virtual Status makeDirectory(const Path& path, uint16_t time, uint16_t date) = 0;
    virtual bool isDirectory(const Path& path) const = 0;
    // Entries of a directory in the order they were made.
    virtual Status list(const Path& directory, std::vector<EntryInfo>& entries) const = 0;
    // Live versions of a file, newest first.
    virtual Status versions(const Path& file, std::vector<VersionInfo>& versions) const = 0;

    // Which stored bytes a version (0 = the newest) reads: versions that share their data
    // (shareVersion), of one file or of several, have the same key. NotFound from a volume
    // that cannot tell.
    virtual Status dataKey(const Path& file, uint16_t version, uint64_t& key) const {
        (void)file, (void)version, (void)key;
        return Status(Code::NotFound);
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
    virtual Status read(const Path& file, uint16_t version, uint64_t offset,
                        std::span<uint8_t> into, uint32_t& count) = 0;
    // Where bytes [offset, offset + length) of a version (0 = the newest) lie in the image
    // file, each piece verified first as read() verifies it (the same answer for damage),
    // for a reader that has the kernel copy them from `imageDescriptor()`. NotFound from
    // a volume that cannot tell; `pieces` then stays empty.
    struct ImagePiece {
        uint64_t offset = 0;  // in the image
        uint32_t length = 0;
    };
    virtual Status locate(const Path& file, uint16_t version, uint64_t offset, uint64_t length,
                          std::vector<ImagePiece>& pieces) {
        (void)file, (void)version, (void)offset, (void)length;
        pieces.clear();
        return Status(Code::NotFound);
    }
    virtual int imageDescriptor() const { return -1; }

    // Starts a new version of `file` (made if new), recorded at once as incomplete.
    virtual Status createVersion(const Path& file, uint16_t time, uint16_t date,
                                 std::unique_ptr<VersionWriter>& writer) = 0;
    // A new newest version of `target` that shares the data of `source` version
    // (0 = newest); it keeps the source's time and date unless new ones are given.
    virtual Status shareVersion(const Path& source, uint16_t version, const Path& target,
                                std::optional<std::pair<uint16_t, uint16_t>> timeDate) = 0;
    // Erases the newest version, or all versions, of a file. When the erase record is
    // written but the zero fill of the erased data fails, the versions are gone and the
    // answer is that failure ("erased, but ..."): their bytes are still in the image until
    // the next start that may write fills them.
    virtual Status eradicate(const Path& file, bool allVersions) = 0;
};

}  // namespace volume
