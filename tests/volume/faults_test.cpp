// Failing storage: no space, I/O errors, failed syncs, short writes, a failed cut or
// zero fill. The volume stops at the first failure, never retries, and nothing that was
// committed before is lost.
#include <gtest/gtest.h>

#include "common/byte_fields.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"
#include "volume/record.h"

namespace volume_test {
namespace {

using volume::Code;
using volume::Status;

// Whether `text` is anywhere in `bytes`: erased data must be gone from the image.
bool holds(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A disk holding committed data and one open (incomplete) version.
std::shared_ptr<Disk> committedDisk() {
    auto disk = blankDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("KEEP", 0, 0), Code::Ok);
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"D", "A"}, std::string(3000, 'a'), 1000), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"B"}, "shared"), Code::Ok);
    EXPECT_EQ(vol->shareVersion({"B"}, 0, {"D", "C"}, std::nullopt), Code::Ok);
    return disk;
}

TEST(Faults, WriteFailuresStopTheVolumeAndLoseNothingCommitted) {
    struct Case {
        const char* name;
        void (*fault)(Disk&);
        std::function<Status(volume::Volume&)> action;
        // A version whose one record reached the image before the failure is whole.
        std::string mayBeWhole = "";
        // A full host disk, or a quota reached, is told as such, never as a full volume;
        // the volume fails all the same.
        Code failsWith = Code::Failed;
        std::string wholeHolds = "shared";  // the bytes of the version that may be whole
    } cases[] = {
        {"no space on create", [](Disk& d) { d.noSpace = true; },
         [](volume::Volume& v) { return writeVersion(v, {"N"}, "new"); }, "", Code::HostFull},
        {"no space on mkdir", [](Disk& d) { d.noSpace = true; },
         [](volume::Volume& v) { return v.makeDirectory({"E"}, 0, 0); }, "", Code::HostFull},
        {"over quota on mkdir", [](Disk& d) { d.overQuota = true; },
         [](volume::Volume& v) { return v.makeDirectory({"E"}, 0, 0); }, "", Code::HostFull},
        {"I/O error in the middle of data", [](Disk& d) { d.appendBudget = 500; },
         [](volume::Volume& v) { return writeVersion(v, {"N"}, std::string(2000, 'n'), 700); }},
        {"short write of the commit", [](Disk& d) { d.appendBudget = 130; },
         [](volume::Volume& v) { return writeVersion(v, {"N"}, "x"); }},
        // A sync that fails says the change was written, yet is not known to be on disk.
        {"sync fails on create", [](Disk& d) { d.failSync = true; },
         [](volume::Volume& v) { return writeVersion(v, {"N"}, "x"); }, "", Code::NotSynced},
        {"sync fails on share", [](Disk& d) { d.failSync = true; },
         [](volume::Volume& v) { return v.shareVersion({"B"}, 0, {"S"}, std::nullopt); }, "\\S[1]",
         Code::NotSynced},
        {"sync fails on erase", [](Disk& d) { d.failSync = true; },
         [](volume::Volume& v) {
             return v.eradicate({"D", "A"}, true);
         },
         "", Code::NotSynced},
        // Its commit written, the version is whole once the bytes reached the disk.
        {"sync fails on commit", [](Disk& d) { d.syncsLeft = 1; },
         [](volume::Volume& v) { return writeVersion(v, {"N"}, "whole"); }, "\\N[1]",
         Code::NotSynced, "whole"},
        {"no space on erase", [](Disk& d) { d.noSpace = true; },
         [](volume::Volume& v) {
             return v.eradicate({"D", "A"}, true);
         },
         "", Code::HostFull},
    };
    for (const Case& c : cases) {
        auto disk = committedDisk();
        Status e;
        auto vol = mountDisk(disk, e);
        State committed = snapshot(*vol);
        c.fault(*disk);
        EXPECT_EQ(c.action(*vol), c.failsWith) << c.name;
        // No retry: the volume refuses everything from now on, even once the fault is gone.
        disk->clearFaults();
        EXPECT_EQ(vol->makeDirectory({"LATER"}, 0, 0), Code::Failed) << c.name;
        std::vector<volume::EntryInfo> entries;
        Status listed = vol->list({}, entries);
        EXPECT_EQ(listed, Code::Failed) << c.name;
        EXPECT_FALSE(listed.message().empty()) << c.name;
        vol.reset();

        vol = mountDisk(disk, e);
        ASSERT_TRUE(vol) << c.name;
        EXPECT_EQ(e, Code::Ok) << c.name;
        State now = snapshot(*vol);
        for (const auto& [key, item] : committed) {
            // An erasure whose record reached the image stands; nothing else may change.
            if (std::string(c.name).find("erase") != std::string::npos && key.find("\\D\\A") == 0)
                continue;
            EXPECT_EQ(now[key], item) << c.name << ": " << key;
        }
        for (const auto& [key, item] : now) {
            if (committed.count(key)) continue;
            if (key == c.mayBeWhole) {
                EXPECT_EQ(item.content, c.wholeHolds) << c.name;
            } else {
                EXPECT_NE(item.status, 0) << c.name << ": " << key;
            }
        }
        ASSERT_EQ(writeVersion(*vol, {"LATER"}, "works again"), Code::Ok) << c.name;
        vol.reset();
        FaultStorage storage(disk);
        volume::CheckReport r = volume::checkImage(storage);
        EXPECT_EQ(r.state, volume::ImageState::Clean) << c.name << ": " << r.faultReason;
        EXPECT_FALSE(r.erasureUnfinished) << c.name;
    }
}

