#include "volume/replay.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "volume/scan.h"

namespace volume {

const char* describe(ImageState state) {
    switch (state) {
        case ImageState::Clean:
            return "clean";
        case ImageState::TornTail:
            return "torn tail";
        case ImageState::Corrupt:
            return "corrupt";
        case ImageState::NotImage:
            return "not a volume image";
        case ImageState::IoError:
            return "read error";
    }
    return "unknown";
}

namespace {

// A data record whose payload checksum failed: fine when an erasure freed its data.
struct Unverified {
    uint64_t offset;
    uint32_t owner;
    bool zero;  // zero-filled: erased data whose erasure was itself lost
};

template <typename R>
std::string decodeAndApply(const ScannedRecord& rec, VolumeIndex& index) {
    R r;
    if (!decode(rec.payload, r))
        return std::string("malformed ") + recordTypeName(rec.header.type) + " record";
    return index.apply(r);
}

// The damaged records found, each at its own offset. Zero-filled data that live versions
// still use is the trace of an erasure whose record was lost: it is reported, but the
// lost record is what explains it, so it is named first only when nothing else is found.
class Damage {
  public:
    void add(uint64_t offset, std::string reason, bool consequence = false) {
        ++count_;
        if (!consequence && (!primary_ || offset < primary_->offset))
            primary_ = Fault{offset, reason};
        if (consequence && (!firstConsequence_ || offset < firstConsequence_->offset))
            firstConsequence_ = Fault{offset, reason};
        // Kept in image order; past the limit only the count grows.
        auto at = std::upper_bound(faults_.begin(), faults_.end(), offset,
                                   [](uint64_t o, const Fault& f) { return o < f.offset; });
        if (faults_.size() < kMaxFaults || at != faults_.end()) {
            faults_.insert(at, Fault{offset, std::move(reason)});
            if (faults_.size() > kMaxFaults) faults_.pop_back();
        }
    }
    bool any() const { return count_ != 0; }
    void report(Replay& out) {
        if (!any()) return;
        const Fault& first = primary_ ? *primary_ : *firstConsequence_;
        out.state = ImageState::Corrupt;
        out.faultOffset = first.offset;
        out.faultReason = first.reason;
        out.faults = std::move(faults_);
        out.faultCount = count_;
    }

