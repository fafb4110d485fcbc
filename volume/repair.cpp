#include "volume/repair.h"

#include "volume/record.h"
#include "volume/replay.h"

namespace volume {
namespace {

// What removing a record of `type` costs the volume.
std::string cost(uint16_t type) {
    switch (static_cast<RecordType>(type)) {
        case RecordType::Commit:
            return "the version it committed stays incomplete";
        case RecordType::Version:
            return "the version it recorded (new or shared) is gone";
        case RecordType::Erase:
            return "the versions it erased are listed again, and their zero-filled data "
                   "answers corrupt: erase them again";
        case RecordType::Directory:
            return "the directory it made is gone";
        case RecordType::File:
            return "the file name it made is gone";
        case RecordType::Init:
            return "the volume is no longer initialised";
        default:
            return "its contents cannot be read";
    }
}

}  // namespace

RepairReport repairImage(Storage& storage) {
    RepairReport out;
    // What a mount reads decides, so the repair costs what a mount costs.
    Replay replay = replayImage(storage, DataPayloads::Skip);
    auto at = [](uint64_t offset) { return "offset " + std::to_string(offset) + ": "; };
    switch (replay.state) {
        case ImageState::IoError:
            out.outcome = RepairReport::Outcome::IoError;
            out.what = "read error at " + at(replay.faultOffset) + replay.faultReason;
            return out;
        case ImageState::NotImage:
            out.outcome = RepairReport::Outcome::Refused;
            out.what = "not a volume image: " + at(replay.faultOffset) + replay.faultReason;
            return out;
        case ImageState::Clean:
            out.what = "nothing to cut: the chain of records ends at the end of the image";
            return out;
        case ImageState::TornTail:
            out.offset = replay.validEnd;
            out.what = "the torn tail: " + at(replay.faultOffset) + replay.faultReason +
                       " (an unfinished write; it held nothing committed)";
            break;
        case ImageState::Corrupt:
            // Only when the last record is the damage that explains the rest (what else
            // is named follows from it, like zero-filled data still in use).
            if (!replay.damagedLast || replay.faultOffset != replay.damagedLast->offset) {
                out.outcome = RepairReport::Outcome::Refused;
                out.what = "damage before the last record (" + at(replay.faultOffset) +
                           replay.faultReason +
                           "); repair cuts only a torn tail or a damaged last record";
                return out;
            }
            out.offset = replay.damagedLast->offset;
            out.what = std::string("the damaged last record: ") + at(out.offset) +
                       replay.damagedLast->reason +
                       (replay.damagedLast->type
                            ? std::string(" (") + recordTypeName(replay.damagedLast->type) +
                                  " record: " + cost(replay.damagedLast->type) + ")"
                            : std::string(" (its header is damaged too, so what it held is "
                                          "unknown)"));
            break;
    }
    out.bytes = replay.imageSize - out.offset;
    Status cut = storage.truncate(out.offset);
    if (cut.ok()) cut = storage.sync();
    if (!cut.ok()) {
        out.outcome = RepairReport::Outcome::IoError;
        out.what = "cutting the image at offset " + std::to_string(out.offset) +
                   " failed: " + cut.message();
        return out;
    }
    out.outcome = RepairReport::Outcome::Cut;
    return out;
}

}  // namespace volume
