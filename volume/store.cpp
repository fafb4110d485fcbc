#include "volume/store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "volume/crc32c.h"
#include "volume/names.h"

namespace volume {

// A version being written. Its bytes gather here until a whole data record's worth is
// there, or the commit: many small writes cost the image no more than one large one.
// Bytes still gathered when the process dies were never promised (a version's bytes are
// durable at its commit): the version stays incomplete with what reached the image.
class ImageWriter : public VersionWriter {
  public:
    ImageWriter(ImageVolume* volume, uint32_t version, uint16_t time, uint16_t date)
        : volume_(volume), version_(version), time_(time), date_(date) {}
    ~ImageWriter() override {
        if (!volume_) return;
        flush();  // a withdrawn version keeps what it was given
        volume_->writerGone(version_);
    }
    uint32_t write(std::span<const uint8_t> bytes, Error& error) override {
        if (!volume_ || committed_) {
            error = volume_ ? Error::AccessDenied : Error::Failed;
            return 0;
        }
        return volume_->writeData(version_, pending_, bytes, error);
    }
    void setTimestamp(uint16_t time, uint16_t date) override {
        time_ = time;
        date_ = date;
    }
    Error commit() override {
        if (!volume_) return Error::Failed;
        if (committed_) return Error::AccessDenied;
        Error e = flush();
        if (e == Error::None) e = volume_->commitVersion(version_, time_, date_);
        if (e == Error::None) committed_ = true;
        return e;
    }
    void detach() { volume_ = nullptr; }
    Error flush() { return volume_->flushData(version_, pending_); }
    uint32_t gathered() const { return static_cast<uint32_t>(pending_.size()); }

