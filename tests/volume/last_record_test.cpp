// The last record of an image: what a crash can leave of it (a record cut short, zeros
// where the file grew) is cut at the next write and said; any other fault in it is
// damage, since its operation may have been synced: the record is kept, the volume is
// read-only, and only an explicit repair cuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/byte_order.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"
#include "volume/record.h"
#include "volume/repair.h"

namespace volume_test {
namespace {

using volume::Code;
using volume::ImageState;
using volume::Status;

enum class Last { Commit, Version, Share, Erase };

// How the subject is left when the last record is left out: not listed, or listed and
// incomplete or complete.
enum class Left { Unlisted, Incomplete, Complete };

struct Ending {
    const char* name;
    Last last;
    const char* type;           // of the last record, as reports name it
    volume::Path path = {"C"};  // the subject: what the last record changes
    Left left;
};

const Ending kEndings[] = {
    {.name = "commit", .last = Last::Commit, .type = "commit", .left = Left::Incomplete},
    {.name = "version", .last = Last::Version, .type = "version", .left = Left::Unlisted},
    {.name = "share", .last = Last::Share, .type = "version", .left = Left::Unlisted},
    // An erasure killed before its zero fill: the erase record is the last.
    {.name = "erase", .last = Last::Erase, .type = "erase", .path = {"B"}, .left = Left::Complete},
};

// An image holding A ("one") and B ("two"), then the operation that ends in `last`.
std::shared_ptr<Disk> imageEndingIn(Last last) {
    auto disk = blankDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("T", 0, 0), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"A"}, "one"), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"B"}, "two"), Code::Ok);
    switch (last) {
        case Last::Commit:
            EXPECT_EQ(writeVersion(*vol, {"C"}, "three"), Code::Ok);
            break;
        case Last::Version: {
            std::unique_ptr<volume::VersionWriter> writer;
            EXPECT_EQ(vol->createVersion({"C"}, 0, 0, writer), Code::Ok);
            break;
        }
        case Last::Share:
            EXPECT_EQ(vol->shareVersion({"A"}, 0, {"C"}, std::nullopt), Code::Ok);
            break;
        case Last::Erase:
            disk->overwritesLeft = 0;
            EXPECT_EQ(vol->eradicate({"B"}, true), Code::Failed);  // done, the fill unfinished
            break;
    }
    vol.reset();
    disk->clearFaults();
    return disk;
}

uint64_t lastRecordAt(const std::vector<uint8_t>& image) {
    uint64_t last = 0;
    for (uint64_t at = 0; at + volume::kHeaderSize <= image.size();
         at += volume::kHeaderSize + common::loadU32(image.data() + at + 16))
        last = at;
    return last;
}

enum class Fault { PayloadByte, HeaderByte, CutShort, ZerosFromItsStart };

struct Damage {
    const char* name;
    Fault fault;
    bool torn;  // what a crash leaves: cut at the next write
};

const Damage kDamages[] = {
    {.name = "a flipped payload byte", .fault = Fault::PayloadByte, .torn = false},
    {.name = "a flipped header byte", .fault = Fault::HeaderByte, .torn = false},
    {.name = "one byte short", .fault = Fault::CutShort, .torn = true},
    {.name = "zeros from its start", .fault = Fault::ZerosFromItsStart, .torn = true},
};

void apply(Fault fault, uint64_t last, std::vector<uint8_t>& bytes) {
    switch (fault) {
        case Fault::PayloadByte:
            bytes.back() ^= 0x5a;
            break;
        case Fault::HeaderByte:
            bytes[last + 8] ^= 0x5a;  // the sequence number
            break;
        case Fault::CutShort:
            bytes.pop_back();
            break;
        case Fault::ZerosFromItsStart:
            std::fill(bytes.begin() + static_cast<ptrdiff_t>(last), bytes.end(), 0);
            break;
    }
}

volume::CheckReport check(const std::shared_ptr<Disk>& disk) {
    FaultStorage storage(copyOf(*disk));
    return volume::checkImage(storage);
}

// The subject as the volume shows it: listed or not, and complete or not.
void expectSubject(volume::Volume& vol, const Ending& ending, const std::string& where) {
    std::vector<volume::VersionInfo> versions;
    Status e = vol.versions(ending.path, versions);
    bool listed = ending.left != Left::Unlisted;
    EXPECT_EQ(e == Code::Ok && !versions.empty(), listed) << where;
    if (listed && !versions.empty()) {
        EXPECT_EQ(versions.front().status == 0, ending.left == Left::Complete) << where;
    }
}

