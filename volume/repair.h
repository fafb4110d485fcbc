// The one change to an image that only a person asks for: cutting off its end when the
// end is a torn tail or a damaged last record (which may hold committed work, so a mount
// keeps it and serves the volume read-only).
#pragma once

#include <cstdint>
#include <string>

#include "volume/storage.h"

namespace volume {

struct RepairReport {
    enum class Outcome {
        NothingToCut,  // the chain ends at the end of the image
        Cut,           // `bytes` bytes from `offset` removed and the image synced
        Refused,       // damage before the last record, or not an image: nothing changed
        IoError,
    };
    Outcome outcome = Outcome::NothingToCut;
    uint64_t offset = 0;
    uint64_t bytes = 0;
    std::string what;  // what was cut (or why nothing was), and what that costs
};

RepairReport repairImage(Storage& storage);

}  // namespace volume