  private:
    ImageVolume* volume_;
    uint32_t version_;
    uint16_t time_, date_;
    bool committed_ = false;
    std::vector<uint8_t> pending_;  // at most one data record's payload
};

ImageVolume::ImageVolume(std::unique_ptr<Storage> storage, Replay&& replay, uint64_t capacity)
    : storage_(std::move(storage)),
      index_(std::move(replay.index)),
      capacity_(capacity),
      tag_(replay.tag),
      nextSequence_(replay.nextSequence),
      end_(replay.validEnd) {}

ImageVolume::~ImageVolume() {
    for (auto& [version, writer] : writers_) writer->detach();
}

bool ImageVolume::settle(const Finding& replay) {
    auto where = [&] { return " at offset " + std::to_string(replay.faultOffset) + ": "; };
    switch (replay.state) {
        case ImageState::Corrupt:
            corrupt_ = true;
            report_ =
                "committed data damaged" + where() + replay.faultReason +
                (replay.faultCount > 1 ? " (and " + std::to_string(replay.faultCount - 1) + " more)"
                                       : "") +
                "; the volume is read-only, and what the damage touches is not served";
            return true;
        case ImageState::TornTail:
            tailCut_ = replay.validEnd;
            // Its first bytes, to tell it from records another program may put in its place.
            tornHead_.resize(std::min<uint64_t>(kHeaderSize, replay.imageSize - replay.validEnd));
            if (!storage_->read(replay.validEnd, tornHead_)) tornHead_.clear();
            report_ = "torn tail" + where() + replay.faultReason + "; " +
                      std::to_string(replay.imageSize - replay.validEnd) +
                      " bytes of an unfinished write " +
                      (storage_->writable() ? "are cut before the next write" : "ignored");
            break;
        default:
            break;
    }
    if (index_.pendingWipes.empty()) return true;
    std::string unfinished;
    if (!storage_->writable()) {
        unfinished = "the image is open read-only";
    } else if (Error e = takeLock(); e == Error::AccessDenied) {
        unfinished = "the image is in use by another program; the next write finishes it";
    } else if (e != Error::None) {
        return false;
    } else if (index_.pendingWipes.empty()) {
        // Another start, waited for, finished it: that one says so.
        return true;
    } else if (finishErasures() != Error::None) {
        return false;
    }
    report_ += std::string(report_.empty() ? "" : "; ") +
               (unfinished.empty() ? "an interrupted erasure was finished"
                                   : "an interrupted erasure is not finished (" + unfinished + ")");
    return true;
}

Error ImageVolume::finishErasures() {
    auto pending = index_.pendingWipes;
    for (const auto& [sequence, owners] : pending)
        if (Error e = wipe(sequence, owners); e != Error::None) return e;
    return Error::None;
}

// An erasure left unfinished is finished before a change, so that nothing is written
// while erased bytes are still there: one the mount could not finish, the image being
// in use, or one whose program was killed after its erase record, which this volume
// read in with what that program appended. (Its own erasures finish as they are made.)
Error ImageVolume::finishPendingErasures() {
    if (index_.pendingWipes.empty()) return Error::None;  // none, or another program finished it
    if (Error e = finishErasures(); e != Error::None) return e;
    report_ = "an interrupted erasure was finished before this write";
    ++reportNumber_;
    return Error::None;
}

Error ImageVolume::usable(bool changing) const {
    if (failed_) return Error::Failed;
    if (changing && corrupt_) return Error::Corrupt;
    if (changing && !storage_->writable()) return Error::AccessDenied;
    return Error::None;
}

namespace {
std::string refusedInUse() {
    return "write to the image failed: " + describeSystemError(EWOULDBLOCK) +
           "; nothing was written";
}
}  // namespace

Error ImageVolume::beginChange() {
    if (Error e = usable(true); e != Error::None) return e;
    if (claimed_) return Error::None;
    if (Error e = takeLock(); e != Error::None) {
        if (e != Error::AccessDenied) return e;
        // This change is refused, not the volume: it is still a reader's, and a later
        // change may get in once the others let the image go.
        report_ = refusedInUse();
        ++reportNumber_;
        return Error::Failed;
    }
    // A refusal's words do not outlive it (each one is told by its report number).
    if (report_ == refusedInUse()) report_.clear();
    return finishPendingErasures();
}

Error ImageVolume::takeLock() {
    uint64_t before = storage_->size();
    if (!storage_->claim()) {
        const int error = storage_->lastError();
        if (storage_->lockLost())
            return fail(
                "another program took the image while this one waited for it; start again to "
                "see what it wrote",
                false);
        if (error != EWOULDBLOCK) return fail("write to the image failed");
        // Still a reader: what a writer appended while this one waited joins the index.
        if (Error e = followAppends(before); e != Error::None) return e;
        return Error::AccessDenied;
    }
    claimed_ = true;
    return followAppends(before);
}

bool ImageVolume::tornTailStands() {
    if (!tailCut_ || tornHead_.empty()) return true;
    std::vector<uint8_t> now(tornHead_.size());
    return storage_->read(*tailCut_, now) && now == tornHead_;
}

Error ImageVolume::followAppends(uint64_t before) {
    uint64_t now = storage_->size();
    // The same size is the same image, unless another program cut a torn tail this one
    // saw and appended as many bytes in its place.
    if (now == before && tornTailStands()) return Error::None;
    // Another program wrote while this one waited for it: what it appended joins the
    // index before anything is decided on it (it also cut any torn tail seen at mount).
    if (now < end_) return fail("another program cut the image short", false);
    tailCut_.reset();
    verifiedPayload_ = 0;
    if (std::string why = followImage(*storage_, tag_, index_, end_, nextSequence_); !why.empty())
        return fail("another program changed the image in a way this one cannot follow (" + why +
                        "); start again to recover",
                    false);
    return Error::None;
}

void ImageVolume::letOthersRead() {
    if (!claimed_ || !writers_.empty()) return;
    claimed_ = false;
    if (!storage_->release() && !failed_)
        fail(
            "another program took the image while this one gave its writer's lock back; "
            "start again to see what it wrote",
            false);
}

Error ImageVolume::fail(const std::string& what, bool storageFault) {
    failed_ = true;
    // The cause stays with the report: a full disk and a lock held elsewhere differ.
    int cause = storageFault ? storage_->lastError() : 0;
    report_ = what + (cause ? ": " + describeSystemError(cause) : "") +
              "; the volume refuses further work";
    // The host's disk that ran full fails the volume as any write error does, but tells
    // the user what to free: it is reported as a full volume.
    failure_ = cause == ENOSPC || cause == EDQUOT ? Error::Full : Error::Failed;
    return failure_;
}

Error ImageVolume::appendBytes(std::span<const uint8_t> framed, std::span<const uint8_t> more) {
    if (tailCut_) {
        if (!storage_->truncate(*tailCut_)) return fail("cutting the torn tail failed");
        tailCut_.reset();
    }
    bool ok = more.empty() ? storage_->append(framed) : storage_->appendGathered(framed, more);
    if (!ok) return fail("write to the image failed");
    end_ = storage_->size();
    return Error::None;
}

Error ImageVolume::sync() {
    if (!storage_->sync()) return fail("sync of the image failed");
    return Error::None;
}

Error ImageVolume::appendMeta(std::vector<Meta> records, bool mustFit) {
    frame_.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        RecordHeader h;
        h.sequence = nextSequence_ + i;
        h.volumeTag = tag_;
        // Each record is framed in place: its header, once its payload is there to be
        // checksummed, goes in the room left before it.
        const size_t at = frame_.size();
        frame_.resize(at + kHeaderSize);
        std::visit([&](const auto& r) { encode(r, frame_); }, records[i]);
        h.type = static_cast<uint16_t>(std::visit(
            [](const auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, InitRecord>) return RecordType::Init;
                if constexpr (std::is_same_v<R, DirectoryRecord>) return RecordType::Directory;
                if constexpr (std::is_same_v<R, FileRecord>) return RecordType::File;
                if constexpr (std::is_same_v<R, VersionRecord>) return RecordType::Version;
                if constexpr (std::is_same_v<R, CommitRecord>) return RecordType::Commit;
                if constexpr (std::is_same_v<R, EraseRecord>) return RecordType::Erase;
                return RecordType::Wiped;
            },
            records[i]));
        encodeHeader(h, std::span(frame_).subspan(at + kHeaderSize), frame_.data() + at);
    }
    if (mustFit && !fits(frame_.size())) return Error::Full;
    uint64_t firstSequence = nextSequence_;
    if (Error e = appendBytes(frame_); e != Error::None) return e;
    nextSequence_ += records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        std::string why;
        if (auto* erase = std::get_if<EraseRecord>(&records[i])) {
            std::vector<uint32_t> freed;
            why = index_.apply(*erase, firstSequence + i, freed);
        } else {
            why = std::visit(
                [&](const auto& r) -> std::string {
                    using R = std::decay_t<decltype(r)>;
                    if constexpr (std::is_same_v<R, EraseRecord>)
                        return {};
                    else
                        return index_.apply(r);
                },
                records[i]);
        }
        if (!why.empty())
            return fail("internal: a record just written does not apply: " + why, false);
    }
    return Error::None;
}

