// Image bytes as ORV7D40.COM replays them into its resident index, compiled for the
// host: never a crash or a read outside the image, and the same verdict as the native
// store's mount. An image the store serves clean or with a torn tail the driver serves
// alike, ending where the store ends; one the driver serves the store serves too (the
// driver refuses what is damaged, where the store serves it read-only).
#include <string>
#include <vector>

#include "dos_driver/resident_replay.h"
#include "fuzz/fuzz_check.h"
#include "platform/dos_driver/resident_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    const volume::Replay native = host_driver::nativeReplay(bytes);
    const resident::ImageFacts facts = host_driver::residentReplay(bytes);
    using R = resident::ImageState;
    using N = volume::ImageState;
    const bool nativeServes = native.state == N::Clean || native.state == N::TornTail;
    const bool residentServes = facts.state == R::Clean || facts.state == R::TornTail;
    const std::string seen = std::string("native ") + volume::describe(native.state) + " (" +
                             native.faultReason + "), resident " + facts.reason + " at " +
                             std::to_string(facts.faultOffset);
    if (facts.state == R::TooLarge) return 0;  // ids past what 16 bits hold
    FUZZ_CHECK(nativeServes == residentServes, seen);
    if (!residentServes) return 0;
    FUZZ_CHECK((native.state == N::TornTail) == (facts.state == R::TornTail), seen);
    FUZZ_CHECK(facts.validEnd == native.validEnd, seen);
    FUZZ_CHECK(facts.nextSequence == native.nextSequence, seen);
    FUZZ_CHECK(resident::indexState().nextVersion == native.index.versions.size(), seen);
    FUZZ_CHECK(resident::indexState().liveFiles == native.index.liveFiles, seen);
    return 0;
}