TEST(Faults, ReadErrors) {
    auto disk = committedDisk();
    disk->failRead = true;
    Status e;
    EXPECT_FALSE(mountDisk(disk, e));
    EXPECT_EQ(e, Code::Failed);
    disk->failRead = false;
    auto vol = mountDisk(disk, e);
    ASSERT_TRUE(vol);
    disk->failRead = true;
    uint8_t buffer[16];
    uint32_t count;
    EXPECT_EQ(vol->read({"D", "A"}, 0, 0, buffer, count), Code::Failed);
    EXPECT_EQ(count, 0u);
    disk->failRead = false;
    EXPECT_EQ(vol->read({"B"}, 0, 0, buffer, count), Code::Failed) << "no retry";
}

// A read that fails anywhere in a replay ends it as a read error, whatever the image
// holds: never a clean image, nor a torn or damaged one decided without the bytes.
TEST(Faults, AReadErrorAnywhereInAReplayIsAReadError) {
    using volume::ImageState;
    auto clean = committedDisk();
    auto torn = copyOf(*clean);
    for (uint8_t b : {'O', 'V', 'O', 'L', '\1', '\2', '\3'}) torn->bytes.push_back(b);
    auto damagedLast = copyOf(*clean);
    damagedLast->bytes.back() ^= 0x01;  // the share's version record: whole, but damaged
    auto damagedMiddle = copyOf(*clean);
    const uint64_t second = volume::kHeaderSize + common::loadU32(clean->bytes.data() + 16);
    damagedMiddle->bytes[second + 9] ^= 0x01;  // the init record's header
    struct Case {
        const char* name;
        std::shared_ptr<Disk> disk;
        ImageState state;  // once every read succeeds
    } cases[] = {
        {"clean", clean, ImageState::Clean},
        {"torn tail", torn, ImageState::TornTail},
        {"damaged last record", damagedLast, ImageState::Corrupt},
        {"damage in the middle", damagedMiddle, ImageState::Corrupt},
    };
    for (const Case& c : cases) {
        for (auto data : {volume::DataPayloads::Skip, volume::DataPayloads::Verify}) {
            SCOPED_TRACE(std::string(c.name) +
                         (data == volume::DataPayloads::Skip ? ", data skipped" : ", data read"));
            uint64_t reads = 0;
            for (;; ++reads) {
                ASSERT_LT(reads, 1000u) << "a replay of a small image reads a few times";
                auto disk = copyOf(*c.disk);
                disk->readsLeft = reads;
                FaultStorage storage(disk);
                volume::CheckReport r = volume::checkImage(storage, data);
                if (*disk->readsLeft != 0 || r.state != ImageState::IoError) {
                    EXPECT_STREQ(volume::describe(r.state), volume::describe(c.state))
                        << r.faultReason;
                    break;
                }
            }
            EXPECT_GT(reads, 0u);
        }
    }
}

