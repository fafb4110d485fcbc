#include "volume/replay.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "volume/record_visit.h"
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

Status applyRecord(const ScannedRecord& rec, VolumeIndex& index) {
    return visitRecord(
        rec,
        Overloaded{
            [](const VolumeRecord&) { return Status(Code::Corrupt, "a second volume record"); },
            [&](const DataRecord& d) {
                return index.applyData(d.owner, rec.offset, d.length, rec.payloadOk,
                                       rec.payloadZero, rec.payloadRead);
            },
            [&](const EraseRecord& r) {
                std::vector<uint32_t> freed;
                return index.apply(r, rec.header.sequence, freed);
            },
            [&](const auto& r) { return index.apply(r); },
        });
}

Status followImage(Storage& storage, uint32_t tag, VolumeIndex& index, uint64_t& end,
                   uint64_t& nextSequence) {
    // Data as a mount takes it: verified when it is read. Another program's erasure has
    // zero-filled data that no live version reads, and a full read here would refuse it.
    RecordScanner scanner(storage, DataPayloads::Skip);
    scanner.continueAt(end, nextSequence, tag);
    auto at = [](uint64_t offset) { return "offset " + std::to_string(offset) + ": "; };
    for (;;) {
        ScannedRecord rec;
        switch (scanner.next(rec)) {
            case RecordScanner::Step::End:
                return {};
            case RecordScanner::Step::IoError:
                return Status(Code::Failed,
                              "read error at offset " + std::to_string(scanner.cursor()));
            case RecordScanner::Step::Break:
                return Status(Code::Corrupt, at(scanner.cursor()) + scanner.breakReason());
            case RecordScanner::Step::Record:
                break;
        }
        if (scanner.cursor() > storage.size())
            return Status(Code::Corrupt, at(rec.offset) + "data record cut short");
        if (Status s = applyRecord(rec, index); !s.ok())
            return Status(Code::Corrupt, at(rec.offset) + s.message());
        end = scanner.cursor();
        nextSequence = scanner.nextSequence();
    }
}

namespace {

// The replay of a whole image, in phases over one state: the walk applies every record
// of the chain and resolves each break in it; then the unfinished append at the tail is
// verified, the data records whose checksums failed are judged, and, when the data was
// read, erased data is checked to be zeros.
class ImageReplay {
  public:
    ImageReplay(Storage& storage, DataPayloads data) : scanner_(storage, data), data_(data) {
        out_.imageSize = storage.size();
    }

    Replay run() {
        if (out_.imageSize == 0) {
            out_.state = ImageState::NotImage;
            out_.faultReason = "empty file";
            return std::move(out_);
        }
        if (!walk() || !verifyTail()) return std::move(out_);
        judgeFailedData();
        if (data_ == DataPayloads::Verify) checkErasedDataIsZeros();
        damage_.report(out_);
        if (damage_.any()) countLostVersions();
        return std::move(out_);
    }

  private:
    enum class Next { Walk, Stop, Fatal };

    // Walk and apply: every record of the chain into the index, and every break resolved;
    // false when the replay ends here (a read error, or no volume image).
    bool walk() {
        for (;;) {
            ScannedRecord rec;
            RecordScanner::Step step = scanner_.next(rec);
            if (step == RecordScanner::Step::IoError)
                return fatal(ImageState::IoError, scanner_.cursor(), "read error");
            if (step == RecordScanner::Step::End) return true;
            if (step == RecordScanner::Step::Break) {
                Next next = resolveBreak();
                if (next == Next::Fatal) return false;
                if (next == Next::Stop) return true;
                continue;
            }
            if (!take(rec)) return false;
        }
    }

