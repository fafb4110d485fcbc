/*
 * Walks a volume image record by record from offset 0, checks the headers and rebuilds the
 * resident index from what the records say. countRecords first passes over the headers for table
 * sizes; replayImage then resets the index and hands records to applyRecord or applyData, with one
 * Walk carrying the place, due number and tag. Where the walk breaks, laterRecord and then tornAt
 * choose between damage and a torn tail. verifyTail last sums the data payloads after the last
 * record of another kind.
 */
#include "platform/dos_driver/image_replay.h"

#include <cstring>

#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/image_append.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

constexpr uint16_t kChunk = 512;
uint8_t chunk[kChunk];

enum class Break : uint8_t { None, ShortHeader, BadHeader, Sequence, ShortPayload, BadPayload };

// The walk's place and what it learnt.
struct Walk {
    uint32_t size = 0;
    uint32_t at = 0;
    // Starts at 0 and rises by one a record, so the volume record must carry sequence 0.
    uint32_t due = 0;  // the sequence number due
    uint32_t tag = 0;
    bool tagKnown = false;
    Break broke = Break::None;
    Header breakHeader;
    uint32_t tailStart = 0;  // first data record after the last record of another kind
    bool tailOpen = false;
    uint32_t lastRecord = 0;
};

// A payload's checksum, read in chunks; false on a read error.
bool payloadCrc(uint32_t at, uint32_t length, uint32_t& crc) {
    // Each chunk's result feeds the next, giving the sum of the whole payload; an empty payload
    // gives 0 with no read. Headers store the masked form, so callers compare maskCrc(crc).
    crc = 0;
    while (length > 0) {
        uint16_t n = length > kChunk ? kChunk : static_cast<uint16_t>(length);
        if (!imageRead(at, chunk, n)) return false;
        crc = crc32c(crc, chunk, n);
        at += n;
        length -= n;
    }
    return true;
}

// The header at the walk's place, or the kind of break there.
bool readHeader(Walk& w, Header& h, bool& ioError) {
    ioError = false;
    uint32_t left = w.size - w.at;
    if (left < kHeaderSize) {
        w.broke = Break::ShortHeader;
        return false;
    }
    uint8_t bytes[kHeaderSize];
    if (!imageRead(w.at, bytes, kHeaderSize)) {
        ioError = true;
        return false;
    }
    if (!decodeHeader(bytes, !w.tagKnown, w.tag, h) || (w.at == 0 && h.type != kVolumeRecord)) {
        w.broke = Break::BadHeader;
        return false;
    }
    w.breakHeader = h;
    if (h.sequenceHigh != 0 || h.sequenceLow != w.due) {
        w.broke = Break::Sequence;
        return false;
    }
    if (h.length > left - kHeaderSize) {
        w.broke = Break::ShortPayload;
        return false;
    }
    return true;
}

// Reads a small payload whole (at most `room` bytes): false when it is longer.
bool readSmall(uint32_t at, uint32_t length, uint8_t* into, uint16_t room) {
    return length <= room && imageRead(at, into, static_cast<uint16_t>(length));
}

// A text at `p` of a payload of `length` bytes from `from`: the name padded to 12.
bool takeName(const uint8_t* p, uint32_t length, uint32_t from, char* name) {
    // Zeros behind the name matter: findEntry compares all kMaxNameLength bytes, so leftovers
    // would make equal names differ.
    std::memset(name, 0, kMaxNameLength);
    if (from >= length) return false;
    uint8_t n = p[from];
    // The name must end exactly where the payload does: with from 12 and a 3-letter name, length
    // must be 16.
    if (n > kMaxNameLength || from + 1 + n != length) return false;
    std::memcpy(name, p + from + 1, n);
    return true;
}

