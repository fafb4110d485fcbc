// Reads the chain of records of an image from its start, for the history and the seal.
// Each header is checked (magic, checksum, volume tag, sequence, length within the image)
// before anything in it is used, and a metadata payload's checksum before it is decoded.
// Data payloads are skipped by their header's length unless the reader is asked for them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "volume/record.h"
#include "volume/volume.h"

namespace voltool {

struct ChainRecord {
    uint64_t offset = 0;  // of the header
    volume::RecordHeader header;
    // Valid until the next record is read; empty for a data record whose payload was
    // skipped.
    std::span<const uint8_t> payload;
    bool payloadOk = false;    // read, and its checksum matches (only data may fail)
    bool payloadZero = false;  // read, and all zeros (as erased data is)

    bool isData() const { return header.type == static_cast<uint16_t>(volume::RecordType::Data); }
    uint64_t end() const { return offset + volume::kHeaderSize + header.payloadLength; }
};

class ChainReader {
  public:
    enum class Step { Record, End, Break, IoError };

    ChainReader(volume::Storage& storage, bool readData);

    // The next record; End exactly at the end of the image, Break where the bytes at the
    // cursor are no record of this chain (breakReason says why).
    Step next(ChainRecord& record);

    uint64_t cursor() const { return cursor_; }
    uint64_t nextSequence() const { return sequence_; }
    const std::string& breakReason() const { return reason_; }

  private:
    // The bytes [offset, offset + n) of the image; nullptr on a read error.
    const uint8_t* bytesAt(uint64_t offset, size_t n);
    Step fail(std::string reason);

    volume::Storage& storage_;
    bool readData_;
    uint64_t size_;
    uint64_t cursor_ = 0;
    uint64_t sequence_ = 0;
    std::optional<uint32_t> tag_;
    std::string reason_;
    std::vector<uint8_t> window_;  // read ahead; grows to the largest payload read
    uint64_t windowStart_ = 0;
    size_t windowLength_ = 0;
};

}  // namespace voltool