// ---- paths ----

Error ImageVolume::findDirectory(std::span<const std::string> path, uint32_t& dir) const {
    dir = 0;
    for (const std::string& part : path) {
        const DirNode& d = index_.dirs[dir];
        auto it = d.byName.find(part);
        if (it == d.byName.end() || !it->second.directory) return Error::PathNotFound;
        dir = it->second.id;
    }
    return Error::None;
}

Error ImageVolume::findParent(const Path& path, uint32_t& dir) const {
    if (path.empty()) return Error::AccessDenied;  // the root is no file
    return findDirectory(std::span(path).first(path.size() - 1), dir);
}

Error ImageVolume::findFile(const Path& path, uint32_t& file) const {
    uint32_t dir;
    if (Error e = findParent(path, dir); e != Error::None) return e;
    const std::string& name = path.back();
    const DirNode& d = index_.dirs[dir];
    auto it = d.byName.find(name);
    if (it == d.byName.end() || it->second.directory || !index_.files[it->second.id].liveCount)
        return Error::NotFound;
    file = it->second.id;
    return Error::None;
}

Error ImageVolume::findVersion(const Path& path, uint16_t number, uint32_t& version) const {
    uint32_t file;
    if (Error e = findFile(path, file); e != Error::None) return e;
    // Newest first, numbers falling: the newest live one, or the one numbered `number`.
    for (uint32_t id = index_.files[file].newest; id != 0; id = index_.versions[id].previous) {
        const VersionNode& v = index_.versions[id];
        if (number != 0 && v.number < number) break;
        if (v.live && (number == 0 || v.number == number)) {
            version = id;
            return Error::None;
        }
    }
    return Error::NotFound;
}

