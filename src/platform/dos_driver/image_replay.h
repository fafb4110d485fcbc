// The replay of an image into the resident index, with the native store's rules for a
// clean end, a torn tail (cut at the next write) and damage (refused: the driver serves
// no volume it cannot serve whole). Data payloads are skipped, except those of the
// unfinished tail, which a torn append may have left; a read verifies the rest.
#pragma once

#include <cstdint>

#include "platform/dos_driver/resident_index.h"

namespace resident {

enum class ImageState : uint8_t { Clean, TornTail, Damaged, NotVolume, TooLarge, ReadError };

struct ImageFacts {
    ImageState state = ImageState::Clean;
    uint32_t tag = 0;
    uint32_t capacityLow = 0, capacityHigh = 0;  // the volume record's, in bytes
    uint32_t validEnd = 0;                       // where the next record goes
    uint32_t nextSequence = 0;
    uint32_t faultOffset = 0;  // of the break, the damage or the torn tail
    const char* reason = "";
};

// The records of each kind the image holds, from the headers alone, so that the tables
// can be sized before the replay fills them.
IndexLimits countRecords();

// Replays the image into an index of `limits` (resetIndex first).
ImageFacts replayImage(const IndexLimits& limits);

// Decodes and checks the header at `bytes` (kHeaderSize). `tag` 0 with `anyTag` takes
// any volume tag (the first record's).
struct Header {
    uint32_t sequenceLow = 0, sequenceHigh = 0;
    uint32_t length = 0, payloadCrc = 0, tag = 0, owner = 0;
    uint16_t type = 0;
};
bool decodeHeader(const uint8_t* bytes, bool anyTag, uint32_t tag, Header& header);
void encodeHeader(const Header& header, uint8_t* out);

}  // namespace resident