TEST(Faults, CuttingATornTailFailsCleanly) {
    auto disk = committedDisk();
    std::vector<uint8_t> torn = {'O', 'V', 'O', 'L', 1, 2, 3};
    disk->bytes.insert(disk->bytes.end(), torn.begin(), torn.end());
    const std::vector<uint8_t> before = disk->bytes;
    disk->failTruncate = true;
    Status e;
    std::string found;
    auto vol = mountDisk(disk, e, 0, &found);
    ASSERT_TRUE(vol);
    EXPECT_EQ(e, Code::Ok);
    EXPECT_NE(found.find("torn tail"), std::string::npos) << found;
    EXPECT_EQ(vol->makeDirectory({"E"}, 0, 0), Code::Failed);
    EXPECT_EQ(disk->bytes, before);
    disk->failTruncate = false;
    vol = mountDisk(disk, e);
    ASSERT_EQ(vol->makeDirectory({"E"}, 0, 0), Code::Ok);
    EXPECT_TRUE(std::equal(before.begin(), before.end() - static_cast<ptrdiff_t>(torn.size()),
                           disk->bytes.begin()));
    vol.reset();
    FaultStorage storage(disk);
    EXPECT_EQ(volume::checkImage(storage).state, volume::ImageState::Clean) << "cut, then appended";
}

TEST(Faults, InterruptedZeroFillIsFinishedAtTheNextMount) {
    const std::string secret = "TOP-SECRET-PAYLOAD-0123456789";
    auto contains = [&](const std::vector<uint8_t>& bytes) { return holds(bytes, secret); };
    for (int overwrites : {0, 1, 2}) {
        auto disk = committedDisk();
        Status e;
        auto vol = mountDisk(disk, e);
        // Three versions, so that the zero fill takes three overwrites.
        std::string data;
        for (int i = 0; i < 33; ++i) data += secret;
        for (int version = 0; version < 3; ++version)
            ASSERT_EQ(writeVersion(*vol, {"S"}, data), Code::Ok);
        ASSERT_TRUE(contains(disk->bytes));
        disk->overwritesLeft = overwrites;
        // The erasure is done; only the fill is left, and the answer says why it failed.
        Status erased = vol->eradicate({"S"}, true);
        EXPECT_EQ(erased, Code::Failed) << overwrites;
        EXPECT_EQ(erased.message().find("erased, but zero-filling erased data failed"), 0u)
            << erased;
        vol.reset();

        // A reader sees the versions gone and is told the erasure is unfinished.
        auto view = copyOf(*disk);
        view->readOnly = true;
        FaultStorage viewStorage(view);
        EXPECT_TRUE(volume::checkImage(viewStorage).erasureUnfinished);
        std::string found;
        auto ro = mountDisk(view, e, 0, &found);
        std::vector<volume::VersionInfo> versions;
        EXPECT_EQ(ro->versions({"S"}, versions), Code::NotFound);
        EXPECT_NE(found.find("erasure"), std::string::npos);

        disk->clearFaults();
        vol = mountDisk(disk, e, 0, &found);
        ASSERT_TRUE(vol);
        EXPECT_EQ(e, Code::Ok);
        EXPECT_NE(found.find("erasure was finished"), std::string::npos) << found;
        EXPECT_FALSE(contains(disk->bytes)) << overwrites;
        EXPECT_EQ(readAll(*vol, {"D", "A"}, 0, e), std::string(3000, 'a'));
        vol.reset();
        FaultStorage storage(disk);
        volume::CheckReport r = volume::checkImage(storage);
        EXPECT_EQ(r.state, volume::ImageState::Clean) << r.faultReason;
        EXPECT_FALSE(r.erasureUnfinished);
    }
}