Error ImageVolume::prepareFile(const Path& path, uint32_t& file, std::vector<Meta>& records,
                               uint16_t& number) const {
    uint32_t dir;
    if (Error e = findParent(path, dir); e != Error::None) return e;
    const std::string& name = path.back();
    if (!validName(name)) return Error::InvalidName;
    const DirNode& d = index_.dirs[dir];
    auto it = d.byName.find(name);
    if (it != d.byName.end() && it->second.directory) return Error::AccessDenied;
    if (it == d.byName.end()) {
        if (d.children.size() >= kMaxDirectoryEntries) return Error::Full;
        file = static_cast<uint32_t>(index_.files.size());
        records.push_back(FileRecord{file, dir, name});
        number = 1;
        return Error::None;
    }
    file = it->second.id;
    if (index_.files[file].highest == UINT16_MAX) return Error::Full;  // no numbers left
    number = static_cast<uint16_t>(index_.files[file].highest + 1);
    return Error::None;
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
    return out;
}

// ---- operations ----

Error ImageVolume::initialise(const std::string& label, uint16_t time, uint16_t date) {
    if (Error e = beginChange(); e != Error::None) return e;
    if (!validLabel(label)) return Error::InvalidName;
    if (!index_.empty()) return Error::AccessDenied;
    if (Error e = appendMeta({InitRecord{time, date, label}}, true); e != Error::None) return e;
    return sync();
}

std::optional<std::string> ImageVolume::label() const {
    if (failed_ || !index_.initialised || index_.label.empty()) return std::nullopt;
    return index_.label;
}

