#include "pc/optical/open_files.h"

#include "pc/optical/dos_errors.h"

namespace pc::optical {

namespace {

// The position a DOS seek asks for, or nothing when it would fall before the start.
std::optional<uint32_t> seekTarget(uint32_t position, uint32_t size, int32_t offset,
                                   uint8_t whence) {
    int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t{position} : int64_t{size};
    int64_t target = base + offset;
    if (whence > 2 || target < 0 || target > int64_t{UINT32_MAX}) return std::nullopt;
    return static_cast<uint32_t>(target);
}

class VersionReader final : public OpenFile {
  public:
    VersionReader(std::shared_ptr<MountedVolume> volume, volume::Path file,
                  const volume::VersionInfo& v)
        : volume_(std::move(volume)), file_(std::move(file)), version_(v) {}

    DosResult<uint32_t> read(std::span<uint8_t> into) override {
        if (closed_) return {0, DosError::InvalidHandle};
        if (!volume_->ready()) return {0, DosError::DriveNotReady};
        if (into.empty()) return {0, DosError::None};
        // An incomplete version has no end a program could take for the file's: where
        // its recorded bytes stop, the read fails, so no copy of it passes for whole.
        if (position_ >= version_.size)
            return {0, version_.status != 0 ? DosError::ReadFault : DosError::None};
        uint32_t count = 0;
        volume::Status s = volume_->store().read(file_, version_.number, position_, into, count);
        // An eradicated version is gone at once, also for handles open on it. Damage the
        // read met, or a failed read, is told with the failure.
        if (!s.ok()) {
            volume_->tell(s);
            return {0, toDosError(s, DosError::AccessDenied)};
        }
        position_ += count;
        return {count, DosError::None};
    }
    DosResult<uint32_t> write(std::span<const uint8_t>) override {
        return {0, closed_ ? DosError::InvalidHandle : DosError::AccessDenied};
    }
    DosResult<uint32_t> seek(int32_t offset, uint8_t whence) override {
        if (closed_) return {0, DosError::InvalidHandle};
        auto target = seekTarget(position_, version_.size, offset, whence);
        if (!target) return {0, whence > 2 ? DosError::InvalidFunction : DosError::SeekError};
        position_ = *target;
        return {position_, DosError::None};
    }
    DosResult<uint32_t> timestamp() override {
        if (closed_) return {0, DosError::InvalidHandle};
        return {uint32_t{version_.time} | (uint32_t{version_.date} << 16), DosError::None};
    }
    DosError setTimestamp(uint16_t, uint16_t) override {
        // A recorded version never changes, its date and time included.
        return closed_ ? DosError::InvalidHandle : DosError::AccessDenied;
    }
    DosError close() override {
        if (closed_) return DosError::InvalidHandle;
        closed_ = true;
        return DosError::None;
    }

  private:
    std::shared_ptr<MountedVolume> volume_;
    volume::Path file_;
    volume::VersionInfo version_;
    uint32_t position_ = 0;
    bool closed_ = false;
};

class VersionWriterFile final : public OpenFile {
  public:
    VersionWriterFile(std::shared_ptr<MountedVolume> volume,
                      std::unique_ptr<volume::VersionWriter> writer, uint16_t time, uint16_t date)
        : volume_(std::move(volume)), writer_(std::move(writer)), time_(time), date_(date) {}

    DosResult<uint32_t> read(std::span<uint8_t>) override {
        // The version is still being recorded; it is read once it is complete.
        return {0, writer_ ? DosError::AccessDenied : DosError::InvalidHandle};
    }
    DosResult<uint32_t> write(std::span<const uint8_t> from) override {
        if (!writer_) return {0, DosError::InvalidHandle};
        // Bytes once written stay: the only place to write is the end, and a withdrawn
        // version takes nothing more.
        if (withdrawn_ || position_ != size_) return {0, DosError::AccessDenied};
        if (from.empty()) return {0, DosError::None};
        volume::Status s;
        uint32_t count = writer_->write(from, s);
        volume_->changed(s);
        size_ += count;
        position_ = size_;
        // A full volume, or a full host disk under its image, is a short count, which is
        // how DOS tells a program the disk is full. What was written stays, never
        // completed: a file cut short for want of room must not pass for the whole one
        // (DOS's copy would delete it).
        const bool full = s == volume::Code::Full || s == volume::Code::HostFull;
        if (full) withdrawn_ = true;
        if (!s.ok() && !full && count == 0) return {0, toDosError(s, DosError::WriteFault)};
        return {count, DosError::None};
    }
    DosResult<uint32_t> seek(int32_t offset, uint8_t whence) override {
        if (!writer_) return {0, DosError::InvalidHandle};
        auto target = seekTarget(position_, size_, offset, whence);
        if (!target) return {0, whence > 2 ? DosError::InvalidFunction : DosError::SeekError};
        // Only a place within what was written: the version has no other bytes.
        if (*target > size_) return {0, DosError::AccessDenied};
        position_ = *target;
        return {position_, DosError::None};
    }
    // INT 21h AH=40h with CX=0 before the end, or at the start: the program wants the
    // file shorter than what it wrote, or empty, which a write-once volume cannot make
    // of bytes it has recorded. The version is withdrawn instead: it is never completed
    // and stays on the volume incomplete ('I'), so what was written can never pass for
    // a finished file. At the end of what was written it changes nothing.
    DosError truncate() override {
        if (!writer_) return DosError::InvalidHandle;
        if (position_ < size_ || position_ == 0) withdrawn_ = true;
        return DosError::None;
    }
    DosResult<uint32_t> timestamp() override {
        if (!writer_) return {0, DosError::InvalidHandle};
        return {uint32_t{time_} | (uint32_t{date_} << 16), DosError::None};
    }
    DosError setTimestamp(uint16_t time, uint16_t date) override {
        if (!writer_) return DosError::InvalidHandle;
        time_ = time, date_ = date;
        writer_->setTimestamp(time, date);
        volume_->changed();
        return DosError::None;
    }
    DosError close() override {
        if (!writer_) return DosError::InvalidHandle;
        volume::Status s = withdrawn_ ? volume::Status() : writer_->commit();
        writer_.reset();
        volume_->changed(s);
        return toDosError(s, DosError::WriteFault);
    }

  private:
    std::shared_ptr<MountedVolume> volume_;
    std::unique_ptr<volume::VersionWriter> writer_;
    uint16_t time_, date_;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool withdrawn_ = false;
};

}  // namespace

std::unique_ptr<OpenFile> openVersionForReading(std::shared_ptr<MountedVolume> volume,
                                                volume::Path file,
                                                const volume::VersionInfo& version) {
    return std::make_unique<VersionReader>(std::move(volume), std::move(file), version);
}

std::unique_ptr<OpenFile> openNewVersion(std::shared_ptr<MountedVolume> volume,
                                         std::unique_ptr<volume::VersionWriter> writer,
                                         uint16_t time, uint16_t date) {
    return std::make_unique<VersionWriterFile>(std::move(volume), std::move(writer), time, date);
}

}  // namespace pc::optical