// Applies a record other than data, its payload verified; false when it does not fit.
bool applyRecord(const Header& h, uint32_t payloadAt, bool& tooLarge) {
    uint8_t p[64];
    char name[kMaxNameLength];
    const uint32_t n = h.length;
    switch (h.type) {
        case kInitRecord:
            return readSmall(payloadAt, n, p, sizeof p) && n >= 5 && p[4] + 5u == n &&
                   applyInit(load16(p), load16(p + 2), reinterpret_cast<char*>(p + 5), p[4]);
        case kDirectoryRecord:
            if (!readSmall(payloadAt, n, p, sizeof p) || !takeName(p, n, 12, name)) return false;
            // Kept apart from the refusal that follows, because replayImage looks at tooLarge
            // first and so reports a lack of room rather than damage.
            if (load32(p) > indexState().limits.directories) tooLarge = true;
            return applyDirectory(load32(p), load32(p + 4), load16(p + 8), load16(p + 10), name);
        case kFileRecord:
            if (!readSmall(payloadAt, n, p, sizeof p) || !takeName(p, n, 8, name)) return false;
            // File ids start at 0, so the limit itself is already too high, while directory and
            // version ids may equal it.
            if (load32(p) >= indexState().limits.entries) tooLarge = true;
            return applyFile(load32(p), load32(p + 4), name);
        case kVersionRecord:
            if (n != kVersionPayload || !readSmall(payloadAt, n, p, sizeof p)) return false;
            // applyVersion treats any kind but kShared as owning its data, so kinds above kShared
            // must be stopped here.
            if (p[14] > kShared || p[15] != 0) return false;
            if (load32(p) > indexState().limits.versions) tooLarge = true;
            return applyVersion(load32(p), load32(p + 4), load16(p + 8), load16(p + 10),
                                load16(p + 12), p[14], load32(p + 16));
        case kCommitRecord:
            return n == kCommitPayload && readSmall(payloadAt, n, p, sizeof p) &&
                   applyCommit(load32(p), load32(p + 4), load16(p + 8), load16(p + 10));
        case kEraseRecord: {
            // A count, then that many 4-byte ids: two ids make n 12, and the count must say 2. The
            // n < 8 test refuses an empty list.
            if (n < 8 || (n - 4) % 4 != 0 || !imageRead(payloadAt, p, 4) ||
                load32(p) != (n - 4) / 4)
                return false;
            bool anyFreed = false;
            for (uint32_t i = 0; i < load32(p); ++i) {
                uint8_t id[4];
                bool freed = false;
                if (!imageRead(payloadAt + 4 + i * 4, id, 4) || !applyErase(load32(id), freed))
                    return false;
                anyFreed = anyFreed || freed;
            }
            if (anyFreed && !notePendingErase(h.sequenceLow, payloadAt - kHeaderSize)) {
                tooLarge = true;
                return false;
            }
            return true;
        }
        case kWipedRecord: {
            PendingErase erase;
            // The payload names the erase by sequence number. Taking its note removes it, so a
            // second wiped record for the same erase is refused.
            if (n != kWipedPayload || !readSmall(payloadAt, n, p, sizeof p) || load32(p + 4) != 0 ||
                !takePendingErase(load32(p), erase))
                return false;
            return markWiped(erase.offset);
        }
        default:  // a second volume record
            return false;
    }
}

