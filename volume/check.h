// A full integrity check of an image, for the host tool: framing, checksums, the torn
// tail, references between records, counts, and that erased data was destroyed. The
// verdict is the mount's own (one replay decides both); the check adds the cross-checks
// of counts and references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "volume/replay.h"
#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

struct CheckReport {
    ImageState state = ImageState::Clean;
    uint64_t faultOffset = 0;
    std::string faultReason;
    Status readFailure;         // IoError: the storage's failure, in the system's words
    std::vector<Fault> faults;  // Corrupt: the damaged records, in image order
    uint64_t faultCount = 0;
    // Corrupt: the offset of a damaged last record, kept since it may hold committed work.
    std::optional<uint64_t> damagedLast;
    bool erasureUnfinished = false;  // an erasure whose data is not yet zero-filled
    uint64_t imageSize = 0, capacity = 0, records = 0;
    bool initialised = false;
    std::string label;
    uint64_t directories = 0, files = 0, versions = 0, incomplete = 0, shared = 0, erased = 0;
};

// `data` Skip checks what a mount checks: every record the index is built from and the
// unfinished tail, trusting the data payloads inside the chain.
CheckReport checkImage(Storage& storage, DataPayloads data = DataPayloads::Verify);

}  // namespace volume