// A mount that cannot take the writer's lock (another program has the image open) says
// the erasure is unfinished and leaves the volume usable; its first write finishes the
// erasure before anything else and says so.
TEST(Faults, InterruptedZeroFillWaitsForTheLockAndIsFinishedBeforeTheNextWrite) {
    const std::string secret = "TOP-SECRET-PAYLOAD-0123456789";
    auto contains = [&](const std::vector<uint8_t>& bytes) { return holds(bytes, secret); };
    auto disk = committedDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    ASSERT_EQ(writeVersion(*vol, {"S"}, secret), Code::Ok);
    disk->overwritesLeft = 0;
    EXPECT_EQ(vol->eradicate({"S"}, true), Code::Failed);
    vol.reset();
    disk->clearFaults();

    disk->inUse = true;
    std::string found;
    vol = mountDisk(disk, e, 0, &found);
    ASSERT_TRUE(vol);
    EXPECT_EQ(e, Code::Ok);
    EXPECT_NE(found.find("erasure is not finished (the image is in use"), std::string::npos)
        << found;
    EXPECT_TRUE(contains(disk->bytes));
    std::vector<volume::VersionInfo> versions;
    EXPECT_EQ(vol->versions({"S"}, versions), Code::NotFound);
    EXPECT_EQ(readAll(*vol, {"D", "A"}, 0, e), std::string(3000, 'a'));

    // Still in use at the first write: it fails and says why, and nothing is written.
    const std::vector<uint8_t> before = disk->bytes;
    Status refused = vol->makeDirectory({"X"}, 0, 0);
    EXPECT_EQ(refused, Code::InUse);
    EXPECT_NE(refused.message().find("in use by another program"), std::string::npos) << refused;
    EXPECT_EQ(disk->bytes, before);
    vol.reset();

    // Free at the first write: the erasure is finished first, and said.
    vol = mountDisk(disk, e);
    disk->inUse = false;
    std::vector<std::string> notices;
    vol->setNotices([&](const std::string& text) { notices.push_back(text); });
    ASSERT_EQ(vol->makeDirectory({"X"}, 0, 0), Code::Ok);
    EXPECT_EQ(notices,
              std::vector<std::string>{"an interrupted erasure was finished before this write"});
    EXPECT_FALSE(contains(disk->bytes));
    EXPECT_TRUE(vol->isDirectory({"X"}));
    vol.reset();
    FaultStorage storage(disk);
    volume::CheckReport r = volume::checkImage(storage);
    EXPECT_EQ(r.state, volume::ImageState::Clean) << r.faultReason;
    EXPECT_FALSE(r.erasureUnfinished);
}
TEST(Faults, ZeroFillIsDurableBeforeTheWipedRecordSaysSo) {
    // The disk may write the appended wiped record out before overwrites that were never
    // synced: only a sync between them keeps a power cut from leaving the data readable.
    const std::string secret = "ERASE-ME-0123456789";
    auto contains = [&](const std::vector<uint8_t>& bytes) { return holds(bytes, secret); };
    auto disk = committedDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    ASSERT_EQ(writeVersion(*vol, {"S"}, secret), Code::Ok);
    ASSERT_EQ(vol->eradicate({"S"}, true), Code::Ok);
    vol.reset();
    auto cut = std::make_shared<Disk>();
    cut->bytes = disk->afterPowerCut(true);
    EXPECT_FALSE(contains(cut->bytes)) << "erased bytes readable after a power cut";
    FaultStorage storage(cut);
    volume::CheckReport r = volume::checkImage(storage);
    EXPECT_EQ(r.state, volume::ImageState::Clean) << r.faultReason;
    EXPECT_FALSE(r.erasureUnfinished);
}

}  // namespace
}  // namespace volume_test