    // One whole record: applied, or, when it does not fit the volume, left out as damage.
    bool take(const ScannedRecord& rec) {
        Status applied;
        if (rec.offset == 0) {
            VolumeRecord v;
            (void)decode(rec.payload, v);  // checked by the scanner
            if (v.format != kFormatVersion)
                return fatal(ImageState::NotImage, 0,
                             "unknown format version " + std::to_string(v.format));
            out_.tag = v.tag;
            out_.recordedCapacity = v.capacity;
        } else {
            applied = applyRecord(rec, out_.index);
        }
        const bool data = rec.header.type == static_cast<uint16_t>(RecordType::Data);
        if (data && applied.ok()) {
            if (!rec.payloadOk)
                failedData_.push_back({rec.offset, rec.header.owner, rec.payloadZero});
            if (!rec.payloadRead)
                tail_.push_back(
                    {rec.offset, rec.header.owner, out_.index.extentCount(rec.header.owner) - 1});
        }
        if (!data) tail_.clear();
        if (!applied.ok()) {
            // A whole record that does not fit the volume: no torn write makes one. It is
            // left out, and so is whatever later depends on it.
            damage_.add(rec.offset, std::string(recordTypeName(rec.header.type)) +
                                        " record: " + applied.message());
            out_.index.recordsLost(1);
            noteVersionNamed(rec);
        } else {
            ++out_.records;
        }
        lastRecordOffset_ = rec.offset;
        out_.validEnd = scanner_.cursor();
        out_.nextSequence = scanner_.nextSequence();
        return true;
    }

    // Resolve a break: the remains of an unfinished append (a torn tail, cut before the
    // next write), or damage, after which the walk goes on at the next whole record.
    Next resolveBreak() {
        uint64_t at = scanner_.cursor();
        if (at == 0) {
            fatal(ImageState::NotImage, 0, scanner_.breakReason());
            return Next::Fatal;
        }
        // The search starts at the break itself: a whole record there whose number
        // skips ahead is no unfinished write either, and must never be cut.
        uint64_t later = 0;
        auto search = scanner_.findLaterRecord(at, scanner_.nextSequence(), later);
        if (search == RecordScanner::Search::IoError) {
            fatal(ImageState::IoError, at, "read error");
            return Next::Fatal;
        }
        if (search == RecordScanner::Search::NotFound) return lastBreak(at);
        if (search == RecordScanner::Search::Undecided) {
            damage_.add(at, scanner_.breakReason() +
                                "; more record headers follow than can be verified, so the "
                                "bytes are kept as damage");
            return Next::Stop;
        }
        damage_.add(
            at, scanner_.breakReason() +
                    (later == at ? "; the record there is whole"
                                 : "; a valid record follows at offset " + std::to_string(later)));
        // Records may be lost in between: a version being written then may have lost
        // bytes, so it takes no more and stays incomplete with what came before.
        uint64_t due = scanner_.nextSequence();
        tail_.clear();
        scanner_.resume(later);
        out_.index.recordsLost(
            std::min<uint64_t>(scanner_.nextSequence() - due, (later - at) / kHeaderSize + 1));
        return Next::Walk;
    }

    // A break with nothing valid after it: a torn tail, or a damaged last record that no
    // crash could have left (kept, since it may hold committed work).
    Next lastBreak(uint64_t at) {
        bool torn = false;
        if (!damage_.any() && !tornAt(scanner_, at, torn)) {
            fatal(ImageState::IoError, at, "read error");
            return Next::Fatal;
        }
        // Damage here took a record or more: a version still open may have lost its
        // commit or bytes to it, as to damage before valid records.
        if (damage_.any()) {
            damage_.add(at, scanner_.breakReason() + "; nothing valid follows");
            out_.index.recordsLost(1);
        } else if (torn) {
            fatal(ImageState::TornTail, at, scanner_.breakReason());
        } else {
            damage_.add(at, scanner_.breakReason() +
                                "; the last record is whole but damaged, and may hold committed "
                                "work: it is kept, not cut (a repair cuts it, when asked)");
            bool headerValid = scanner_.breakKind() == RecordScanner::BreakKind::BadPayload ||
                               scanner_.breakKind() == RecordScanner::BreakKind::Sequence;
            out_.damagedLast =
                Replay::DamagedLast{at, headerValid ? scanner_.breakHeader().type : uint16_t{0},
                                    scanner_.breakReason()};
            out_.index.recordsLost(1);
        }
        return Next::Stop;
    }

    // Verify the tail: the unfinished append's data is verified like the rest of the
    // tail, so that a torn record there is cut, not trusted.
    bool verifyTail() {
        for (const Skipped& t : tail_) {
            bool ok = false, zero = false;
            if (!scanner_.verifyPayload(t.offset, ok, zero))
                return fatal(ImageState::IoError, t.offset, "read error");
            out_.index.checkedExtent(t.owner, t.extent, ok, zero);
            if (!ok) failedData_.push_back({t.offset, t.owner, zero});
        }
        return true;
    }

