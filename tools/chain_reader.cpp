/*
 * Walks an image from its start, one record for each call of next(), checking header, sequence,
 * length and, where it is read, the payload checksum. All bytes come through one read-ahead
 * window, so a record's payload is good only until the next call. Position and due sequence number
 * advance only when a record is accepted, so after a break or read error they still stand at the
 * record concerned.
 */
#include "tools/chain_reader.h"

#include <algorithm>

#include "volume/crc32c.h"

namespace voltool {
namespace {

// Small enough that skipping a large data payload costs little more than its header,
// large enough that a run of small metadata records is read in one call.
constexpr size_t kReadAhead = 64 * 1024;

bool allZero(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

ChainReader::ChainReader(volume::Storage& storage, bool readData)
    : storage_(storage), readData_(readData), size_(storage.size()) {}

// The caller must make sure that `offset + n` lies within the image, as next() does, since `size_
// - offset` is unsigned. A small request reads 64 KiB or what is left of the image; one for 100000
// bytes reads at least that many. A new read overwrites the window, so earlier pointers must not
// be used after it.
const uint8_t* ChainReader::bytesAt(uint64_t offset, size_t n) {
    bool held = offset >= windowStart_ && offset + n <= windowStart_ + windowLength_;
    if (!held) {
        size_t length =
            static_cast<size_t>(std::min<uint64_t>(std::max(n, kReadAhead), size_ - offset));
        if (window_.size() < length) window_.resize(length);
        windowStart_ = offset;
        // Stays zero if the read fails, so half-read bytes are not taken for held ones later.
        windowLength_ = 0;
        if (!storage_.read(offset, {window_.data(), length})) return nullptr;
        windowLength_ = length;
    }
    return window_.data() + (offset - windowStart_);
}

ChainReader::Step ChainReader::fail(std::string reason) {
    reason_ = std::move(reason);
    return Step::Break;
}

ChainReader::Step ChainReader::next(ChainRecord& record) {
    using volume::kHeaderSize;
    using volume::RecordType;
    // The length check below keeps the cursor from passing the end, so equality is enough.
    if (cursor_ == size_) return Step::End;
    if (size_ - cursor_ < kHeaderSize)
        return fail("incomplete record header (" + std::to_string(size_ - cursor_) +
                    " bytes before the end of the image)");
    const uint8_t* head = bytesAt(cursor_, kHeaderSize);
    if (!head) return Step::IoError;
    volume::RecordHeader header;
    volume::HeaderFault fault = volume::decodeHeader(head, tag_, header);
    if (fault != volume::HeaderFault::None) return fail(volume::describe(fault));
    if (header.sequence != sequence_)
        return fail("record out of sequence (" + std::to_string(header.sequence) + " where " +
                    std::to_string(sequence_) + " was due)");
    // Subtracts instead of adding to the cursor, so a huge length cannot overflow; the header
    // check above keeps the difference from going below zero.
    if (header.payloadLength > size_ - cursor_ - kHeaderSize)
        return fail(std::string(volume::recordTypeName(header.type)) + " record of " +
                    std::to_string(header.payloadLength) +
                    " payload bytes runs past the end of the image");
    bool first = cursor_ == 0;
    // One comparison covers both faults: another type at offset 0, and a volume record anywhere
    // else.
    if (first != (header.type == static_cast<uint16_t>(RecordType::Volume)))
        return fail(first ? "the image does not start with a volume record"
                          : "a second volume record");
    record = ChainRecord{};
    record.offset = cursor_;
    record.header = header;
    if (header.type != static_cast<uint16_t>(RecordType::Data) || readData_) {
        const uint8_t* body = bytesAt(cursor_ + kHeaderSize, header.payloadLength);
        if (!body) return Step::IoError;
        record.payload = {body, header.payloadLength};
        record.payloadOk = volume::maskCrc(volume::crc32c(0, record.payload)) == header.payloadCrc;
        // A damaged data payload is only marked and the walk goes on, while any other damaged
        // payload ends it.
        if (!record.payloadOk && !record.isData())
            return fail(std::string(volume::recordTypeName(header.type)) +
                        " record payload checksum mismatch");
        record.payloadZero = record.isData() && allZero(record.payload);
    }
    if (first) {
        volume::VolumeRecord volume;
        if (!volume::decode(record.payload, volume) || volume.tag != header.volumeTag)
            return fail("malformed volume record");
        tag_ = header.volumeTag;
    }
    cursor_ = record.end();
    ++sequence_;
    return Step::Record;
}

}  // namespace voltool
