// The walk of an image's chain from its start that voltool log, seal and verify share:
// the store's scanner, which checks each header before anything in it is used and each
// metadata payload before it is decoded. The walk ends at the first record that is no
// part of an intact chain, where the store's replay reports damage and goes on.
#pragma once

#include <cstdint>
#include <string>

#include "volume/scan.h"

namespace voltool {

class ChainWalk {
  public:
    using Step = volume::RecordScanner::Step;

    // Data payloads are skipped by their header's length, or read and checksummed.
    ChainWalk(volume::Storage& storage, volume::DataPayloads data) : scanner_(storage, data) {}

    // The next record; End exactly at the end of the image, Break where the bytes at the
    // cursor are no record of this chain (breakReason says why).
    Step next(volume::ScannedRecord& record);

    uint64_t cursor() const { return cursor_; }
    uint64_t nextSequence() const { return sequence_; }
    const std::string& breakReason() const { return reason_; }

  private:
    volume::RecordScanner scanner_;
    uint64_t cursor_ = 0;    // the scanner's, but a second volume record stops it here
    uint64_t sequence_ = 0;  // likewise
    std::string reason_;
};

}  // namespace voltool
