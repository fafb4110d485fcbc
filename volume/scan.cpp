#include "volume/scan.h"

#include <algorithm>
#include <cstring>

#include "common/byte_fields.h"
#include "common/crc32c.h"

namespace volume {
namespace {
constexpr size_t kReadChunk = 1u << 20;
}  // namespace

// Every candidate of a search costs a read and a checksum of up to 1 MiB: bytes made of
// record-like headers would make that quadratic. Past a budget in proportion to the
// image the answer is Undecided, which is never taken for a torn tail.
RecordScanner::RecordScanner(Storage& storage, DataPayloads data)
    : storage_(storage),
      data_(data),
      size_(storage.size()),
      searchBudget_(2 * size_ + 2 * uint64_t{kMaxPayload}),
      readAhead_(kProbe) {}

namespace {
bool allZero(std::span<const uint8_t> bytes) {
    return bytes.empty() ||
           (bytes[0] == 0 && std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}
}  // namespace

bool RecordScanner::readAt(uint64_t offset, std::span<uint8_t> into) {
    readFailure_ = storage_.read(offset, into);
    return readFailure_.ok();
}

bool RecordScanner::fill(uint64_t offset, size_t n) {
    const uint64_t end = bufferStart_ + bufferLength_;
    if (offset >= bufferStart_ && offset + n <= end) return true;
    size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, readAhead_), size_ - offset));
    readAhead_ = std::min(readAhead_ * 2, kReadChunk);
    // What the last read holds from `offset` on (a payload whose header it ended with)
    // is kept, not read again.
    const size_t kept =
        offset >= bufferStart_ && offset < end ? std::min<size_t>(end - offset, want) : 0;
    const size_t keptAt = static_cast<size_t>(offset - bufferStart_);
    const bool heldInBuffer = read_ != probe_.data();
    uint8_t* into = probe_.data();
    if (want > probe_.size()) {
        if (buffer_.size() < want) buffer_.resize(want);  // keeps what it holds
        into = buffer_.data();
    }
    if (kept > 0)
        std::memmove(into, (heldInBuffer ? buffer_.data() : probe_.data()) + keptAt, kept);
    bufferStart_ = offset;
    bufferLength_ = 0;
    read_ = into;
    if (kept < want && !readAt(offset + kept, {into + kept, want - kept})) return false;
    bufferLength_ = want;
    return true;
}

RecordScanner::Step RecordScanner::next(ScannedRecord& record) {
    if (cursor_ == size_) return Step::End;
    if (size_ - cursor_ < kHeaderSize) {
        reason_ = "incomplete record header (" + std::to_string(size_ - cursor_) +
                  " bytes before the end of the image)";
        breakKind_ = BreakKind::ShortHeader;
        return Step::Break;
    }
    if (!fill(cursor_, kHeaderSize)) return Step::IoError;
    RecordHeader header;
    HeaderFault fault = decodeHeader(at(cursor_), tag_, header);
    if (fault != HeaderFault::None) {
        reason_ = describe(fault);
        breakKind_ = BreakKind::BadHeader;
        return Step::Break;
    }
    breakHeader_ = header;
    if (header.sequence != sequence_) {
        breakKind_ = BreakKind::Sequence;
        reason_ = "record out of sequence (" + std::to_string(header.sequence) + " where " +
                  std::to_string(sequence_) + " was due)";
        return Step::Break;
    }
    if (header.payloadLength > size_ - cursor_ - kHeaderSize) {
        reason_ = "record of " + std::to_string(header.payloadLength) +
                  " payload bytes runs past the end of the image";
        breakKind_ = BreakKind::ShortPayload;
        return Step::Break;
    }
    if (cursor_ == 0 && header.type != static_cast<uint16_t>(RecordType::Volume)) {
        reason_ = "the image does not start with a volume record";
        breakKind_ = BreakKind::BadHeader;
        return Step::Break;
    }
    uint64_t payloadAt = cursor_ + kHeaderSize;
    if (data_ == DataPayloads::Skip && header.type == static_cast<uint16_t>(RecordType::Data) &&
        cursor_ != 0) {
        record.offset = cursor_;
        record.header = header;
        record.payload = {};
        record.payloadOk = true;
        record.payloadZero = false;
        record.payloadRead = false;
        cursor_ = payloadAt + header.payloadLength;
        if (cursor_ > bufferStart_ + bufferLength_) readAhead_ = kProbe;
        ++sequence_;
        return Step::Record;
    }
    if (!fill(payloadAt, header.payloadLength)) return Step::IoError;
    std::span<const uint8_t> payload{at(payloadAt), header.payloadLength};
    bool ok = common::maskCrc(common::crc32c(0, payload)) == header.payloadCrc;
    if (!ok && header.type != static_cast<uint16_t>(RecordType::Data)) {
        reason_ = std::string(recordTypeName(header.type)) + " record payload checksum mismatch";
        breakKind_ = BreakKind::BadPayload;
        return Step::Break;
    }
    if (cursor_ == 0) {
        VolumeRecord volume;
        if (!decode(payload, volume) || volume.tag != header.volumeTag) {
            reason_ = "malformed volume record";
            breakKind_ = BreakKind::BadPayload;
            return Step::Break;
        }
        tag_ = header.volumeTag;
    }
    record.offset = cursor_;
    record.header = header;
    record.payload = payload;
    record.payloadOk = ok;
    record.payloadZero = header.type == static_cast<uint16_t>(RecordType::Data) && allZero(payload);
    record.payloadRead = true;
    cursor_ = payloadAt + header.payloadLength;
    ++sequence_;
    return Step::Record;
}