    // A data record whose checksum failed is fine when an erasure freed its data (the
    // zero fill, perhaps half done); at the very end of the chain it is a torn append;
    // anywhere else it is damage, and only the versions using it lose those bytes.
    void judgeFailedData() {
        const bool chainDamaged = damage_.any();
        for (const FailedData& u : failedData_) {
            if (out_.index.versions[u.owner].refs == 0) continue;
            if (u.offset == lastRecordOffset_ && !chainDamaged) {
                out_.index.dropLastExtent(u.owner);
                out_.validEnd = u.offset;
                --out_.nextSequence;
                --out_.records;
                fatal(ImageState::TornTail, u.offset, "data record payload checksum mismatch");
            } else if (u.zero) {
                damage_.add(u.offset, "data record zero-filled while live versions use it", true);
            } else {
                damage_.add(u.offset, "data record payload checksum mismatch");
            }
        }
    }

    // Data no live version uses, its erasure recorded as done, must be zeros. (A walk
    // that skipped the data trusts the wiped record, which is written only after the zero
    // fill was synced.)
    void checkErasedDataIsZeros() {
        std::unordered_set<uint32_t> pending;
        for (const auto& [sequence, owners] : out_.index.pendingWipes)
            pending.insert(owners.begin(), owners.end());
        for (size_t id = 1; id < out_.index.versions.size(); ++id) {
            const VersionNode& v = out_.index.versions[id];
            if (v.owner != id || v.refs != 0 || pending.count(static_cast<uint32_t>(id))) continue;
            for (size_t i = 0; i < out_.index.extentCount(static_cast<uint32_t>(id)); ++i)
                if (Extent x = out_.index.extent(static_cast<uint32_t>(id), i); !x.zero)
                    damage_.add(x.payload - kHeaderSize, "erased data was not destroyed");
        }
    }

    // The version a record left out names, kept: when the index never got it, it is a
    // version the damage took.
    void noteVersionNamed(const ScannedRecord& rec) {
        uint32_t id = 0;
        (void)visitRecord(rec, Overloaded{
                                   [&](const VersionRecord& r) { return id = r.id, Status(); },
                                   [&](const DataRecord& d) { return id = d.owner, Status(); },
                                   [&](const CommitRecord& r) { return id = r.version, Status(); },
                                   [](const auto&) { return Status(); },
                               });
        if (id != 0) namedByLostRecords_.insert(id);
    }

    // Versions whose ids a later version skipped, never recorded (their entries are
    // placeholders, numbered 0), and those named by records left out beyond every id the
    // index holds.
    void countLostVersions() {
        const size_t known = out_.index.versions.size();
        for (size_t id = 1; id < known; ++id)
            if (out_.index.versions[id].number == 0) ++out_.versionsLost;
        for (uint32_t id : namedByLostRecords_)
            if (id >= known) ++out_.versionsLost;
    }

    // Ends the replay in `state`; false, for the walk's return.
    bool fatal(ImageState state, uint64_t offset, std::string reason) {
        if (state == ImageState::IoError) out_.readFailure = scanner_.readFailure();
        out_.state = state;
        out_.faultOffset = offset;
        out_.faultReason = std::move(reason);
        return false;
    }

    // A data record whose payload checksum failed: fine when an erasure freed its data.
    struct FailedData {
        uint64_t offset;
        uint32_t owner;
        bool zero;  // zero-filled: erased data whose erasure was itself lost
    };
    // A data record the walk skipped since the last record of any other kind: the
    // unfinished append, if the image ends here.
    struct Skipped {
        uint64_t offset;
        uint32_t owner;
        size_t extent;
    };

    RecordScanner scanner_;
    DataPayloads data_;
    Replay out_;
    std::vector<FailedData> failedData_;
    std::vector<Skipped> tail_;
    Damage damage_;
    uint64_t lastRecordOffset_ = 0;
    std::unordered_set<uint32_t> namedByLostRecords_;
};

}  // namespace

Replay replayImage(Storage& storage, DataPayloads data) {
    return ImageReplay(storage, data).run();
}

}  // namespace volume
