// A version being written: its bytes gather until a whole data record's worth is there,
// or the commit, so that many small writes cost the image no more than one large one.
// Bytes still gathered when the process dies were never promised (a version's bytes are
// durable at its commit): the version stays incomplete with what reached the image.
#include <algorithm>

#include "volume/lookup.h"
#include "volume/store.h"

namespace volume {

class ImageWriter : public VersionWriter {
  public:
    ImageWriter(ImageVolume* volume, uint32_t version, uint16_t time, uint16_t date)
        : volume_(volume), version_(version), time_(time), date_(date) {}
    ~ImageWriter() override {
        if (!volume_) return;
        (void)flush();  // a withdrawn version keeps what it was given
        volume_->writerGone(version_);
    }
    uint32_t write(std::span<const uint8_t> bytes, Status& status) override {
        if (!volume_ || committed_) {
            status = Status(volume_ ? Code::AccessDenied : Code::Failed);
            return 0;
        }
        return volume_->writeData(version_, pending_, bytes, status);
    }
    void setTimestamp(uint16_t time, uint16_t date) override {
        time_ = time;
        date_ = date;
    }
    Status commit() override {
        if (!volume_) return Status(Code::Failed);
        if (committed_) return Status(Code::AccessDenied);
        Status s = flush();
        if (s.ok()) s = volume_->commitVersion(version_, time_, date_);
        if (s.ok()) committed_ = true;
        return s;
    }
    void detach() { volume_ = nullptr; }
    Status flush() { return volume_->flushData(version_, pending_); }
    uint32_t gathered() const { return static_cast<uint32_t>(pending_.size()); }

  private:
    ImageVolume* volume_;
    uint32_t version_;
    uint16_t time_, date_;
    bool committed_ = false;
    std::vector<uint8_t> pending_;  // at most one data record's payload
};

ImageVolume::~ImageVolume() {
    for (auto& [version, writer] : writers_) writer->detach();
}

Status ImageVolume::createVersion(const Path& file, uint16_t time, uint16_t date,
                                  std::unique_ptr<VersionWriter>& writer) {
    if (Status s = beginChange(); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    std::vector<Meta> records;
    uint32_t fileId;
    uint16_t number;
    if (Status s = prepareFile(index_, file, fileId, records, number); !s.ok()) return s;
    uint32_t id = static_cast<uint32_t>(index_.versions.size());
    records.emplace_back(std::in_place_type<VersionRecord>,
                         VersionRecord{id, fileId, number, time, date, VersionKind::NewData, 0});
    if (!fits(recordsRoom(records.size(), file.back()))) return Status(Code::Full);
    if (Status s = appendMeta(std::move(records)); !s.ok()) return s;
    if (Status s = sync(); !s.ok()) return s;
    auto w = std::make_unique<ImageWriter>(this, id, time, date);
    writers_[id] = w.get();
    index_.versions[id].writerOpen = true;
    writer = std::move(w);
    return {};
}

uint64_t ImageVolume::roomFor(const Path& file, uint64_t bytes) const {
    // The records that make the version: a file's too when it is new (or its directory
    // is not there yet, to be made first).
    std::vector<Meta> records;
    uint32_t fileId;
    uint16_t number;
    size_t count = 2;
    if (!file.empty() && prepareFile(index_, file, fileId, records, number).ok())
        count = records.size() + 1;
    const uint64_t dataRecords = (bytes + kMaxDataPayload - 1) / kMaxDataPayload;
    return recordsRoom(count, file.empty() ? std::string() : file.back()) + bytes +
           dataRecords * kHeaderSize;
}

uint32_t ImageVolume::writeData(uint32_t id, std::vector<uint8_t>& pending,
                                std::span<const uint8_t> bytes, Status& status) {
    status = usable(true);
    if (!status.ok()) return 0;
    const VersionNode& v = index_.versions[id];
    if (!v.live || v.committed) {
        status = Status(Code::AccessDenied);
        return 0;
    }
    uint32_t done = 0;
    while (done < bytes.size()) {
        if (pending.size() == kMaxDataPayload) {
            if (Status s = flushData(id, pending); !s.ok()) {
                status = s;
                break;
            }
        }
        // Gathered bytes already hold their room (gathered_); a new record needs a header.
        uint64_t need = used() + (pending.empty() ? kHeaderSize : 0);
        uint64_t room = capacity_ > need ? capacity_ - need : 0;
        uint64_t n =
            std::min<uint64_t>({bytes.size() - done, kMaxDataPayload - pending.size(), room,
                                UINT32_MAX - index_.versions[id].size - pending.size()});
        if (n == 0) {
            // Full: what was gathered goes out now, so the image shows all the volume holds.
            Status s = flushData(id, pending);
            status = s.ok() ? Status(Code::Full) : s;
            break;
        }
        std::span<const uint8_t> chunk = bytes.subspan(done, n);
        if (pending.empty() && n == kMaxDataPayload) {
            // A whole record's worth at once goes out as it is, without a copy.
            if (Status s = appendData(id, chunk); !s.ok()) {
                status = s;
                break;
            }
        } else {
            if (pending.empty()) gathered_ += kHeaderSize;
            gathered_ += n;
            pending.insert(pending.end(), chunk.begin(), chunk.end());
        }
        done += static_cast<uint32_t>(n);
    }
    return done;
}

Status ImageVolume::flushData(uint32_t id, std::vector<uint8_t>& pending) {
    if (pending.empty()) return {};
    gathered_ -= kHeaderSize + pending.size();
    Status s = usable(true);
    if (s.ok()) s = appendData(id, pending);
    pending.clear();
    return s;
}

Status ImageVolume::appendData(uint32_t id, std::span<const uint8_t> bytes) {
    uint64_t at = 0;
    if (Status s = records_.appendData(id, bytes, at); !s.ok()) return fail(s);
    (void)index_.applyData(id, at, static_cast<uint32_t>(bytes.size()), true);
    return {};
}

Status ImageVolume::commitVersion(uint32_t id, uint16_t time, uint16_t date) {
    if (Status s = usable(true); !s.ok()) return s;
    const VersionNode& v = index_.versions[id];
    if (!v.live || v.committed) return Status(Code::AccessDenied);
    // A commit may go past the capacity: it must always be possible to finish a version.
    if (Status s = appendMeta({CommitRecord{id, v.size, time, date}}); !s.ok()) return s;
    if (Status s = sync(); !s.ok()) return s;
    index_.versions[id].writerOpen = false;
    return {};
}

void ImageVolume::writerGone(uint32_t id) {
    writers_.erase(id);
    index_.versions[id].writerOpen = false;  // without a commit it stays incomplete
}

Status ImageVolume::flushWriterOf(uint32_t owner) {
    auto open = writers_.find(owner);
    return open == writers_.end() ? Status() : open->second->flush();
}

VersionInfo ImageVolume::info(uint32_t id) const {
    const VersionNode& v = index_.versions[id];
    VersionInfo out;
    out.number = v.number;
    out.size = v.size;
    if (auto open = writers_.find(id); open != writers_.end()) out.size += open->second->gathered();
    out.time = v.time;
    out.date = v.date;
    out.status = v.committed ? 0 : 1;
    out.cutByDamage = !v.committed && index_.versions[v.owner].cut;
    return out;
}

}  // namespace volume
