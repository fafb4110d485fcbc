// The records whose headers start within the first bytes of an image, counted by following
// their lengths through the bytes as a reader hands them over, in order (a seal's count,
// read in the same pass as its digest). Nothing is checked: the digest, not this count,
// vouches for the bytes.
#pragma once

#include <cstdint>
#include <span>

#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

class RecordCounter {
  public:
    explicit RecordCounter(Storage& storage) : storage_(storage) {}

    // `chunk` holds the image's bytes from `at` on, just after the last chunk taken; a
    // header that runs past its end is read from the storage.
    Status take(uint64_t at, std::span<const uint8_t> chunk);

    uint64_t records() const { return records_; }
    // Whether the last record counted ends exactly at `end`.
    bool endsAt(uint64_t end) const { return next_ == end; }

  private:
    Storage& storage_;
    uint64_t records_ = 0;
    uint64_t next_ = 0;  // where the next record's header starts; UINT64_MAX: past the image
};

}  // namespace volume