RecordScanner::Search RecordScanner::findLaterRecord(uint64_t from, uint64_t minSequence,
                                                     uint64_t& found) {
    uint8_t magic[4];
    common::storeU32(magic, kRecordMagic);
    uint64_t pos = from;
    while (pos + kHeaderSize <= size_) {
        // The headers are looked for in the scan's own buffer, so the walk that goes on
        // from a record found reads nothing twice.
        if (!fill(pos, kHeaderSize)) return Search::IoError;
        const uint8_t* base = at(pos);
        size_t n = static_cast<size_t>(bufferStart_ + bufferLength_ - pos);
        size_t limit = n - kHeaderSize + 1;  // candidates whose header is in the buffer
        size_t i = 0;
        for (; i < limit; ++i) {
            const void* hit = std::memchr(base + i, magic[0], limit - i);
            if (!hit) {
                i = limit;
                break;
            }
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - base);
            RecordHeader h;
            uint64_t candidate = pos + i;
            if (std::memcmp(base + i, magic, 4) != 0 ||
                decodeHeader(base + i, tag_, h) != HeaderFault::None || h.sequence < minSequence ||
                h.payloadLength > size_ - candidate - kHeaderSize)
                continue;
            if (h.payloadLength > searchBudget_) return Search::Undecided;
            searchBudget_ -= h.payloadLength;
            candidate_.resize(h.payloadLength);
            if (!readAt(candidate + kHeaderSize, candidate_)) return Search::IoError;
            if (common::maskCrc(common::crc32c(0, candidate_)) == h.payloadCrc) {
                found = candidate;
                return Search::Found;
            }
        }
        pos += i;
    }
    return Search::NotFound;
}

bool RecordScanner::verifyPayload(uint64_t offset, bool& ok, bool& zero) {
    // Read through the walk's own buffer, which the walk no longer needs: a record within
    // a page takes no buffer of its own.
    RecordHeader h;
    if (offset > size_ || size_ - offset < kHeaderSize || !fill(offset, kHeaderSize)) return false;
    ok = decodeHeader(at(offset), tag_, h) == HeaderFault::None &&
         h.payloadLength <= size_ - offset - kHeaderSize;
    zero = false;
    if (!ok) return true;
    if (!fill(offset + kHeaderSize, h.payloadLength)) return false;
    std::span<const uint8_t> payload{at(offset + kHeaderSize), h.payloadLength};
    ok = common::maskCrc(common::crc32c(0, payload)) == h.payloadCrc;
    zero = allZero(payload);
    return true;
}

bool RecordScanner::zerosFrom(uint64_t from, uint64_t& start) {
    // Read backwards from the end, a chunk at a time, until a byte that is not zero.
    start = size_;
    std::vector<uint8_t> chunk;
    while (start > from) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(start - from, kReadChunk));
        chunk.resize(n);
        if (!readAt(start - n, chunk)) return false;
        for (size_t i = n; i > 0; --i)
            if (chunk[i - 1] != 0) {
                start -= n - i;
                return true;
            }
        start -= n;
    }
    return true;
}

void RecordScanner::resume(uint64_t offset) {
    RecordHeader h;
    cursor_ = offset;
    if (fill(offset, kHeaderSize) && decodeHeader(at(offset), tag_, h) == HeaderFault::None)
        sequence_ = h.sequence;
}

}  // namespace volume
