// The volume on an image file: the implementation behind Volume.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "volume/index.h"
#include "volume/replay.h"
#include "volume/volume.h"

namespace volume {

class ImageWriter;

// What the replay found, kept for the report.
struct Finding {
    ImageState state;
    uint64_t faultOffset;
    std::string faultReason;
    uint64_t faultCount;
    uint64_t imageSize;
    uint64_t validEnd;
};

class ImageVolume : public Volume {
  public:
    ImageVolume(std::unique_ptr<Storage> storage, Replay&& replay, uint64_t capacity);
    ~ImageVolume() override;

    // Mount's work after the replay: the state the image was found in, and any erasure
    // a crash interrupted finished. False when finishing failed.
    bool settle(const Finding& finding);

    bool initialised() const override { return index_.initialised; }
    Error initialise(const std::string& label, uint16_t time, uint16_t date) override;
    std::optional<std::string> label() const override;
    uint64_t capacity() const override { return capacity_; }
    uint64_t freeBytes() const override { return capacity_ > used() ? capacity_ - used() : 0; }
    bool readOnly() const override { return corrupt_ || !storage_->writable(); }
    std::string report() const override { return report_; }
    uint64_t reportNumber() const override { return reportNumber_; }
    Error failure() const override { return failure_; }
    void letOthersRead() override;

    Error makeDirectory(const Path& path, uint16_t time, uint16_t date) override;
    bool isDirectory(const Path& path) const override;
    Error list(const Path& directory, std::vector<EntryInfo>& entries) const override;
    Error versions(const Path& file, std::vector<VersionInfo>& versions) const override;
    std::optional<std::pair<Path, uint16_t>> sharedSource(const Path& file,
                                                          uint16_t version) const override;
    Error read(const Path& file, uint16_t version, uint64_t offset, std::span<uint8_t> into,
               uint32_t& count) override;
    Error dataKey(const Path& file, uint16_t version, uint64_t& key) const override;
    Error createVersion(const Path& file, uint16_t time, uint16_t date,
                        std::unique_ptr<VersionWriter>& writer) override;
    Error shareVersion(const Path& source, uint16_t version, const Path& target,
                       std::optional<std::pair<uint16_t, uint16_t>> timeDate) override;
    Error eradicate(const Path& file, bool allVersions) override;

    // Used by the writers: `pending` holds a writer's bytes not yet in a record.
    uint32_t writeData(uint32_t version, std::vector<uint8_t>& pending,
                       std::span<const uint8_t> bytes, Error& error);
    Error flushData(uint32_t version, std::vector<uint8_t>& pending);
    Error commitVersion(uint32_t version, uint16_t time, uint16_t date);
    void writerGone(uint32_t version);

  private:
    using Meta = std::variant<InitRecord, DirectoryRecord, FileRecord, VersionRecord, CommitRecord,
                              EraseRecord, WipedRecord>;

    Error usable(bool changing) const;
    // Before an operation that changes the image: usable, the writer's lock taken (it may
    // wait for another program), what another program appended meanwhile read in, and an
    // erasure the mount could not finish finished.
    Error beginChange();
    // The writer's lock, and what another program appended meanwhile read in;
    // AccessDenied, the volume still sound, when another program keeps the image.
    Error takeLock();
    // What another program appended since this volume's image was `before` bytes long.
    Error followAppends(uint64_t before);
    bool tornTailStands();
    // Marks the volume failed; the storage's system error joins `what` for its faults.
    Error fail(const std::string& what, bool storageFault = true);
    // The image's end once every writer's gathered bytes are written.
    uint64_t used() const { return end_ + gathered_; }
    bool fits(uint64_t bytes) const { return used() <= capacity_ && bytes <= capacity_ - used(); }
    // Appends records as one write, then applies them to the index. `mustFit`: Full, and
    // nothing written, when they would not fit the capacity.
    Error appendMeta(std::vector<Meta> records, bool mustFit = false);
    Error appendBytes(std::span<const uint8_t> framed, std::span<const uint8_t> more = {});
    Error sync();
    // One data record of `version` holding `bytes`.
    Error appendData(uint32_t version, std::span<const uint8_t> bytes);
    Error wipe(uint64_t eraseSequence, const std::vector<uint32_t>& owners);
    // Every erasure whose zero fill a crash interrupted.
    Error finishErasures();
    // Before the first change: an erasure the mount left unfinished is finished first.
    Error finishPendingErasures();

    // Extent `i` of `owner` verified against its record (read whole, checksummed), for a
    // read that reaches it; Corrupt when it fails, and so for every later read.
    Error verifyExtent(uint32_t owner, size_t i, const Extent& x);

    // `path` is a span so that a file's parent is looked up without a copy of its path.
    Error findDirectory(std::span<const std::string> path, uint32_t& dir) const;
    // The directory holding the last component of `path` (which is then not empty).
    Error findParent(const Path& path, uint32_t& dir) const;
    Error findFile(const Path& path, uint32_t& file) const;
    Error findVersion(const Path& path, uint16_t number, uint32_t& version) const;
    // A new version's file: the existing one, or a File record to make it.
    Error prepareFile(const Path& path, uint32_t& file, std::vector<Meta>& records,
                      uint16_t& number) const;
    VersionInfo info(uint32_t version) const;

    std::unique_ptr<Storage> storage_;
    VolumeIndex index_;
    uint64_t capacity_;
    uint32_t tag_;
    uint64_t nextSequence_;
    uint64_t end_;                     // end of the last whole record
    std::optional<uint64_t> tailCut_;  // torn bytes to cut before the next append
    std::vector<uint8_t> tornHead_;    // their first bytes as the mount found them
    bool corrupt_ = false;
    bool failed_ = false;
    Error failure_ = Error::None;  // what fail() answered
    bool claimed_ = false;         // the writer's lock is this volume's
    std::string report_;
    uint64_t reportNumber_ = 0;
    std::unordered_map<uint32_t, ImageWriter*> writers_;  // by the version each writes
    uint64_t gathered_ = 0;       // bytes writers hold for records not yet written, with headers
    std::vector<uint8_t> frame_;  // metadata records being appended
    // The last data record a read verified, whole: reads of it in smaller pieces, as a
    // copy makes them, cost one read of the image.
    std::vector<uint8_t> verifiedRecord_;
    uint64_t verifiedPayload_ = 0;  // its payload's offset in the image; 0: none
};

}  // namespace volume
