/*
 * Steps from header to header by the lengths they give, so the position kept between calls may lie
 * past several chunks.
 */
#include "volume/record_count.h"

#include "volume/record.h"

namespace volume {

Status RecordCounter::take(uint64_t at, std::span<const uint8_t> chunk) {
    const uint64_t chunkEnd = at + chunk.size();
    while (next_ < chunkEnd) {
        uint8_t header[kHeaderSize];
        const uint8_t* h = chunk.data() + (next_ - at);
        if (next_ + kHeaderSize > chunkEnd) {
            // A header across the end of the chunk, or of the image.
            if (next_ + kHeaderSize > storage_.size()) {
                // No chunk ends beyond this value, so later calls count nothing and endsAt() is
                // false for real ends.
                next_ = UINT64_MAX;
                break;
            }
            if (Status s = storage_.read(next_, header); !s.ok()) return s;
            h = header;
        }
        ++records_;
        next_ += kHeaderSize + payloadLengthOf(h);
    }
    return {};
}

}  // namespace volume