TEST(LastRecord, DamageIsKeptAndATearIsCutAndEitherIsSaid) {
    for (const Ending& ending : kEndings) {
        const auto original = imageEndingIn(ending.last);
        const uint64_t last = lastRecordAt(original->bytes);
        ASSERT_EQ(volume::recordTypeName(common::loadU16(original->bytes.data() + last + 28)),
                  std::string(ending.type))
            << ending.name;
        for (const Damage& damage : kDamages) {
            std::string where = std::string(ending.name) + " record last, " + damage.name;
            auto disk = copyOf(*original);
            apply(damage.fault, last, disk->bytes);
            const std::vector<uint8_t> damaged = disk->bytes;

            volume::CheckReport r = check(disk);
            EXPECT_EQ(r.state, damage.torn ? ImageState::TornTail : ImageState::Corrupt)
                << where << ": " << r.faultReason;
            EXPECT_EQ(r.faultOffset, last) << where;
            EXPECT_EQ(r.damagedLast.has_value(), !damage.torn) << where;

            Status e, mounted;
            std::string found;
            auto vol = mountDisk(disk, mounted, 0, &found);
            ASSERT_TRUE(vol) << where;
            EXPECT_EQ(readAll(*vol, {"A"}, 0, e), "one") << where;
            expectSubject(*vol, ending, where);
            // Never without a word: the mount names the record at its offset.
            const std::string said = found + mounted.message();
            EXPECT_NE(said.find("offset " + std::to_string(last)), std::string::npos)
                << where << ": " << said;
            if (damage.torn) {
                EXPECT_NE(found.find("torn tail"), std::string::npos) << where;
                EXPECT_EQ(vol->makeDirectory({"X"}, 0, 0), Code::Ok) << where;
                vol.reset();
                // The torn bytes went before the write: its record is where they were.
                ASSERT_GT(disk->bytes.size(), last) << where;
                EXPECT_TRUE(std::equal(damaged.begin(),
                                       damaged.begin() + static_cast<ptrdiff_t>(last),
                                       disk->bytes.begin()))
                    << where;
                EXPECT_EQ(common::loadU16(disk->bytes.data() + last + 28),
                          static_cast<uint16_t>(volume::RecordType::Directory))
                    << where;
                EXPECT_EQ(check(disk).state, ImageState::Clean) << where;
                continue;
            }
            EXPECT_NE(mounted.message().find("kept, not cut"), std::string::npos)
                << where << ": " << mounted;
            EXPECT_TRUE(vol->readOnly()) << where;
            EXPECT_EQ(vol->makeDirectory({"X"}, 0, 0), Code::Corrupt) << where;
            vol.reset();
            EXPECT_EQ(disk->bytes, damaged) << where << ": cut without being asked";

            FaultStorage storage(disk);
            volume::RepairReport repaired = volume::repairImage(storage);
            EXPECT_EQ(repaired.outcome, volume::RepairReport::Outcome::Cut) << where;
            EXPECT_EQ(repaired.offset, last) << where;
            EXPECT_EQ(repaired.bytes, damaged.size() - last) << where;
            if (damage.fault == Fault::PayloadByte) {
                EXPECT_NE(repaired.what.find(std::string(ending.type) + " record:"),
                          std::string::npos)
                    << where << ": " << repaired.what;
            }
            EXPECT_EQ(disk->bytes.size(), last) << where;
            vol = mountDisk(disk, e);
            ASSERT_TRUE(vol) << where;
            EXPECT_EQ(e, Code::Ok) << where << ": " << e;
            expectSubject(*vol, ending, where);
            EXPECT_EQ(vol->makeDirectory({"X"}, 0, 0), Code::Ok) << where;
            vol.reset();
            EXPECT_EQ(check(disk).state, ImageState::Clean) << where;
        }
    }
}

// An image of a volume grown by directories until `ends` holds for its bytes and the
// offset of its last record, a directory record.
std::vector<uint8_t> imageWhoseLastRecord(
    const std::function<bool(const std::vector<uint8_t>&, uint64_t)>& ends) {
    auto disk = blankDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("T", 0, 0), Code::Ok);
    for (int i = 0; i < 5000; ++i) {
        // Names of 1 to 8 characters, so that the records' lengths vary.
        std::string name;
        for (int n = i; n > 0 || name.empty(); n /= 26) name += static_cast<char>('A' + n % 26);
        if (name.size() < size_t(1 + i % 8)) name.insert(0, size_t(1 + i % 8) - name.size(), '_');
        EXPECT_EQ(vol->makeDirectory({name}, 0, 0), Code::Ok);
        if (ends(disk->bytes, lastRecordAt(disk->bytes))) return disk->bytes;
    }
    ADD_FAILURE() << "no volume of up to 5000 directories ends so";
    return {};
}

