#include "volume/scan.h"

#include <algorithm>
#include <cstring>

#include "volume/bytes.h"
#include "volume/crc32c.h"

namespace volume {
namespace {
constexpr size_t kReadChunk = 4u << 20;
}

RecordScanner::RecordScanner(Storage& storage) : storage_(storage), size_(storage.size()) {}

bool RecordScanner::fill(uint64_t offset, size_t n) {
    if (offset >= bufferStart_ && offset + n <= bufferStart_ + bufferLength_) return true;
    size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kReadChunk), size_ - offset));
    if (buffer_.size() < want) buffer_.resize(want);
    bufferStart_ = offset;
    bufferLength_ = 0;
    if (!storage_.read(offset, {buffer_.data(), want})) return false;
    bufferLength_ = want;
    return true;
}

RecordScanner::Step RecordScanner::next(ScannedRecord& record) {
    if (cursor_ == size_) return Step::End;
    if (size_ - cursor_ < kHeaderSize) {
        reason_ = "incomplete record header (" + std::to_string(size_ - cursor_) +
                  " bytes before the end of the image)";
        return Step::Break;
    }
    if (!fill(cursor_, kHeaderSize)) return Step::IoError;
    RecordHeader header;
    HeaderFault fault = decodeHeader(at(cursor_), tag_, header);
    if (fault != HeaderFault::None) {
        reason_ = describe(fault);
        return Step::Break;
    }
    if (header.sequence != sequence_) {
        reason_ = "record out of sequence (" + std::to_string(header.sequence) + " where " +
                  std::to_string(sequence_) + " was due)";
        return Step::Break;
    }
    if (header.payloadLength > size_ - cursor_ - kHeaderSize) {
        reason_ = "record of " + std::to_string(header.payloadLength) +
                  " payload bytes runs past the end of the image";
        return Step::Break;
    }
    if (cursor_ == 0 && header.type != static_cast<uint16_t>(RecordType::Volume)) {
        reason_ = "the image does not start with a volume record";
        return Step::Break;
    }
    uint64_t payloadAt = cursor_ + kHeaderSize;
    if (!fill(payloadAt, header.payloadLength)) return Step::IoError;
    std::span<const uint8_t> payload{at(payloadAt), header.payloadLength};
    bool ok = maskCrc(crc32c(0, payload)) == header.payloadCrc;
    if (!ok && header.type != static_cast<uint16_t>(RecordType::Data)) {
        reason_ = std::string(recordTypeName(header.type)) + " record payload checksum mismatch";
        return Step::Break;
    }
    if (cursor_ == 0) {
        VolumeRecord volume;
        if (!decode(payload, volume) || volume.tag != header.volumeTag) {
            reason_ = "malformed volume record";
            return Step::Break;
        }
        tag_ = header.volumeTag;
    }
    record.offset = cursor_;
    record.header = header;
    record.payload = payload;
    record.payloadOk = ok;
    cursor_ = payloadAt + header.payloadLength;
    ++sequence_;
    return Step::Record;
}

RecordScanner::Search RecordScanner::findLaterRecord(uint64_t from, uint64_t minSequence,
                                                     uint64_t& found) {
    uint8_t magic[4];
    storeU32(magic, kRecordMagic);
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> payload;
    // Every candidate costs a read and a checksum of up to 1 MiB: bytes made of
    // record-like headers would make that quadratic. Past a budget in proportion to the
    // bytes searched the answer is Undecided, which is never taken for a torn tail.
    uint64_t budget = 2 * (size_ - std::min(from, size_)) + 2 * uint64_t{kMaxPayload};
    uint64_t pos = from;
    while (pos + kHeaderSize <= size_) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kReadChunk, size_ - pos));
        chunk.resize(n);
        if (!storage_.read(pos, chunk)) return Search::IoError;
        // Candidates may start anywhere in the chunk but need their header whole; a
        // header cut by the chunk end is looked at again from the next chunk.
        size_t limit = n >= kHeaderSize ? n - kHeaderSize + 1 : 0;
        const uint8_t* base = chunk.data();
        for (size_t i = 0; i < limit;) {
            const void* hit = std::memchr(base + i, magic[0], limit - i);
            if (!hit) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - base);
            RecordHeader h;
            uint64_t candidate = pos + i;
            if (std::memcmp(base + i, magic, 4) == 0 &&
                decodeHeader(base + i, tag_, h) == HeaderFault::None && h.sequence >= minSequence &&
                h.payloadLength <= size_ - candidate - kHeaderSize) {
                if (h.payloadLength > budget) return Search::Undecided;
                budget -= h.payloadLength;
                payload.resize(h.payloadLength);
                if (!storage_.read(candidate + kHeaderSize, payload)) return Search::IoError;
                if (maskCrc(crc32c(0, payload)) == h.payloadCrc) {
                    found = candidate;
                    return Search::Found;
                }
            }
            ++i;
        }
        if (pos + n >= size_) break;
        pos += limit;
    }
    return Search::NotFound;
}

}  // namespace volume