// Whether a valid record of this volume numbered `due` or later starts at `from` or
// after: the break is then damage, never a torn append. Candidates' payloads are read
// within a budget in proportion to the image, past which the answer is yes (kept).
bool laterRecord(const Walk& w, uint32_t from, bool& ioError) {
    ioError = false;
    // Without a budget, bytes that pass as headers could each cost the read of a whole payload.
    uint32_t budget = 2 * w.size + 2 * kMaxPayload;
    // A buffer of its own, since payloadCrc overwrites chunk while candidates are still being
    // tried. The extra kHeaderSize bytes let a header starting at the last of the kChunk positions
    // be read whole.
    uint8_t window[kChunk + kHeaderSize];
    for (uint32_t pos = from; pos + kHeaderSize <= w.size;) {
        uint32_t left = w.size - pos;
        uint16_t n = left > sizeof window ? static_cast<uint16_t>(sizeof window)
                                          : static_cast<uint16_t>(left);
        if (!imageRead(pos, window, n)) {
            ioError = true;
            return false;
        }
        uint16_t candidates = static_cast<uint16_t>(n - kHeaderSize + 1);
        if (candidates > kChunk) candidates = kChunk;
        for (uint16_t i = 0; i < candidates; ++i) {
            if (window[i] != 'O' || load32(window + i) != kRecordMagic) continue;
            Header h;
            uint32_t at = pos + i;
            // A number below the due one says nothing of records after the break. A whole header
            // fits at this offset, so the subtraction from w.size cannot wrap.
            if (!decodeHeader(window + i, false, w.tag, h) || h.sequenceHigh != 0 ||
                h.sequenceLow < w.due || h.length > w.size - at - kHeaderSize)
                continue;
            if (h.length > budget) return true;
            budget -= h.length;
            uint32_t crc = 0;
            if (!payloadCrc(at + kHeaderSize, h.length, crc)) {
                ioError = true;
                return false;
            }
            if (maskCrc(crc) == h.payloadCrc) return true;
        }
        pos += candidates;
    }
    return false;
}

// The offset from which every byte to the end is zero (the size when the last is not).
bool zerosFrom(const Walk& w, uint32_t from, uint32_t& start) {
    start = w.size;
    while (start > from) {
        uint16_t n = start - from > kChunk ? kChunk : static_cast<uint16_t>(start - from);
        if (!imageRead(start - n, chunk, n)) return false;
        for (uint16_t i = n; i > 0; --i) {
            if (chunk[i - 1] != 0) {
                // i is one past the nonzero byte: with start 1000 and n 512 the chunk covers 488
                // to 999, and a last nonzero byte at index 99 gives start 588.
                start -= n - i;
                return true;
            }
        }
        start -= n;
    }
    return true;
}

// Whether the break at the walk's place is what a crash leaves of an append (see the
// format's "A tear or damage").
bool tornAt(const Walk& w, bool& torn) {
    torn = false;
    uint32_t end = w.at + kHeaderSize;
    switch (w.broke) {
        case Break::ShortHeader:
        case Break::ShortPayload:
            torn = true;
            return true;
        case Break::Sequence:
            return true;
        case Break::BadPayload:
            if (w.breakHeader.type == kDataRecord || w.breakHeader.type == kWipedRecord) {
                torn = true;
                return true;
            }
            end += w.breakHeader.length;
            break;
        default:
            break;
    }
    uint32_t zeros = 0;
    if (!zerosFrom(w, w.at, zeros)) return false;
    // Zeros count as unwritten only from the next kTearUnit boundary. Were the unit 512, a last
    // nonzero byte at 1299 gives zeros 1300 and unwritten 1536: a record ending at 2000 is torn,
    // one ending at 1500 is damaged. If only zeros follow w.at, nothing is rounded and the record
    // counts as wholly unwritten.
    uint32_t unwritten = zeros == w.at ? w.at : (zeros + kTearUnit - 1) / kTearUnit * kTearUnit;
    torn = unwritten < (end < w.size ? end : w.size);
    return true;
}

// Changes only the verdict in its copy of facts, so validEnd, nextSequence and the tag gathered so
// far stay with the result.
ImageFacts failWith(ImageFacts facts, ImageState state, uint32_t at, const char* reason) {
    facts.state = state;
    facts.faultOffset = at;
    facts.reason = reason;
    return facts;
}

