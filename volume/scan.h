// Walks the chain of records of an image from its start, checking each record's framing
// against the file size and limits before anything in it is used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "volume/record.h"
#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

// What a walk of the chain reads of a data record's payload: all of it, checksummed (the
// check), or nothing, skipped by the header's length (the mount: it needs the records the
// index is built from, and a read verifies the data bytes it reaches).
enum class DataPayloads { Verify, Skip };

struct ScannedRecord {
    uint64_t offset = 0;  // of the header
    RecordHeader header;
    // The payload, valid until the next call; for a Data record whose checksum failed it
    // must not be used (see payloadOk), and a skipped one is empty.
    std::span<const uint8_t> payload;
    bool payloadOk = true;     // only a Data record is handed out with a bad payload
    bool payloadZero = false;  // a Data record's payload is all zeros (erased data is)
    bool payloadRead = true;   // false: a Data record's payload was skipped, not verified
};

class RecordScanner {
  public:
    enum class Step { Record, End, Break, IoError };
    // What the bytes at a Break are: a header cut short by the end of the image, bytes
    // that are no valid header, a valid header out of sequence, a valid header whose
    // payload runs past the end, or a whole record whose payload checksum fails.
    enum class BreakKind { ShortHeader, BadHeader, Sequence, ShortPayload, BadPayload };

    explicit RecordScanner(Storage& storage, DataPayloads data = DataPayloads::Verify);
    RecordScanner(const RecordScanner&) = delete;  // what it read may be in itself
    RecordScanner& operator=(const RecordScanner&) = delete;

    // The next record of the chain; Break when the bytes at the cursor are not one
    // (breakReason says why), End at the exact end of the image.
    Step next(ScannedRecord& record);

    uint64_t cursor() const { return cursor_; }
    uint64_t fileSize() const { return size_; }
    uint64_t nextSequence() const { return sequence_; }
    std::optional<uint32_t> volumeTag() const { return tag_; }
    const std::string& breakReason() const { return reason_; }
    BreakKind breakKind() const { return breakKind_; }
    // The header at the break: valid only for Sequence, ShortPayload and BadPayload.
    const RecordHeader& breakHeader() const { return breakHeader_; }

    // The offset from which every byte up to the end of the image is zero (at least
    // `from`; the image's size when its last byte is not zero); false on a read error.
    bool zerosFrom(uint64_t from, uint64_t& start);

    // A whole, valid record of this volume that starts at or after `from` with a sequence
    // number of at least `minSequence`: proof that damage at `from` is not a torn tail,
    // and the place the chain goes on from. Undecided: too many record-like bytes follow
    // to verify them all in bounded time (one budget for all the searches of a scan, in
    // proportion to the image, so a scan stays linear whatever the bytes).
    enum class Search { Found, NotFound, Undecided, IoError };
    Search findLaterRecord(uint64_t from, uint64_t minSequence, uint64_t& found);
    // Goes on with the chain at `offset`, a record findLaterRecord found.
    void resume(uint64_t offset);
    // Starts the walk at `offset`, the end of a chain already walked, where the record
    // numbered `sequence` of the volume tagged `tag` is due.
    void continueAt(uint64_t offset, uint64_t sequence, uint32_t tag) {
        cursor_ = offset;
        sequence_ = sequence;
        tag_ = tag;
    }

    // Reads and checksums the payload of the data record whose header is at `offset` (one
    // the walk skipped), once the walk is done with its buffer; false on a read error.
    bool verifyPayload(uint64_t offset, bool& ok, bool& zero);

    // After IoError, or any other read error: the storage's status, in the system's words.
    const Status& readFailure() const { return readFailure_; }

  private:
    // The first read after a skipped payload: a page holds the next header and, between
    // the data records of large files, the few small records between them.
    static constexpr size_t kProbe = 4096;

    // Makes [offset, offset + n) available in the buffer; false on a read error.
    bool fill(uint64_t offset, size_t n);
    // One read of the storage, its failure kept for readFailure().
    bool readAt(uint64_t offset, std::span<uint8_t> into);
    const uint8_t* at(uint64_t offset) const { return read_ + (offset - bufferStart_); }

    Storage& storage_;
    DataPayloads data_;
    uint64_t size_;
    uint64_t cursor_ = 0;
    uint64_t sequence_ = 0;
    std::optional<uint32_t> tag_;
    std::string reason_;
    BreakKind breakKind_ = BreakKind::BadHeader;
    RecordHeader breakHeader_;
    // What was read last, from bufferStart_: in `probe_` when it fits there (a small image,
    // a page after a skipped payload), so that such a read allocates nothing; else in
    // `buffer_`.
    std::array<uint8_t, kProbe> probe_;
    std::vector<uint8_t> buffer_;
    const uint8_t* read_ = probe_.data();
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    std::vector<uint8_t> candidate_;  // a payload findLaterRecord verifies
    uint64_t searchBudget_;           // payload bytes findLaterRecord may still verify
    // How much the next read of the buffer takes: small right after a skipped payload,
    // since a data record's header is often all there is before the next skip, doubling
    // while records follow each other closely.
    size_t readAhead_;
    Status readFailure_;
};

}  // namespace volume