Error ImageVolume::makeDirectory(const Path& path, uint16_t time, uint16_t date) {
    if (Error e = beginChange(); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t dir;
    if (Error e = findParent(path, dir); e != Error::None) return e;
    const std::string& name = path.back();
    if (!validName(name)) return Error::InvalidName;
    auto it = index_.dirs[dir].byName.find(name);
    if (it != index_.dirs[dir].byName.end() &&
        (it->second.directory || index_.files[it->second.id].liveCount))
        return Error::AccessDenied;
    if (index_.dirs[dir].children.size() >= kMaxDirectoryEntries) return Error::Full;
    DirectoryRecord r{static_cast<uint32_t>(index_.dirs.size()), dir, time, date, name};
    if (Error e = appendMeta({r}, true); e != Error::None) return e;
    return sync();
}

bool ImageVolume::isDirectory(const Path& path) const {
    uint32_t dir;
    return !failed_ &&
           (path.empty() || (index_.initialised && findDirectory(path, dir) == Error::None));
}

Error ImageVolume::list(const Path& directory, std::vector<EntryInfo>& entries) const {
    entries.clear();
    if (Error e = usable(false); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t dir;
    if (Error e = findDirectory(directory, dir); e != Error::None) return e;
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
    return Error::None;
}

Error ImageVolume::versions(const Path& file, std::vector<VersionInfo>& out) const {
    out.clear();
    if (Error e = usable(false); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t id;
    if (Error e = findFile(file, id); e != Error::None) return e;
    const FileNode& f = index_.files[id];
    out.reserve(f.liveCount);
    for (uint32_t v = f.newest; v != 0; v = index_.versions[v].previous)
        if (index_.versions[v].live) out.push_back(info(v));
    return Error::None;
}

Error ImageVolume::read(const Path& file, uint16_t number, uint64_t offset, std::span<uint8_t> into,
                        uint32_t& count) {
    count = 0;
    if (Error e = usable(false); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t id;
    if (Error e = findVersion(file, number, id); e != Error::None) return e;
    // A version still being written is read with every byte given to it so far.
    if (auto open = writers_.find(index_.versions[id].owner); open != writers_.end())
        if (Error e = open->second->flush(); e != Error::None) return e;
    const VersionNode& v = index_.versions[id];
    uint64_t end = std::min<uint64_t>(v.size, offset + into.size());
    if (offset >= end) return Error::None;
    uint64_t pos = offset;
    for (size_t i = index_.extentHolding(v.owner, offset), n = index_.extentCount(v.owner);
         pos < end && i < n; ++i) {
        Extent x = index_.extent(v.owner, i);
        if (!x.checked)
            if (Error e = verifyExtent(v.owner, i, x); e != Error::None) return e;
        if (!x.verified) return Error::Corrupt;
        uint64_t within = pos - x.start;
        uint64_t length = std::min<uint64_t>(x.length - within, end - pos);
        std::span<uint8_t> to = into.subspan(pos - offset, length);
        if (verifiedPayload_ == x.payload && verifiedRecord_.size() == kHeaderSize + x.length)
            std::memcpy(to.data(), verifiedRecord_.data() + kHeaderSize + within, length);
        else if (!storage_->read(x.payload + within, to))
            return fail("read from the image failed");
        pos += length;
    }
    count = static_cast<uint32_t>(pos - offset);
    return Error::None;
}

Error ImageVolume::verifyExtent(uint32_t owner, size_t i, const Extent& x) {
    verifiedPayload_ = 0;
    verifiedRecord_.resize(kHeaderSize + x.length);
    if (!storage_->read(x.payload - kHeaderSize, verifiedRecord_))
        return fail("read from the image failed");
    // The header verified at mount; it is read again with the payload it vouches for.
    std::span<const uint8_t> payload{verifiedRecord_.data() + kHeaderSize, x.length};
    RecordHeader h;
    const HeaderFault fault = decodeHeader(verifiedRecord_.data(), tag_, h);
    bool ok = fault == HeaderFault::None && h.payloadLength == x.length &&
              maskCrc(crc32c(0, payload)) == h.payloadCrc;
    bool zero =
        !ok && std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0; });
    index_.checkedExtent(owner, i, ok, zero);
    if (!ok) {
        // Found by a read, not by the mount: said as the mount says damage, once for each
        // record, since the read that meets it can only fail.
        report_ =
            "committed data damaged at offset " + std::to_string(x.payload - kHeaderSize) + ": " +
            (fault != HeaderFault::None    ? describe(fault)
             : h.payloadLength != x.length ? "data record of another length than its version says"
             : zero                        ? "data record payload is zeros (checksum mismatch)"
                                           : "data record payload checksum mismatch") +
            "; what the damage touches is not served";
        return Error::Corrupt;
    }
    verifiedPayload_ = x.payload;
    return Error::None;
}

Error ImageVolume::createVersion(const Path& file, uint16_t time, uint16_t date,
                                 std::unique_ptr<VersionWriter>& writer) {
    if (Error e = beginChange(); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    std::vector<Meta> records;
    uint32_t fileId;
    uint16_t number;
    if (Error e = prepareFile(file, fileId, records, number); e != Error::None) return e;
    uint32_t id = static_cast<uint32_t>(index_.versions.size());
    records.push_back(VersionRecord{id, fileId, number, time, date, VersionKind::NewData, 0});
    if (!fits(kHeaderSize * records.size() + 64 + file.back().size())) return Error::Full;
    if (Error e = appendMeta(std::move(records)); e != Error::None) return e;
    if (Error e = sync(); e != Error::None) return e;
    auto w = std::make_unique<ImageWriter>(this, id, time, date);
    writers_[id] = w.get();
    index_.versions[id].writerOpen = true;
    writer = std::move(w);
    return Error::None;
}

uint32_t ImageVolume::writeData(uint32_t id, std::vector<uint8_t>& pending,
                                std::span<const uint8_t> bytes, Error& error) {
    error = usable(true);
    if (error != Error::None) return 0;
    const VersionNode& v = index_.versions[id];
    if (!v.live || v.committed) {
        error = Error::AccessDenied;
        return 0;
    }
    uint32_t done = 0;
    while (done < bytes.size()) {
        if (pending.size() == kMaxDataPayload) {
            if (Error e = flushData(id, pending); e != Error::None) {
                error = e;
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
            Error e = flushData(id, pending);
            error = e == Error::None ? Error::Full : e;
            break;
        }
        std::span<const uint8_t> chunk = bytes.subspan(done, n);
        if (pending.empty() && n == kMaxDataPayload) {
            // A whole record's worth at once goes out as it is, without a copy.
            if (Error e = appendData(id, chunk); e != Error::None) {
                error = e;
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

Error ImageVolume::flushData(uint32_t id, std::vector<uint8_t>& pending) {
    if (pending.empty()) return Error::None;
    gathered_ -= kHeaderSize + pending.size();
    Error e = usable(true);
    if (e == Error::None) e = appendData(id, pending);
    pending.clear();
    return e;
}

Error ImageVolume::appendData(uint32_t id, std::span<const uint8_t> bytes) {
    RecordHeader h;
    h.sequence = nextSequence_;
    h.volumeTag = tag_;
    h.type = static_cast<uint16_t>(RecordType::Data);
    h.owner = id;
    uint8_t header[kHeaderSize];
    encodeHeader(h, bytes, header);
    uint64_t at = tailCut_ ? *tailCut_ : end_;
    if (Error e = appendBytes(header, bytes); e != Error::None) return e;
    ++nextSequence_;
    index_.applyData(id, at, static_cast<uint32_t>(bytes.size()), true);
    return Error::None;
}

Error ImageVolume::commitVersion(uint32_t id, uint16_t time, uint16_t date) {
    if (Error e = usable(true); e != Error::None) return e;
    const VersionNode& v = index_.versions[id];
    if (!v.live || v.committed) return Error::AccessDenied;
    // A commit may go past the capacity: it must always be possible to finish a version.
    if (Error e = appendMeta({CommitRecord{id, v.size, time, date}}); e != Error::None) return e;
    if (Error e = sync(); e != Error::None) return e;
    index_.versions[id].writerOpen = false;
    return Error::None;
}

void ImageVolume::writerGone(uint32_t id) {
    writers_.erase(id);
    index_.versions[id].writerOpen = false;  // without a commit it stays incomplete
}

Error ImageVolume::shareVersion(const Path& source, uint16_t number, const Path& target,
                                std::optional<std::pair<uint16_t, uint16_t>> timeDate) {
    if (Error e = beginChange(); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t from;
    if (Error e = findVersion(source, number, from); e != Error::None) return e;
    const VersionNode& src = index_.versions[from];
    if (index_.versions[src.owner].writerOpen) return Error::AccessDenied;  // still growing
    std::vector<Meta> records;
    uint32_t fileId;
    uint16_t targetNumber;
    if (Error e = prepareFile(target, fileId, records, targetNumber); e != Error::None) return e;
    uint16_t time = timeDate ? timeDate->first : src.time;
    uint16_t date = timeDate ? timeDate->second : src.date;
    uint32_t id = static_cast<uint32_t>(index_.versions.size());
    records.push_back(
        VersionRecord{id, fileId, targetNumber, time, date, VersionKind::Shared, from});
    if (!fits(kHeaderSize * records.size() + 64 + target.back().size())) return Error::Full;
    if (Error e = appendMeta(std::move(records)); e != Error::None) return e;
    return sync();
}

Error ImageVolume::eradicate(const Path& file, bool allVersions) {
    if (Error e = beginChange(); e != Error::None) return e;
    if (!index_.initialised) return Error::NotInitialised;
    uint32_t dir;
    if (Error e = findParent(file, dir); e != Error::None) return e;
    const std::string& name = file.back();
    auto named = index_.dirs[dir].byName.find(name);
    if (named != index_.dirs[dir].byName.end() && named->second.directory)
        return Error::AccessDenied;
    uint32_t fileId;
    if (Error e = findFile(file, fileId); e != Error::None) return e;
    EraseRecord r;
    const FileNode& f = index_.files[fileId];
    for (uint32_t id = f.newest; id != 0; id = index_.versions[id].previous) {
        const VersionNode& v = index_.versions[id];
        if (!v.live) continue;
        if (v.writerOpen || index_.versions[v.owner].writerOpen) return Error::AccessDenied;
        r.versions.push_back(id);
        if (!allVersions) break;
    }
    uint64_t sequence = nextSequence_;
    // The erase record is the commitment: the versions are gone once it is synced.
    if (Error e = appendMeta({r}); e != Error::None) return e;
    if (Error e = sync(); e != Error::None) return e;
    auto pending = index_.pendingWipes.find(sequence);
    if (pending == index_.pendingWipes.end()) return Error::None;  // all data still shared
    std::vector<uint32_t> owners = pending->second;
    // The versions are gone whatever happens now. A fill or closing record that fails
    // leaves the volume failed with its report, and the next start finishes the fill;
    // the erasure itself is done and is not reported as failed.
    wipe(sequence, owners);
    return Error::None;
}

// Zero-fills the data records of `owners`, syncs, and records that it is done. A crash
// before the record is written repeats the fill at the next mount.
Error ImageVolume::wipe(uint64_t eraseSequence, const std::vector<uint32_t>& owners) {
    static const std::vector<uint8_t> zeros(kMaxDataPayload, 0);
    verifiedPayload_ = 0;
    for (uint32_t owner : owners)
        for (size_t i = 0; i < index_.extentCount(owner); ++i)
            if (Extent x = index_.extent(owner, i);
                !storage_->overwrite(x.payload, {zeros.data(), x.length}))
                return fail("zero-filling erased data failed");
    if (Error e = sync(); e != Error::None) return e;
    for (uint32_t owner : owners) index_.extentsWiped(owner);
    return appendMeta({WipedRecord{eraseSequence}});
}

// ---- mounting ----

std::unique_ptr<Volume> Volume::mount(std::unique_ptr<Storage> storage, uint64_t capacity,
                                      Error& error) {
    error = Error::None;
    if (!storage) {
        error = Error::Failed;
        return nullptr;
    }
    if (storage->size() == 0) {
        // Nothing to lose: an empty file becomes a blank volume.
        if (!storage->writable()) {
            error = Error::Corrupt;
            return nullptr;
        }
        if (!storage->append(
                firstRecord(freshVolumeTag(), capacity ? capacity : kDefaultCapacity)) ||
            !storage->sync()) {
            error = Error::Failed;
            return nullptr;
        }
    }
    Replay replay = replayImage(*storage, DataPayloads::Skip);
    if (replay.state == ImageState::NotImage || replay.state == ImageState::IoError) {
        error = replay.state == ImageState::IoError ? Error::Failed : Error::Corrupt;
        return nullptr;
    }
    if (capacity == 0)
        capacity = replay.recordedCapacity ? replay.recordedCapacity : kDefaultCapacity;
    Finding finding{replay.state,      replay.faultOffset, replay.faultReason,
                    replay.faultCount, replay.imageSize,   replay.validEnd};
    auto volume = std::make_unique<ImageVolume>(std::move(storage), std::move(replay), capacity);
    if (!volume->settle(finding)) {
        error = Error::Failed;
        return nullptr;
    }
    if (finding.state == ImageState::Corrupt) error = Error::Corrupt;
    return volume;
}

}  // namespace volume
