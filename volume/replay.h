// Mount-time replay: reads the whole chain of records of an image into an index and
// decides what any damage is: a torn tail (cut before the next append) or corruption of
// committed data. Damage costs only what it touches: the chain goes on after a damaged
// record, and every record that verifies and fits what came before it is used, so the
// volume is served read-only with every version whose own records are whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "volume/index.h"
#include "volume/scan.h"
#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

enum class ImageState {
    Clean,
    TornTail,  // damage with nothing valid after it: the remains of an unfinished append
    Corrupt,   // damage followed by valid records, records that contradict each other, or
               // erased data that is not zeros
    NotImage,  // the first record is missing or damaged
    IoError,
};

const char* describe(ImageState state);

// One damaged record, at its own offset.
struct Fault {
    uint64_t offset = 0;
    std::string reason;
};

struct Replay {
    ImageState state = ImageState::Clean;
    uint64_t faultOffset = 0;  // the damaged record that explains the rest
    std::string faultReason;
    // Corrupt: every damaged record in image order (the first kMaxFaults of them), and how
    // many there are in all.
    std::vector<Fault> faults;
    uint64_t faultCount = 0;
    // Corrupt: a damaged last record that no crash could have left (it may hold committed
    // work), kept rather than cut; only an explicit repair cuts it.
    struct DamagedLast {
        uint64_t offset = 0;
        uint16_t type = 0;  // from its header; 0 when the header itself is damaged
        std::string reason;
    };
    std::optional<DamagedLast> damagedLast;
    VolumeIndex index;
    uint32_t tag = 0;
    uint64_t recordedCapacity = 0;
    uint64_t validEnd = 0;      // end of the last record kept
    uint64_t nextSequence = 0;  // sequence number of the next record appended
    uint64_t imageSize = 0;
    uint64_t records = 0;
    Status readFailure;  // IoError: the storage's failure, in the system's words
    // Corrupt: versions the damage took whole, listed nowhere: known by the ids they took
    // (a later version's id skips them) or by records of theirs that survive.
    uint64_t versionsLost = 0;
};

constexpr size_t kMaxFaults = 100;

// `data` Skip: data payloads inside the chain are trusted to their header's length and
// checksum, to be verified when read; the data records of the unfinished append at the
// tail are verified all the same, since a torn append must be cut before the next write.
Replay replayImage(Storage& storage, DataPayloads data = DataPayloads::Verify);

// Applies one record of the chain after the volume record to the index; Corrupt, with
// why, when it does not fit the volume as built so far.
Status applyRecord(const ScannedRecord& rec, VolumeIndex& index);

// The records another program appended after `end` (the end of this volume's chain, with
// `nextSequence` due there): applied to `index`, data left to be verified when read (as a
// mount leaves it), every other payload verified; `end` and `nextSequence` follow them.
// The chain must go on whole to the end of the image: where it does not, Corrupt with
// where and why (what was applied stays), for the next mount to sort out; Failed for a
// read error.
Status followImage(Storage& storage, uint32_t tag, VolumeIndex& index, uint64_t& end,
                   uint64_t& nextSequence);

}  // namespace volume
