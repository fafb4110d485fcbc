// Mount-time replay: reads the whole chain of records of an image into an index and
// decides what any damage is: a torn tail (cut before the next append) or corruption of
// committed data (the volume is served read-only, as it stood before the damage).
#pragma once

#include <cstdint>
#include <string>

#include "volume/index.h"
#include "volume/volume.h"

namespace volume {

enum class ImageState {
    Clean,
    TornTail,  // damage with nothing valid after it: the remains of an unfinished append
    Corrupt,   // damage followed by valid records, or records that contradict each other
    NotImage,  // the first record is missing or damaged
    IoError,
};

const char* describe(ImageState state);

struct Replay {
    ImageState state = ImageState::Clean;
    uint64_t faultOffset = 0;  // where the damage starts
    std::string faultReason;
    VolumeIndex index;
    uint32_t tag = 0;
    uint64_t recordedCapacity = 0;
    uint64_t validEnd = 0;      // end of the last record kept
    uint64_t nextSequence = 0;  // sequence number of the next record appended
    uint64_t imageSize = 0;
    uint64_t records = 0;
};

Replay replayImage(Storage& storage);

}  // namespace volume
