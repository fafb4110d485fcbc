// Walks the chain of records of an image from its start, checking each record's framing
// against the file size and limits before anything in it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "volume/record.h"
#include "volume/volume.h"

namespace volume {

struct ScannedRecord {
    uint64_t offset = 0;  // of the header
    RecordHeader header;
    // The payload, valid until the next call; for a Data record whose checksum failed it
    // must not be used (see payloadOk).
    std::span<const uint8_t> payload;
    bool payloadOk = true;     // only a Data record is handed out with a bad payload
    bool payloadZero = false;  // a Data record's payload is all zeros (erased data is)
};

class RecordScanner {
  public:
    enum class Step { Record, End, Break, IoError };

    explicit RecordScanner(Storage& storage);

    // The next record of the chain; Break when the bytes at the cursor are not one
    // (breakReason says why), End at the exact end of the image.
    Step next(ScannedRecord& record);

    uint64_t cursor() const { return cursor_; }
    uint64_t fileSize() const { return size_; }
    uint64_t nextSequence() const { return sequence_; }
    std::optional<uint32_t> volumeTag() const { return tag_; }
    const std::string& breakReason() const { return reason_; }

    // A whole, valid record of this volume that starts at or after `from` with a sequence
    // number of at least `minSequence`: proof that damage at `from` is not a torn tail,
    // and the place the chain goes on from. Undecided: too many record-like bytes follow
    // to verify them all in bounded time (one budget for all the searches of a scan, in
    // proportion to the image, so a scan stays linear whatever the bytes).
    enum class Search { Found, NotFound, Undecided, IoError };
    Search findLaterRecord(uint64_t from, uint64_t minSequence, uint64_t& found);
    // Goes on with the chain at `offset`, a record findLaterRecord found.
    void resume(uint64_t offset);

  private:
    // Makes [offset, offset + n) available in the buffer; false on a read error.
    bool fill(uint64_t offset, size_t n);
    const uint8_t* at(uint64_t offset) const { return buffer_.data() + (offset - bufferStart_); }

    Storage& storage_;
    uint64_t size_;
    uint64_t cursor_ = 0;
    uint64_t sequence_ = 0;
    std::optional<uint32_t> tag_;
    std::string reason_;
    std::vector<uint8_t> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    std::vector<uint8_t> candidate_;  // a payload findLaterRecord verifies
    uint64_t searchBudget_;           // payload bytes findLaterRecord may still verify
};

}  // namespace volume