// The tail's data records, verified: the last one failing is a torn append (cut); one
// before it is damage unless an erasure freed its data.
ImageFacts verifyTail(ImageFacts facts, const Walk& w) {
    if (!w.tailOpen) return facts;
    // Only data records lie in this range. Their headers decoded during the walk, so one that
    // fails now is reported as a read error.
    for (uint32_t at = w.tailStart; at < facts.validEnd;) {
        uint8_t bytes[kHeaderSize];
        Header h;
        uint32_t crc = 0;
        if (!imageRead(at, bytes, kHeaderSize) || !decodeHeader(bytes, false, w.tag, h) ||
            !payloadCrc(at + kHeaderSize, h.length, crc))
            return failWith(facts, ImageState::ReadError, at, "read error");
        uint32_t next = at + kHeaderSize + h.length;
        Version owner = loadVersion(static_cast<uint16_t>(h.owner));
        if (maskCrc(crc) != h.payloadCrc && owner.refs != 0) {
            if (at != w.lastRecord)
                return failWith(facts, ImageState::Damaged, at, "data record checksum mismatch");
            // Takes back what applyData did for this record, so the index matches the image once
            // it is cut here.
            owner.size -= h.length;
            if (owner.firstData == at) owner.firstData = 0;
            storeVersion(static_cast<uint16_t>(h.owner), owner);
            // Also ends the loop, since next lies beyond it. With the number stepped back as well,
            // the next append takes over this record's offset and sequence number.
            facts.validEnd = at;
            --facts.nextSequence;
            facts = failWith(facts, ImageState::TornTail, at, "data record checksum mismatch");
        }
        at = next;
    }
    return facts;
}

}  // namespace

// h is filled before the tag, type, reserved fields and length are checked, so its contents count
// only when the result is true.
bool decodeHeader(const uint8_t* b, bool anyTag, uint32_t tag, Header& h) {
    if (load32(b + kMagicAt) != kRecordMagic) return false;
    if (load32(b + kHeaderCrcAt) !=
        maskCrc(crc32c(0, b + kCoveredFrom, kHeaderSize - kCoveredFrom)))
        return false;
    h.sequenceLow = load32(b + kSequenceAt);
    h.sequenceHigh = load32(b + kSequenceAt + 4);
    h.length = load32(b + kLengthAt);
    h.payloadCrc = load32(b + kPayloadCrcAt);
    h.tag = load32(b + kTagAt);
    h.type = load16(b + kTypeAt);
    h.owner = load32(b + kOwnerAt);
    if (!anyTag && h.tag != tag) return false;
    if (h.type == 0 || h.type > kLastRecordType || load16(b + kReserved16At) != 0 ||
        load32(b + kReserved32At) != 0)
        return false;
    return h.length <= kMaxPayload;
}

void encodeHeader(const Header& h, uint8_t* out) {
    store32(out + kMagicAt, kRecordMagic);
    store32(out + kSequenceAt, h.sequenceLow);
    store32(out + kSequenceAt + 4, h.sequenceHigh);
    store32(out + kLengthAt, h.length);
    store32(out + kPayloadCrcAt, h.payloadCrc);
    store32(out + kTagAt, h.tag);
    store16(out + kTypeAt, h.type);
    store16(out + kReserved16At, 0);
    store32(out + kOwnerAt, h.owner);
    store32(out + kReserved32At, 0);
    store32(out + kHeaderCrcAt, maskCrc(crc32c(0, out + kCoveredFrom, kHeaderSize - kCoveredFrom)));
}

// Checks headers as the replay does but no payloads, so short of a read error it gets at least as
// far, and its counts cover what the replay will meet. A break just ends the count; reporting it
// is left to the replay.
IndexLimits countRecords() {
    IndexLimits counted;
    uint32_t versions = 0, entries = 0, directories = 0;
    Walk w;
    w.size = imageSize();
    for (;;) {
        Header h;
        bool ioError = false;
        if (w.at == w.size || !readHeader(w, h, ioError)) break;
        if (w.at == 0) {
            w.tag = h.tag;
            w.tagKnown = true;
        }
        if (h.type == kVersionRecord) ++versions;
        if (h.type == kFileRecord || h.type == kDirectoryRecord) ++entries;
        if (h.type == kDirectoryRecord) ++directories;
        w.at += kHeaderSize + h.length;
        ++w.due;
    }
    // 70000 versions are counted as 65520; the replay then meets an id above the limit and reports
    // TooLarge.
    auto cap = [](uint32_t n) { return static_cast<uint16_t>(n > 0xFFF0 ? 0xFFF0 : n); };
    counted.versions = cap(versions);
    counted.entries = cap(entries);
    counted.directories = cap(directories);
    return counted;
}

