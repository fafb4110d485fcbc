/*
 * Drives the two replays on the host. The resident one works on shared machine state filled by
 * reset, so its steps must keep their order, while the native one reads a throwaway in-memory
 * disk.
 */
#include "dos_driver/resident_replay.h"

#include <memory>

#include "dos_driver/host_driver_io.h"
#include "platform/dos_driver/dos_service.h"
#include "platform/dos_driver/image_append.h"
#include "volume/fault_storage.h"

namespace host_driver {

resident::ImageFacts residentReplay(const std::vector<uint8_t>& image) {
    reset(image);
    const resident::IndexLimits limits = resident::withRoomToGrow(resident::countRecords());
    resident::ImageFacts facts = resident::replayImage(limits);
    resident::VolumeState& v = resident::volumeState();
    // Assigning a fresh VolumeState clears what an earlier replay left; fields not set below stay
    // at their defaults.
    v = resident::VolumeState{};
    v.end = facts.validEnd;
    v.nextSequence = facts.nextSequence;
    v.tag = facts.tag;
    v.capacity = uint64_t{facts.capacityHigh} << 32 | facts.capacityLow;
    v.tornTail = facts.state == resident::ImageState::TornTail;
    resident::serveDrive('E');
    return facts;
}

volume::Replay nativeReplay(const std::vector<uint8_t>& image) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    volume_test::FaultStorage storage(disk);
    return volume::replayImage(storage, volume::DataPayloads::Skip);
}

}  // namespace host_driver
