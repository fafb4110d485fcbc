// A blank volume for an image file that does not exist yet: its first record is held
// in memory, and the first write makes the file (never over an existing name, never
// through a link), so that looking at a drive never creates anything.
#include <algorithm>

#include "volume/image_file.h"
#include "volume/record.h"
#include "volume/storage.h"
#include "volume/volume.h"

namespace volume {
namespace {

class BlankImageStorage : public Storage {
  public:
    BlankImageStorage(std::string path, uint64_t capacity)
        : path_(std::move(path)), pending_(firstRecord(freshVolumeTag(), capacity)) {}

    Status read(uint64_t offset, std::span<uint8_t> into) override {
        if (file_) return file_->read(offset, into);
        if (offset > pending_.size() || into.size() > pending_.size() - offset)
            return Status::system(EINVAL);
        std::copy_n(pending_.begin() + static_cast<ptrdiff_t>(offset), into.size(), into.begin());
        return {};
    }
    Status append(std::span<const uint8_t> bytes) override {
        if (Status s = made(); !s.ok()) return s;
        return file_->append(bytes);
    }
    Status appendGathered(std::span<const uint8_t> head, std::span<const uint8_t> body) override {
        if (Status s = made(); !s.ok()) return s;
        return file_->appendGathered(head, body);
    }
    Status overwrite(uint64_t offset, std::span<const uint8_t> bytes) override {
        return file_ ? file_->overwrite(offset, bytes) : Status::system(EINVAL);
    }
    Status truncate(uint64_t size) override {
        if (file_) return file_->truncate(size);
        return size == pending_.size() ? Status() : Status::system(EINVAL);
    }
    Status sync() override { return file_ ? file_->sync() : Status(); }
    Status claim() override { return file_ ? file_->claim() : Status(); }
    Status release() override { return file_ ? file_->release() : Status(); }
    bool lockLost() const override { return file_ && file_->lockLost(); }
    uint64_t size() override { return file_ ? file_->size() : pending_.size(); }

  private:
    Status made() {
        if (file_) return {};
        if (Status s = createImageFile(path_, pending_); !s.ok()) return s;
        return openFileStorage(path_, false, false, file_);
    }

    std::string path_;
    std::vector<uint8_t> pending_;
    std::unique_ptr<Storage> file_;
};

}  // namespace

std::unique_ptr<Storage> blankImageStorage(const std::string& path, uint64_t capacity) {
    return std::make_unique<BlankImageStorage>(path, capacity ? capacity : kDefaultCapacity);
}

}  // namespace volume
