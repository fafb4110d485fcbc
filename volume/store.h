// The volume on an image file: the implementation behind Volume. Its work lies in rooms
// of one job each: store.cpp the requests themselves, mount.cpp what a mount settles,
// image_lock.cpp the writer's lock and what another program appended, erasure.cpp the
// erasure and its zero fill, version_writer.cpp the gathering of a version's bytes into
// data records; the records are framed by RecordWriter and found by lookup.h.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "volume/index.h"
#include "volume/record_writer.h"
#include "volume/replay.h"
#include "volume/volume.h"

namespace volume {

class ImageWriter;

// What the replay found, kept for what the mount settles and says.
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

    // Mount's work after the replay: the state the image was found in, told in `found`
    // (damage in the status, Corrupt), and any erasure a crash interrupted finished.
    Status settle(const Finding& finding, std::string& found);

    bool initialised() const override { return index_.initialised; }
    Status initialise(const std::string& label, uint16_t time, uint16_t date) override;
    std::optional<std::string> label() const override;
    uint64_t capacity() const override { return capacity_; }
    uint64_t freeBytes() const override { return capacity_ > used() ? capacity_ - used() : 0; }
    uint64_t roomFor(const Path& file, uint64_t bytes) const override;
    bool readOnly() const override { return corrupt_ || !storage_->writable(); }
    DamageFound damageFound() const override { return {corrupt_, versionsLost_}; }
    void setNotices(Notices notices) override { notices_ = std::move(notices); }
    Status letOthersRead() override;

    Status makeDirectory(const Path& path, uint16_t time, uint16_t date) override;
    bool isDirectory(const Path& path) const override;
    Status list(const Path& directory, std::vector<EntryInfo>& entries) const override;
    Status versions(const Path& file, std::vector<VersionInfo>& versions) const override;
    std::optional<std::pair<Path, uint16_t>> sharedSource(const Path& file,
                                                          uint16_t version) const override;
    Status read(const Path& file, uint16_t version, uint64_t offset, std::span<uint8_t> into,
                uint32_t& count) override;
    Status dataKey(const Path& file, uint16_t version, uint64_t& key) const override;
    Status locate(const Path& file, uint16_t version, uint64_t offset, uint64_t length,
                  std::vector<ImagePiece>& pieces) override;
    int imageDescriptor() const override { return storage_->descriptor(); }
    Status createVersion(const Path& file, uint16_t time, uint16_t date,
                         std::unique_ptr<VersionWriter>& writer) override;
    Status shareVersion(const Path& source, uint16_t version, const Path& target,
                        std::optional<std::pair<uint16_t, uint16_t>> timeDate) override;
    Status eradicate(const Path& file, bool allVersions) override;

    // Used by the writers: `pending` holds a writer's bytes not yet in a record.
    uint32_t writeData(uint32_t version, std::vector<uint8_t>& pending,
                       std::span<const uint8_t> bytes, Status& status);
    Status flushData(uint32_t version, std::vector<uint8_t>& pending);
    Status commitVersion(uint32_t version, uint16_t time, uint16_t date);
    void writerGone(uint32_t version);

  private:
    Status usable(bool changing) const;
    // Before an operation that changes the image: usable, the writer's lock taken (it may
    // wait for another program), what another program appended meanwhile read in, and an
    // erasure the mount could not finish finished.
    Status beginChange();
    // The writer's lock, and what another program appended meanwhile read in; InUse, the
    // volume still sound, when another program keeps the image.
    Status takeLock();
    // What another program appended since this volume's image was `before` bytes long.
    Status followAppends(uint64_t before);
    // Marks the volume failed for good: every later request is answered Failed, in these
    // words. A full host file system is told as such (HostFull), so that the user knows
    // what to free: the host's disk, not the volume.
    Status fail(const Status& cause);
    // The image's end once every writer's gathered bytes are written.
    uint64_t used() const { return records_.end() + gathered_; }
    bool fits(uint64_t bytes) const { return used() <= capacity_ && bytes <= capacity_ - used(); }
    // The room asked of `count` records that make a version named `name`, before its
    // data: more than they take, so that what is asked always fits.
    static uint64_t recordsRoom(size_t count, const std::string& name) {
        return uint64_t{kHeaderSize} * count + 64 + name.size();
    }
    // Appends records as one write, then applies them to the index. `mustFit`: Full, and
    // nothing written, when they would not fit the capacity.
    Status appendMeta(std::vector<Meta> records, bool mustFit = false);
    Status sync();
    // One data record of `version` holding `bytes`, in the image and the index.
    Status appendData(uint32_t version, std::span<const uint8_t> bytes);
    Status wipe(uint64_t eraseSequence, const std::vector<uint32_t>& owners);
    // Every erasure whose zero fill a crash interrupted.
    Status finishErasures();
    // Before the first change: an erasure the mount left unfinished is finished first.
    Status finishPendingErasures();

    // Extent `i` of `owner` verified against its record (read whole, checksummed), for a
    // read that reaches it; Corrupt when it fails, and so for every later read.
    Status verifyExtent(uint32_t owner, size_t i, const Extent& x);
    // Where the window holds image bytes [offset, offset + length), or null.
    const uint8_t* windowHolds(uint64_t offset, uint64_t length) const;
    void dropWindow() { windowSize_ = 0; }
    // The extent `i` of `owner` verified, read if it was not yet; the status read() gives.
    Status verified(uint32_t owner, size_t i, Extent& x);
    // The version `read` and `locate` reach, its writer's bytes flushed; its id in `id`.
    Status readable(const Path& file, uint16_t number, uint32_t& id);
    // Damage a read met, in the words it was first found in.
    Status damaged(uint64_t record) const;
    VersionInfo info(uint32_t version) const;
    // What the writer of `owner`, if it is still open, has gathered goes out to the image.
    Status flushWriterOf(uint32_t owner);

    std::unique_ptr<Storage> storage_;
    VolumeIndex index_;
    uint64_t capacity_;
    RecordWriter records_;
    bool corrupt_ = false;
    uint64_t versionsLost_;  // of the damage the mount found (Replay::versionsLost)
    Status failure_;         // once not ok, every request is answered with it
    bool claimed_ = false;   // the writer's lock is this volume's
    Notices notices_;
    std::unordered_map<uint32_t, ImageWriter*> writers_;  // by the version each writes
    uint64_t gathered_ = 0;  // bytes writers hold for records not yet written, with headers
    // The image's bytes from the last data record a read verified, that record whole
    // and, when small records are read one after another, what follows it up to
    // kReadWindow: reads of it in smaller pieces, as a copy makes them, and of the small
    // records after it cost one read of the image. Dropped whenever bytes it may hold
    // are changed.
    static constexpr uint64_t kReadWindow = uint64_t{256} << 10;
    static constexpr uint64_t kSmallRecord = uint64_t{16} << 10;
    // Its bytes lie in `buffer_`, which keeps its size between windows (never zero-filled
    // again); windowSize_ 0 is no window.
    std::vector<uint8_t> buffer_;
    uint64_t windowAt_ = 0, windowSize_ = 0;
    uint64_t lastSmallEnd_ = 0;  // the end of the last record verified, if it was small
    // Data records a read found damaged, by offset: what was found, said again whenever
    // they are read.
    std::unordered_map<uint64_t, std::string> damage_;
};

}  // namespace volume