ImageFacts replayImage(const IndexLimits& limits) {
    resetIndex(limits);
    ImageFacts facts;
    Walk w;
    w.size = imageSize();
    if (w.size == 0) return failWith(facts, ImageState::NotVolume, 0, "the file is empty");
    for (;;) {
        if (w.at == w.size) break;
        Header h;
        bool ioError = false;
        if (readHeader(w, h, ioError)) {
            uint32_t payloadAt = w.at + kHeaderSize;
            bool ok = true, tooLarge = false;
            if (h.type != kDataRecord || w.at == 0) {
                uint32_t crc = 0;
                if (!payloadCrc(payloadAt, h.length, crc))
                    return failWith(facts, ImageState::ReadError, w.at, "read error");
                if (maskCrc(crc) != h.payloadCrc) {
                    w.broke = Break::BadPayload;
                } else if (w.at == 0) {
                    uint8_t p[kVolumePayload];
                    if (h.length != kVolumePayload || !imageRead(payloadAt, p, kVolumePayload) ||
                        load16(p) != kFormatVersion || load16(p + 2) != 0 || load32(p + 4) != h.tag)
                        return failWith(facts, ImageState::NotVolume, 0,
                                        "the first record is no volume record");
                    w.tag = facts.tag = h.tag;
                    w.tagKnown = true;
                    volumeState().tag = h.tag;  // erase records are read again by it
                    facts.capacityLow = load32(p + 8);
                    facts.capacityHigh = load32(p + 12);
                } else {
                    ok = applyRecord(h, payloadAt, tooLarge);
                    w.tailOpen = false;
                }
            } else {
                // The header's offset is passed on, not the payload's, because readers decode a
                // header at firstData.
                ok = applyData(h.owner, w.at, h.length);
                if (!w.tailOpen) w.tailStart = w.at;
                w.tailOpen = true;
            }
            if (w.broke == Break::None) {
                if (tooLarge)
                    return failWith(facts, ImageState::TooLarge, w.at,
                                    "the volume's index does not fit the driver's memory");
                if (!ok)
                    return failWith(facts, ImageState::Damaged, w.at,
                                    "a record does not fit the volume");
                // Reached only by accepted records, so at a break validEnd and nextSequence still
                // describe the image up to the last good one.
                w.lastRecord = w.at;
                w.at = payloadAt + h.length;
                ++w.due;
                facts.validEnd = w.at;
                facts.nextSequence = w.due;
                continue;
            }
        }
        if (ioError) return failWith(facts, ImageState::ReadError, w.at, "read error");
        // A break: damage unless it is what a crash leaves of an append.
        if (w.at == 0)
            return failWith(facts, ImageState::NotVolume, 0, "the file is no volume image");
        bool torn = false;
        // laterRecord answers false on a read error too, so ioError must be looked at before a
        // false counts as no. The scan starts at the break itself: an intact record there with a
        // number above the due one also means damage.
        if (laterRecord(w, w.at, ioError) || ioError)
            return ioError ? failWith(facts, ImageState::ReadError, w.at, "read error")
                           : failWith(facts, ImageState::Damaged, w.at,
                                      "a damaged record is followed by valid ones");
        if (!tornAt(w, torn)) return failWith(facts, ImageState::ReadError, w.at, "read error");
        if (!torn)
            return failWith(facts, ImageState::Damaged, w.at,
                            "the last record is whole but damaged");
        facts = failWith(facts, ImageState::TornTail, w.at, "an unfinished write");
        break;
    }
    // A clean end and a torn tail both come here, since in either case the last accepted data
    // record may have a bad payload.
    return verifyTail(facts, w);
}

}  // namespace resident
