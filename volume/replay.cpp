#include "volume/replay.h"

#include <limits>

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

struct Unverified {
    uint64_t offset;
    uint32_t owner;
};

template <typename R>
std::string decodeAndApply(const ScannedRecord& rec, VolumeIndex& index) {
    R r;
    if (!decode(rec.payload, r))
        return std::string("malformed ") + recordTypeName(rec.header.type) + " record";
    return index.apply(r);
}

// One walk over the records that start before `limit`. A later walk with the limit at a
// fault gives the index as it stood before that fault.
Replay walk(Storage& storage, uint64_t limit) {
    Replay out;
    out.imageSize = storage.size();
    if (out.imageSize == 0) {
        out.state = ImageState::NotImage;
        out.faultReason = "empty file";
        return out;
    }
    RecordScanner scanner(storage);
    std::vector<Unverified> unverified;
    uint64_t lastRecordOffset = 0;
    auto fault = [&](ImageState state, uint64_t offset, std::string reason) {
        out.state = state;
        out.faultOffset = offset;
        out.faultReason = std::move(reason);
    };
    for (;;) {
        ScannedRecord rec;
        RecordScanner::Step step = scanner.next(rec);
        if (step == RecordScanner::Step::IoError) {
            fault(ImageState::IoError, scanner.cursor(), "read error");
            return out;
        }
        if (step == RecordScanner::Step::End) break;
        if (step == RecordScanner::Step::Break) {
            uint64_t at = scanner.cursor();
            if (at == 0) {
                fault(ImageState::NotImage, 0, scanner.breakReason());
                return out;
            }
            // The search starts at the break itself: a whole record there whose number
            // skips ahead is no unfinished write either, and must never be cut.
            uint64_t later = 0;
            auto search = scanner.findLaterRecord(at, scanner.nextSequence(), later);
            if (search == RecordScanner::Search::IoError) {
                fault(ImageState::IoError, at, "read error");
                return out;
            }
            if (search == RecordScanner::Search::Found && later == at)
                fault(ImageState::Corrupt, at,
                      scanner.breakReason() + "; the record there is whole");
            else if (search == RecordScanner::Search::Found)
                fault(ImageState::Corrupt, at,
                      scanner.breakReason() + "; a valid record follows at offset " +
                          std::to_string(later));
            else if (search == RecordScanner::Search::Undecided)
                fault(ImageState::Corrupt, at,
                      scanner.breakReason() +
                          "; more record headers follow than can be verified, so the bytes "
                          "are kept as damage");
            else
                fault(ImageState::TornTail, at, scanner.breakReason());
            break;
        }
        if (rec.offset >= limit) break;
        std::string why;
        switch (static_cast<RecordType>(rec.header.type)) {
            case RecordType::Volume:
                if (rec.offset != 0) {
                    why = "a second volume record";
                } else {
                    VolumeRecord v;
                    decode(rec.payload, v);  // checked by the scanner
                    if (v.format != kFormatVersion)
                        why = "unknown format version " + std::to_string(v.format);
                    out.tag = v.tag;
                    out.recordedCapacity = v.capacity;
                }
                break;
            case RecordType::Init:
                why = decodeAndApply<InitRecord>(rec, out.index);
                break;
            case RecordType::Directory:
                why = decodeAndApply<DirectoryRecord>(rec, out.index);
                break;
            case RecordType::File:
                why = decodeAndApply<FileRecord>(rec, out.index);
                break;
            case RecordType::Version:
                why = decodeAndApply<VersionRecord>(rec, out.index);
                break;
            case RecordType::Commit:
                why = decodeAndApply<CommitRecord>(rec, out.index);
                break;
            case RecordType::Wiped:
                why = decodeAndApply<WipedRecord>(rec, out.index);
                break;
            case RecordType::Data:
                why = out.index.applyData(rec.header.owner, rec.offset, rec.header.payloadLength,
                                          rec.payloadOk);
                if (why.empty() && !rec.payloadOk)
                    unverified.push_back({rec.offset, rec.header.owner});
                break;
            case RecordType::Erase: {
                EraseRecord r;
                std::vector<uint32_t> freed;
                why = decode(rec.payload, r) ? out.index.apply(r, rec.header.sequence, freed)
                                             : "malformed erase record";
                break;
            }
        }
        if (!why.empty()) {
            if (rec.offset == 0) {
                fault(ImageState::NotImage, 0, why);
                return out;
            }
            fault(ImageState::Corrupt, rec.offset, why);
            break;
        }
        lastRecordOffset = rec.offset;
        out.validEnd = scanner.cursor();
        out.nextSequence = scanner.nextSequence();
        ++out.records;
    }
    // A data record whose checksum failed is fine when an erasure freed its data (the
    // zero fill, perhaps half done); at the very end of the chain it is a torn append;
    // anywhere else it is damage.
    for (const Unverified& u : unverified) {
        if (out.index.versions[u.owner].refs == 0) continue;
        if (u.offset == lastRecordOffset && out.state != ImageState::Corrupt) {
            out.index.dropLastExtent(u.owner);
            out.validEnd = u.offset;
            --out.nextSequence;
            --out.records;
            fault(ImageState::TornTail, u.offset, "data record payload checksum mismatch");
        } else if (out.state != ImageState::Corrupt || u.offset < out.faultOffset) {
            fault(ImageState::Corrupt, u.offset,
                  "data record payload checksum mismatch; valid records follow");
        }
    }
    return out;
}

}  // namespace

Replay replayImage(Storage& storage) {
    Replay first = walk(storage, std::numeric_limits<uint64_t>::max());
    if (first.state != ImageState::Corrupt || first.faultOffset >= first.validEnd) return first;
    // The fault lies inside what the walk applied: walk again up to it, so the volume
    // is served as it stood before the damage.
    Replay prefix = walk(storage, first.faultOffset);
    prefix.state = ImageState::Corrupt;
    prefix.faultOffset = first.faultOffset;
    prefix.faultReason = first.faultReason;
    return prefix;
}

}  // namespace volume
