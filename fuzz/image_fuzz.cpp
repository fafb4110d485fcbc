// Image bytes as the host tool and the drive meet them: checked, mounted read-only and
// writable, every entry listed and every version read. A read-only look never changes a
// byte, both mounts show the same volume, and where the volume takes writes one new
// version goes on and is there, with everything else as it was, at the next mount.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/sample_volume.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"

namespace {

using volume_test::Disk;
using volume_test::State;

std::shared_ptr<Disk> diskOf(const std::vector<uint8_t>& bytes, bool readOnly) {
    auto disk = std::make_shared<Disk>();
    disk->bytes = bytes;
    disk->readOnly = readOnly;
    return disk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    volume::CheckReport report, quick;
    {
        auto disk = diskOf(bytes, true);
        volume_test::FaultStorage storage(disk);
        report = volume::checkImage(storage);
        quick = volume::checkImage(storage, volume::DataPayloads::Skip);
        FUZZ_CHECK(disk->bytes == bytes, "check changed the image");
    }
    const bool checkedClean =
        report.state == volume::ImageState::Clean && !report.erasureUnfinished;
    volume::Status error;
    State seenReadOnly;
    bool mountedReadOnly = false;
    {
        auto disk = diskOf(bytes, true);
        if (auto vol = volume_test::mountDisk(disk, error)) {
            mountedReadOnly = true;
            seenReadOnly = volume_test::snapshot(*vol);
        }
        FUZZ_CHECK(disk->bytes == bytes, "a read-only mount changed the image");
    }

    auto disk = diskOf(bytes, false);
    auto vol = volume_test::mountDisk(disk, error);
    // What the check calls clean the drive serves whole; what the drive finds damaged the
    // check does not call clean.
    const bool mountedClean = vol && error == volume::Code::Ok && !vol->readOnly();
    FUZZ_CHECK(!checkedClean || mountedClean,
               std::string("checked clean, mounted ") + volume::describe(error.code()));
    FUZZ_CHECK(error != volume::Code::Corrupt || report.state != volume::ImageState::Clean,
               "the mount finds damage the check does not");
    // The quick check is what a mount checks: they find the same damage.
    FUZZ_CHECK(
        !vol || (error == volume::Code::Corrupt) == (quick.state == volume::ImageState::Corrupt),
        std::string("quick check ") + volume::describe(quick.state) + ", mounted " +
            volume::describe(error.code()));
    if (!vol) return 0;
    const State before = volume_test::snapshot(*vol);
    if (mountedReadOnly)
        FUZZ_CHECK(before == seenReadOnly, "read-only: " + fuzzing::listed(seenReadOnly) +
                                               "\nwritable: " + fuzzing::listed(before));
    if (vol->readOnly() || !vol->initialised()) return 0;

    const std::string content = "written by the harness";
    if (volume_test::writeVersion(*vol, {"FUZZ.DAT"}, content, 5) != volume::Code::Ok) return 0;
    const State written = volume_test::snapshot(*vol);
    vol.reset();
    disk->clearFaults();
    auto again = volume_test::mountDisk(disk, error);
    FUZZ_CHECK(again && !again->readOnly(), "the volume written to no longer mounts writable: " +
                                                std::string(volume::describe(error.code())));
    const State after = volume_test::snapshot(*again);
    FUZZ_CHECK(after == written, "before the mount: " + fuzzing::listed(written) +
                                     "\nafter: " + fuzzing::listed(after));
    size_t added = 0;
    for (const auto& [key, item] : after) {
        auto old = before.find(key);
        if (old != before.end()) {
            FUZZ_CHECK(old->second == item, key + " changed with a write to FUZZ.DAT");
            continue;
        }
        ++added;
        FUZZ_CHECK(key.rfind("\\FUZZ.DAT[", 0) == 0 && item.content == content && item.status == 0,
                   "appeared: " + key);
    }
    FUZZ_CHECK(added == 1, std::to_string(added) + " new entries");
    for (const auto& [key, item] : before)
        FUZZ_CHECK(after.count(key), key + " lost with a write to FUZZ.DAT");
    return 0;
}