// The first unit boundary (where a disk writes or leaves whole blocks) past a record's
// header.
uint64_t boundaryInPayload(uint64_t at) {
    return (at + volume::kHeaderSize) / volume::kTearUnit * volume::kTearUnit + volume::kTearUnit;
}

// A tear leaves whole units unwritten (zeros) from a unit boundary on; a unit that holds
// a written byte was written. So the boundaries tell a tear from damage in a record that
// is otherwise whole: where its zeros begin, and where it ends.
TEST(LastRecord, UnitBoundariesTellATearFromDamage) {
    // The last record ends exactly at a unit boundary, or has one inside its payload with
    // at least two bytes after it (neither zero).
    const auto endingOnABoundary = imageWhoseLastRecord([](const auto& bytes, uint64_t) {
        return bytes.size() % volume::kTearUnit == 0 && bytes.back() != 0;
    });
    const auto acrossABoundary = imageWhoseLastRecord([](const auto& bytes, uint64_t last) {
        uint64_t b = boundaryInPayload(last);
        return b + 1 < bytes.size() && bytes[b] != 0 && bytes.back() != 0;
    });
    struct Case {
        const char* name;
        const std::vector<uint8_t>& image;
        void (*fault)(std::vector<uint8_t>&, uint64_t last);
        ImageState state;
    } cases[] = {
        {.name = "a changed byte in a record that ends at a unit boundary",
         .image = endingOnABoundary,
         .fault = [](std::vector<uint8_t>& b, uint64_t) { b.back() ^= 0x01; },
         .state = ImageState::Corrupt},
        {.name = "zeros from the unit boundary inside the record",
         .image = acrossABoundary,
         .fault =
             [](std::vector<uint8_t>& b, uint64_t last) {
                 std::fill(b.begin() + static_cast<ptrdiff_t>(boundaryInPayload(last)), b.end(), 0);
             },
         .state = ImageState::TornTail},
        {.name = "the first byte past the unit boundary written, zeros after it",
         .image = acrossABoundary,
         .fault =
             [](std::vector<uint8_t>& b, uint64_t last) {
                 std::fill(b.begin() + static_cast<ptrdiff_t>(boundaryInPayload(last) + 1), b.end(),
                           0);
             },
         .state = ImageState::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.image.empty());
        auto disk = std::make_shared<Disk>();
        disk->bytes = c.image;
        const uint64_t last = lastRecordAt(disk->bytes);
        c.fault(disk->bytes, last);
        volume::CheckReport r = check(disk);
        EXPECT_EQ(r.state, c.state) << r.faultReason;
        EXPECT_EQ(r.faultOffset, last);
    }
}

// A wiped record is never synced (the zero fill it notes is repeated without it): one
// whose payload is damaged at the end is a tear, cut at the next write, and the fill it
// noted is done again at the mount.
TEST(LastRecord, ADamagedWipedRecordAtTheEndIsCutAndTheFillRepeated) {
    auto disk = blankDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    ASSERT_EQ(vol->initialise("T", 0, 0), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"A"}, "kept"), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"B"}, "ERASED-BYTES"), Code::Ok);
    ASSERT_EQ(vol->eradicate({"B"}, true), Code::Ok);
    vol.reset();
    const uint64_t last = lastRecordAt(disk->bytes);
    ASSERT_EQ(common::loadU16(disk->bytes.data() + last + 28),
              static_cast<uint16_t>(volume::RecordType::Wiped));
    disk->bytes.back() ^= 0x5a;

    volume::CheckReport r = check(disk);
    EXPECT_EQ(r.state, ImageState::TornTail) << r.faultReason;
    EXPECT_EQ(r.faultOffset, last);
    std::string found;
    vol = mountDisk(disk, e, 0, &found);
    ASSERT_TRUE(vol);
    EXPECT_FALSE(vol->readOnly()) << e;
    EXPECT_NE(found.find("torn tail at offset " + std::to_string(last)), std::string::npos)
        << found;
    EXPECT_NE(found.find("an interrupted erasure was finished"), std::string::npos) << found;
    EXPECT_EQ(vol->makeDirectory({"X"}, 0, 0), Code::Ok);
    EXPECT_EQ(readAll(*vol, {"A"}, 0, e), "kept");
    vol.reset();
    EXPECT_EQ(check(disk).state, ImageState::Clean);
    const std::string erased = "ERASED-BYTES";
    EXPECT_EQ(std::search(disk->bytes.begin(), disk->bytes.end(), erased.begin(), erased.end()),
              disk->bytes.end());
}

}  // namespace
}  // namespace volume_test