  private:
    std::optional<Fault> primary_, firstConsequence_;
    std::vector<Fault> faults_;
    uint64_t count_ = 0;
};

// Whether the record at the break `at`, with nothing valid after it, is what a crash
// leaves of an append. A crash tears only what was not yet synced, and what it leaves is
// a prefix of the append: the file ends inside the record, or the record's bytes are
// zeros to the end of the image from its start or from a unit boundary inside it (the
// file grew but those blocks were never written). A record that is whole and fails
// otherwise (a flipped byte, a stale header) is damage: it may hold committed work. Data
// and wiped records are the exception: their operations never sync them (a version's
// bytes are promised by its commit, a finished zero fill is repeated without its note).
bool tornAt(RecordScanner& scanner, uint64_t at, bool& torn) {
    using Kind = RecordScanner::BreakKind;
    const RecordHeader& h = scanner.breakHeader();
    uint64_t end = at + kHeaderSize;
    switch (scanner.breakKind()) {
        case Kind::ShortHeader:
        case Kind::ShortPayload:
            torn = true;
            return true;
        case Kind::Sequence:
            torn = false;
            return true;
        case Kind::BadPayload:
            if (h.type == static_cast<uint16_t>(RecordType::Data) ||
                h.type == static_cast<uint16_t>(RecordType::Wiped)) {
                torn = true;
                return true;
            }
            end += h.payloadLength;
            break;
        case Kind::BadHeader:
            break;
    }
    uint64_t zeros = 0;
    if (!scanner.zerosFrom(at, zeros)) return false;
    uint64_t unwritten = zeros == at ? at : (zeros + kTearUnit - 1) / kTearUnit * kTearUnit;
    torn = unwritten < std::min(end, scanner.fileSize());
    return true;
}

}  // namespace

std::string applyRecord(const ScannedRecord& rec, VolumeIndex& index) {
    switch (static_cast<RecordType>(rec.header.type)) {
        case RecordType::Volume:
            return "a second volume record";
        case RecordType::Init:
            return decodeAndApply<InitRecord>(rec, index);
        case RecordType::Directory:
            return decodeAndApply<DirectoryRecord>(rec, index);
        case RecordType::File:
            return decodeAndApply<FileRecord>(rec, index);
        case RecordType::Version:
            return decodeAndApply<VersionRecord>(rec, index);
        case RecordType::Commit:
            return decodeAndApply<CommitRecord>(rec, index);
        case RecordType::Wiped:
            return decodeAndApply<WipedRecord>(rec, index);
        case RecordType::Data:
            return index.applyData(rec.header.owner, rec.offset, rec.header.payloadLength,
                                   rec.payloadOk, rec.payloadZero, rec.payloadRead);
        case RecordType::Erase: {
            EraseRecord r;
            std::vector<uint32_t> freed;
            return decode(rec.payload, r) ? index.apply(r, rec.header.sequence, freed)
                                          : "malformed erase record";
        }
    }
    return "unknown record type";
}

std::string followImage(Storage& storage, uint32_t tag, VolumeIndex& index, uint64_t& end,
                        uint64_t& nextSequence) {
    // Data as a mount takes it: verified when it is read. Another program's erasure has
    // zero-filled data that no live version reads, and a full read here would refuse it.
    RecordScanner scanner(storage, DataPayloads::Skip);
    scanner.continueAt(end, nextSequence, tag);
    for (;;) {
        ScannedRecord rec;
        switch (scanner.next(rec)) {
            case RecordScanner::Step::End:
                return {};
            case RecordScanner::Step::IoError:
                return "read error at offset " + std::to_string(scanner.cursor());
            case RecordScanner::Step::Break:
                return "offset " + std::to_string(scanner.cursor()) + ": " + scanner.breakReason();
            case RecordScanner::Step::Record:
                break;
        }
        if (scanner.cursor() > storage.size())
            return "offset " + std::to_string(rec.offset) + ": data record cut short";
        if (std::string why = applyRecord(rec, index); !why.empty())
            return "offset " + std::to_string(rec.offset) + ": " + why;
        end = scanner.cursor();
        nextSequence = scanner.nextSequence();
    }
}

Replay replayImage(Storage& storage, DataPayloads data) {
    Replay out;
    out.imageSize = storage.size();
    if (out.imageSize == 0) {
        out.state = ImageState::NotImage;
        out.faultReason = "empty file";
        return out;
    }
    RecordScanner scanner(storage, data);
    std::vector<Unverified> unverified;
    // Data records skipped since the last record of any other kind: the unfinished
    // append, if the image ends here.
    struct Skipped {
        uint64_t offset;
        uint32_t owner;
        size_t extent;
    };
    std::vector<Skipped> tail;
    Damage damage;
    uint64_t lastRecordOffset = 0;
    auto fatal = [&](ImageState state, uint64_t offset, std::string reason) {
        out.state = state;
        out.faultOffset = offset;
        out.faultReason = std::move(reason);
    };
    for (;;) {
        ScannedRecord rec;
        RecordScanner::Step step = scanner.next(rec);
        if (step == RecordScanner::Step::IoError) {
            fatal(ImageState::IoError, scanner.cursor(), "read error");
            return out;
        }
        if (step == RecordScanner::Step::End) break;
        if (step == RecordScanner::Step::Break) {
            uint64_t at = scanner.cursor();
            if (at == 0) {
                fatal(ImageState::NotImage, 0, scanner.breakReason());
                return out;
            }
            // The search starts at the break itself: a whole record there whose number
            // skips ahead is no unfinished write either, and must never be cut.
            uint64_t later = 0;
            auto search = scanner.findLaterRecord(at, scanner.nextSequence(), later);
            if (search == RecordScanner::Search::IoError) {
                fatal(ImageState::IoError, at, "read error");
                return out;
            }
            if (search == RecordScanner::Search::NotFound) {
                bool torn = false;
                if (!damage.any() && !tornAt(scanner, at, torn)) {
                    fatal(ImageState::IoError, at, "read error");
                    return out;
                }
                if (damage.any()) {
                    damage.add(at, scanner.breakReason() + "; nothing valid follows");
                } else if (torn) {
                    fatal(ImageState::TornTail, at, scanner.breakReason());
                } else {
                    damage.add(at, scanner.breakReason() +
                                       "; the last record is whole but damaged, and may hold "
                                       "committed work: it is kept, not cut (voltool repair "
                                       "cuts it)");
                    bool headerValid =
                        scanner.breakKind() == RecordScanner::BreakKind::BadPayload ||
                        scanner.breakKind() == RecordScanner::BreakKind::Sequence;
                    out.damagedLast = Replay::DamagedLast{
                        at, headerValid ? scanner.breakHeader().type : uint16_t{0},
                        scanner.breakReason()};
                }
                break;
            }
            if (search == RecordScanner::Search::Undecided) {
                damage.add(at, scanner.breakReason() +
                                   "; more record headers follow than can be verified, so the "
                                   "bytes are kept as damage");
                break;
            }
            damage.add(
                at, scanner.breakReason() + (later == at ? "; the record there is whole"
                                                         : "; a valid record follows at offset " +
                                                               std::to_string(later)));
            // Records may be lost in between: a version being written then may have lost
            // bytes, so it takes no more and stays incomplete with what came before.
            uint64_t due = scanner.nextSequence();
            tail.clear();
            scanner.resume(later);
            out.index.recordsLost(
                std::min<uint64_t>(scanner.nextSequence() - due, (later - at) / kHeaderSize + 1));
            continue;
        }
        std::string why;
        if (rec.offset == 0) {
            VolumeRecord v;
            decode(rec.payload, v);  // checked by the scanner
            if (v.format != kFormatVersion)
                why = "unknown format version " + std::to_string(v.format);
            out.tag = v.tag;
            out.recordedCapacity = v.capacity;
        } else {
            why = applyRecord(rec, out.index);
        }
        if (rec.header.type == static_cast<uint16_t>(RecordType::Data) && why.empty()) {
            if (!rec.payloadOk)
                unverified.push_back({rec.offset, rec.header.owner, rec.payloadZero});
            if (!rec.payloadRead)
                tail.push_back(
                    {rec.offset, rec.header.owner, out.index.extentCount(rec.header.owner) - 1});
        }
        if (rec.header.type != static_cast<uint16_t>(RecordType::Data)) tail.clear();
        if (!why.empty()) {
            if (rec.offset == 0) {
                fatal(ImageState::NotImage, 0, why);
                return out;
            }
            // A whole record that does not fit the volume: no torn write makes one. It is
            // left out, and so is whatever later depends on it.
            damage.add(rec.offset,
                       std::string(recordTypeName(rec.header.type)) + " record: " + why);
            out.index.recordsLost(1);
        } else {
            ++out.records;
        }
        lastRecordOffset = rec.offset;
        out.validEnd = scanner.cursor();
        out.nextSequence = scanner.nextSequence();
    }
    // The unfinished append's data is verified like the rest of the tail: a torn record
    // there is cut, not trusted.
    for (const Skipped& t : tail) {
        bool ok = false, zero = false;
        if (!scanner.verifyPayload(t.offset, ok, zero)) {
            fatal(ImageState::IoError, t.offset, "read error");
            return out;
        }
        out.index.checkedExtent(t.owner, t.extent, ok, zero);
        if (!ok) unverified.push_back({t.offset, t.owner, zero});
    }
    // A data record whose checksum failed is fine when an erasure freed its data (the
    // zero fill, perhaps half done); at the very end of the chain it is a torn append;
    // anywhere else it is damage, and only the versions using it lose those bytes.
    const bool chainDamaged = damage.any();
    for (const Unverified& u : unverified) {
        if (out.index.versions[u.owner].refs == 0) continue;
        if (u.offset == lastRecordOffset && !chainDamaged) {
            out.index.dropLastExtent(u.owner);
            out.validEnd = u.offset;
            --out.nextSequence;
            --out.records;
            fatal(ImageState::TornTail, u.offset, "data record payload checksum mismatch");
        } else if (u.zero) {
            damage.add(u.offset, "data record zero-filled while live versions use it", true);
        } else {
            damage.add(u.offset, "data record payload checksum mismatch");
        }
    }
    // Data no live version uses, its erasure recorded as done, must be zeros. A walk that
    // skipped the data trusts the wiped record, which is written only after the zero fill
    // was synced.
    if (data == DataPayloads::Skip) {
        damage.report(out);
        return out;
    }
    std::unordered_set<uint32_t> pending;
    for (const auto& [sequence, owners] : out.index.pendingWipes)
        pending.insert(owners.begin(), owners.end());
    for (size_t id = 1; id < out.index.versions.size(); ++id) {
        const VersionNode& v = out.index.versions[id];
        if (v.owner != id || v.refs != 0 || pending.count(static_cast<uint32_t>(id))) continue;
        for (size_t i = 0; i < out.index.extentCount(static_cast<uint32_t>(id)); ++i)
            if (Extent x = out.index.extent(static_cast<uint32_t>(id), i); !x.zero)
                damage.add(x.payload - kHeaderSize, "erased data was not destroyed");
    }
    damage.report(out);
    return out;
}

}  // namespace volume
