// The requests of a mounted volume: initialise, directories, listings, reads, shared
// versions; every change appended as records and applied to the index by the same replay
// that mounts, so that the image and the index cannot disagree.
#include "volume/store.h"

#include <algorithm>
#include <cstring>

#include "common/crc32c.h"
#include "volume/lookup.h"
#include "volume/names.h"

namespace volume {

ImageVolume::ImageVolume(std::unique_ptr<Storage> storage, Replay&& replay, uint64_t capacity)
    : storage_(std::move(storage)),
      index_(std::move(replay.index)),
      capacity_(capacity),
      records_(*storage_, replay.tag, replay.nextSequence, replay.validEnd),
      versionsLost_(replay.versionsLost) {}

Status ImageVolume::usable(bool changing) const {
    if (!failure_.ok()) return failure_;
    if (changing && corrupt_) return Status(Code::Corrupt);
    if (changing && !storage_->writable()) return Status(Code::AccessDenied);
    return {};
}

Status ImageVolume::fail(const Status& cause) {
    std::string words = cause.message() + "; the volume refuses further work";
    failure_ = Status(Code::Failed, words);
    return Status(cause == Code::HostFull ? Code::HostFull : Code::Failed, std::move(words));
}

Status ImageVolume::sync() {
    // What was written may be dropped by the system that could not write it out: the
    // change is not known to be on disk, and nothing more is written after it.
    if (Status s = storage_->sync(); !s.ok())
        return Status(Code::NotSynced, fail(s.within("sync of the image failed")).message());
    return {};
}

Status ImageVolume::appendMeta(std::vector<Meta> records, bool mustFit) {
    const size_t bytes = records_.frame(records);
    if (mustFit && !fits(bytes)) return Status(Code::Full);
    const uint64_t firstSequence = records_.nextSequence();
    if (Status s = records_.appendFramed(); !s.ok()) return fail(s);
    for (size_t i = 0; i < records.size(); ++i) {
        Status applied;
        if (auto* erase = std::get_if<EraseRecord>(&records[i])) {
            std::vector<uint32_t> freed;
            applied = index_.apply(*erase, firstSequence + i, freed);
        } else {
            applied = std::visit(
                [&](const auto& r) -> Status {
                    using R = std::decay_t<decltype(r)>;
                    if constexpr (std::is_same_v<R, EraseRecord>)
                        return {};
                    else
                        return index_.apply(r);
                },
                records[i]);
        }
        if (!applied.ok())
            return fail(Status(Code::Failed, "internal: a record just written does not apply: " +
                                                 applied.message()));
    }
    return {};
}

Status ImageVolume::initialise(const std::string& label, uint16_t time, uint16_t date) {
    if (Status s = beginChange(); !s.ok()) return s;
    if (!validLabel(label)) return Status(Code::InvalidName);
    if (!index_.empty()) return Status(Code::AccessDenied);
    if (Status s = appendMeta({InitRecord{time, date, label}}, true); !s.ok()) return s;
    return sync();
}

std::optional<std::string> ImageVolume::label() const {
    if (!failure_.ok() || !index_.initialised || index_.label.empty()) return std::nullopt;
    return index_.label;
}

Status ImageVolume::makeDirectory(const Path& path, uint16_t time, uint16_t date) {
    if (Status s = beginChange(); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    uint32_t dir;
    if (Status s = findParent(index_, path, dir); !s.ok()) return s;
    const std::string& name = path.back();
    if (!validName(name)) return Status(Code::InvalidName);
    auto it = index_.dirs[dir].byName.find(name);
    if (it != index_.dirs[dir].byName.end() &&
        (it->second.directory || index_.files[it->second.id].liveCount))
        return Status(Code::AccessDenied);
    if (index_.dirs[dir].children.size() >= kMaxDirectoryEntries) return Status(Code::Full);
    DirectoryRecord r{static_cast<uint32_t>(index_.dirs.size()), dir, time, date, name};
    if (Status s = appendMeta({r}, true); !s.ok()) return s;
    return sync();
}

bool ImageVolume::isDirectory(const Path& path) const {
    uint32_t dir;
    return failure_.ok() &&
           (path.empty() || (index_.initialised && findDirectory(index_, path, dir).ok()));
}

Status ImageVolume::list(const Path& directory, std::vector<EntryInfo>& entries) const {
    entries.clear();
    if (Status s = usable(false); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    uint32_t dir;
    if (Status s = findDirectory(index_, directory, dir); !s.ok()) return s;
    for (const Child& c : index_.dirs[dir].children) {
        EntryInfo entry;
        if (c.directory) {
            const DirNode& d = index_.dirs[c.id];
            entry.name = d.name;
            entry.directory = true;
            entry.time = d.time;
            entry.date = d.date;
        } else {
            const FileNode* f = index_.liveFile(c);
            if (!f) continue;
            entry.name = f->name;
            for (uint32_t id = f->newest; id != 0; id = index_.versions[id].previous) {
                const VersionNode& v = index_.versions[id];
                if (!v.live) continue;
                entry.time = v.time;
                entry.date = v.date;
                break;
            }
            entry.versionCount = static_cast<uint16_t>(std::min<uint32_t>(f->liveCount, 0xffff));
        }
        entries.push_back(std::move(entry));
    }
    return {};
}

Status ImageVolume::versions(const Path& file, std::vector<VersionInfo>& out) const {
    out.clear();
    if (Status s = usable(false); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    uint32_t id;
    if (Status s = findFile(index_, file, id); !s.ok()) return s;
    const FileNode& f = index_.files[id];
    out.reserve(f.liveCount);
    for (uint32_t v = f.newest; v != 0; v = index_.versions[v].previous)
        if (index_.versions[v].live) out.push_back(info(v));
    return {};
}

Status ImageVolume::readable(const Path& file, uint16_t number, uint32_t& id) {
    if (Status s = usable(false); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    if (Status s = findVersion(index_, file, number, id); !s.ok()) return s;
    // A version still being written is read with every byte given to it so far.
    return flushWriterOf(index_.versions[id].owner);
}

Status ImageVolume::verified(uint32_t owner, size_t i, Extent& x) {
    if (!x.checked) {
        if (Status s = verifyExtent(owner, i, x); !s.ok()) return s;
        x = index_.extent(owner, i);
    }
    return x.verified ? Status() : damaged(x.payload - kHeaderSize);
}

Status ImageVolume::read(const Path& file, uint16_t number, uint64_t offset,
                         std::span<uint8_t> into, uint32_t& count) {
    count = 0;
    uint32_t id;
    if (Status s = readable(file, number, id); !s.ok()) return s;
    const VersionNode& v = index_.versions[id];
    uint64_t end = std::min<uint64_t>(v.size, offset + into.size());
    if (offset >= end) return {};
    uint64_t pos = offset;
    for (size_t i = index_.extentHolding(v.owner, offset), n = index_.extentCount(v.owner);
         pos < end && i < n; ++i) {
        Extent x = index_.extent(v.owner, i);
        if (Status s = verified(v.owner, i, x); !s.ok()) return s;
        uint64_t within = pos - x.start;
        uint64_t length = std::min<uint64_t>(x.length - within, end - pos);
        std::span<uint8_t> to = into.subspan(pos - offset, length);
        if (const uint8_t* held = windowHolds(x.payload + within, length))
            std::memcpy(to.data(), held, length);
        else if (Status s = storage_->read(x.payload + within, to); !s.ok())
            return fail(s.within("read from the image failed"));
        pos += length;
    }
    count = static_cast<uint32_t>(pos - offset);
    return {};
}

Status ImageVolume::locate(const Path& file, uint16_t number, uint64_t offset, uint64_t length,
                           std::vector<ImagePiece>& pieces) {
    pieces.clear();
    if (storage_->descriptor() < 0) return Status(Code::NotFound);
    uint32_t id;
    if (Status s = readable(file, number, id); !s.ok()) return s;
    const VersionNode& v = index_.versions[id];
    uint64_t end = offset < v.size ? std::min<uint64_t>(v.size, offset + length) : offset;
    uint64_t pos = offset;
    for (size_t i = pos < end ? index_.extentHolding(v.owner, offset) : 0,
                n = index_.extentCount(v.owner);
         pos < end && i < n; ++i) {
        Extent x = index_.extent(v.owner, i);
        if (Status s = verified(v.owner, i, x); !s.ok()) {
            pieces.clear();
            return s;
        }
        uint64_t within = pos - x.start;
        auto piece = static_cast<uint32_t>(std::min<uint64_t>(x.length - within, end - pos));
        pieces.push_back({x.payload + within, piece});
        pos += piece;
    }
    return {};
}

const uint8_t* ImageVolume::windowHolds(uint64_t offset, uint64_t length) const {
    if (windowSize_ == 0 || offset < windowAt_ || offset - windowAt_ > windowSize_ ||
        length > windowSize_ - (offset - windowAt_))
        return nullptr;
    return buffer_.data() + (offset - windowAt_);
}

Status ImageVolume::verifyExtent(uint32_t owner, size_t i, const Extent& x) {
    const uint64_t record = x.payload - kHeaderSize;
    const uint64_t whole = kHeaderSize + uint64_t{x.length};
    const uint8_t* bytes = windowHolds(record, whole);
    if (!bytes) {
        // Small records read one after another, as an export or a copy of many small
        // files reads them, bring the records that follow with them: one read of the
        // image a window, not one each. Any other read costs its record alone.
        const bool sequence = whole < kSmallRecord && lastSmallEnd_ != 0 &&
                              record >= lastSmallEnd_ && record - lastSmallEnd_ < kReadWindow;
        uint64_t size = sequence
                            ? std::max<uint64_t>(
                                  whole, std::min<uint64_t>(kReadWindow, records_.end() - record))
                            : whole;
        dropWindow();
        if (buffer_.size() < size) buffer_.resize(size);
        if (Status s = storage_->read(record, {buffer_.data(), size}); !s.ok())
            return fail(s.within("read from the image failed"));
        windowAt_ = record;
        windowSize_ = size;
        bytes = buffer_.data();
    }
    lastSmallEnd_ = whole < kSmallRecord ? record + whole : 0;
    // The header verified at mount; it is read again with the payload it vouches for.
    std::span<const uint8_t> payload{bytes + kHeaderSize, x.length};
    RecordHeader h;
    const HeaderFault fault = decodeHeader(bytes, records_.tag(), h);
    bool ok = fault == HeaderFault::None && h.payloadLength == x.length &&
              common::maskCrc(common::crc32c(0, payload)) == h.payloadCrc;
    bool zero =
        !ok && std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0; });
    index_.checkedExtent(owner, i, ok, zero);
    if (!ok) {
        // Found by a read, not by the mount: said as the mount says damage, and in the same
        // words whenever the record is read again, since such a read can only fail.
        damage_[record] =
            "committed data damaged at offset " + std::to_string(record) + ": " +
            (fault != HeaderFault::None    ? describe(fault)
             : h.payloadLength != x.length ? "data record of another length than its version says"
             : zero                        ? "data record payload is zeros (checksum mismatch)"
                                           : "data record payload checksum mismatch") +
            "; what the damage touches is not served";
        return damaged(record);
    }
    return {};
}

Status ImageVolume::damaged(uint64_t record) const {
    auto found = damage_.find(record);
    return Status(Code::Corrupt, found == damage_.end() ? std::string() : found->second);
}

Status ImageVolume::shareVersion(const Path& source, uint16_t number, const Path& target,
                                 std::optional<std::pair<uint16_t, uint16_t>> timeDate) {
    if (Status s = beginChange(); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    uint32_t from;
    if (Status s = findVersion(index_, source, number, from); !s.ok()) return s;
    const VersionNode& src = index_.versions[from];
    if (index_.versions[src.owner].writerOpen) return Status(Code::AccessDenied);  // growing
    std::vector<Meta> records;
    uint32_t fileId;
    uint16_t targetNumber;
    if (Status s = prepareFile(index_, target, fileId, records, targetNumber); !s.ok()) return s;
    uint16_t time = timeDate ? timeDate->first : src.time;
    uint16_t date = timeDate ? timeDate->second : src.date;
    uint32_t id = static_cast<uint32_t>(index_.versions.size());
    records.emplace_back(
        std::in_place_type<VersionRecord>,
        VersionRecord{id, fileId, targetNumber, time, date, VersionKind::Shared, from});
    if (!fits(recordsRoom(records.size(), target.back()))) return Status(Code::Full);
    if (Status s = appendMeta(std::move(records)); !s.ok()) return s;
    return sync();
}

}  // namespace volume
