// A mount costs the volume's records, not its bytes: data payloads inside the chain are
// skipped by their header's length and verified when a read reaches them; the data of
// the unfinished append at the tail is verified at mount, so a torn one is still cut.
#include <gtest/gtest.h>

#include "common/byte_fields.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"
#include "volume/record.h"

namespace volume_test {
namespace {

using volume::Code;
using volume::ImageState;
using volume::kHeaderSize;
using volume::kMaxDataPayload;
using volume::Status;

// Bytes that differ from one data record to the next, so a misplaced read shows.
std::string pattern(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / kMaxDataPayload);
    return s;
}

// Offsets of the records of an image, in order.
std::vector<uint64_t> recordOffsets(const std::vector<uint8_t>& image) {
    std::vector<uint64_t> at;
    for (uint64_t x = 0; x + kHeaderSize <= image.size();
         x += kHeaderSize + common::loadU32(image.data() + x + 16))
        at.push_back(x);
    return at;
}

bool isData(const std::vector<uint8_t>& image, uint64_t record) {
    return common::loadU16(image.data() + record + 28) ==
           static_cast<uint16_t>(volume::RecordType::Data);
}

volume::CheckReport check(const std::shared_ptr<Disk>& disk,
                          volume::DataPayloads data = volume::DataPayloads::Verify) {
    FaultStorage storage(copyOf(*disk));
    return volume::checkImage(storage, data);
}

// Each test starts on a volume of 64 MiB, initialised and open in `vol`: it writes what
// it needs, then closes the volume to look at the image or to mount it again.
class MountCost : public ::testing::Test {
  protected:
    void SetUp() override {
        vol = mountDisk(disk, e);
        ASSERT_TRUE(vol);
        ASSERT_EQ(vol->initialise("COST", 0, 0), Code::Ok);
    }

    std::shared_ptr<Disk> disk = blankDisk(64u << 20);
    Status e = Code::Ok;
    std::unique_ptr<volume::Volume> vol;
};

TEST_F(MountCost, AMountReadsTheRecordsAndAReadTheBytesItReaches) {
    // Versions of several mebibytes between small records: the mount reads a page or so
    // around each header, never the payloads; a read costs its version's bytes once.
    const std::string big = pattern(5 * kMaxDataPayload + 123, 'b');
    for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) {
        ASSERT_EQ(writeVersion(*vol, {name}, big, 64 << 10), Code::Ok);
        ASSERT_EQ(writeVersion(*vol, {"SMALL.TXT"}, name), Code::Ok);
    }
    vol.reset();
    const uint64_t records = recordOffsets(disk->bytes).size();
    disk->bytesRead = 0;
    vol = mountDisk(disk, e);
    ASSERT_EQ(e, Code::Ok) << e;
    const uint64_t mounted = disk->bytesRead;
    EXPECT_LE(mounted, records * 8192) << "of an image of " << disk->bytes.size() << " bytes";
    EXPECT_LE(mounted * 100, disk->bytes.size());

    disk->bytesRead = 0;
    EXPECT_EQ(readAll(*vol, {"B.DAT"}, 1, e), big);
    EXPECT_EQ(e, Code::Ok);
    const uint64_t read = disk->bytesRead;
    EXPECT_GE(read, big.size());
    EXPECT_LE(read, big.size() + 6 * kHeaderSize) << "every byte read once, its header with it";
    // Once verified, its bytes read again without a second checksum of the record.
    disk->bytesRead = 0;
    EXPECT_EQ(readAll(*vol, {"B.DAT"}, 1, e), big);
    EXPECT_LE(disk->bytesRead, big.size() + 6 * kHeaderSize);

    // The quick check costs what the mount costs; the full one reads everything, once.
    auto copy = copyOf(*disk);
    FaultStorage storage(copy);
    EXPECT_EQ(volume::checkImage(storage, volume::DataPayloads::Skip).state, ImageState::Clean);
    EXPECT_EQ(copy->bytesRead, mounted);
    copy->bytesRead = 0;
    EXPECT_EQ(volume::checkImage(storage).state, ImageState::Clean);
    EXPECT_GE(copy->bytesRead, copy->bytes.size());
    EXPECT_LE(copy->bytesRead, copy->bytes.size() + records * 4096)
        << "a payload read with its header is not read again";
}

TEST_F(MountCost, DamagedDataReadsUpToTheDamageAndLeavesTheVolumeWritable) {
    const std::string data = pattern(3 * kMaxDataPayload, 'd');
    ASSERT_EQ(writeVersion(*vol, {"F.DAT"}, data), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"G.DAT"}, "after"), Code::Ok);
    vol.reset();
    std::vector<uint64_t> data_records;
    for (uint64_t at : recordOffsets(disk->bytes))
        if (isData(disk->bytes, at)) data_records.push_back(at);
    ASSERT_EQ(data_records.size(), 4u);
    const uint64_t damaged = data_records[1];  // F's second mebibyte
    disk->bytes[damaged + kHeaderSize + 777] ^= 0x01;

    vol = mountDisk(disk, e);
    ASSERT_TRUE(vol);
    EXPECT_EQ(e, Code::Ok) << e;
    EXPECT_FALSE(vol->readOnly()) << "later appends depend on no data record";
    std::vector<volume::VersionInfo> versions;
    ASSERT_EQ(vol->versions({"F.DAT"}, versions), Code::Ok);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].size, data.size());

    // A read that reaches the damaged record answers Corrupt; the bytes before it read.
    EXPECT_EQ(readAll(*vol, {"F.DAT"}, 1, e), data.substr(0, kMaxDataPayload));
    EXPECT_EQ(e, Code::Corrupt);
    std::vector<uint8_t> tail(100);
    uint32_t count = 0;
    EXPECT_EQ(vol->read({"F.DAT"}, 1, 2 * kMaxDataPayload, tail, count), Code::Ok)
        << "the record after the damage reads";
    EXPECT_EQ(std::string(tail.begin(), tail.end()), data.substr(2 * kMaxDataPayload, 100));
    EXPECT_EQ(readAll(*vol, {"G.DAT"}, 1, e), "after");

    // The volume takes new versions, shared ones included.
    EXPECT_EQ(writeVersion(*vol, {"H.DAT"}, "new"), Code::Ok);
    EXPECT_EQ(vol->shareVersion({"G.DAT"}, 1, {"I.DAT"}, std::nullopt), Code::Ok);
    vol.reset();
    vol = mountDisk(disk, e);
    EXPECT_EQ(readAll(*vol, {"H.DAT"}, 1, e), "new");
    EXPECT_EQ(readAll(*vol, {"I.DAT"}, 1, e), "after");

    // The full check names the damaged record at its offset; the quick one, like the
    // mount, does not read it.
    volume::CheckReport r = check(disk);
    EXPECT_EQ(r.state, ImageState::Corrupt);
    EXPECT_EQ(r.faultOffset, damaged) << r.faultReason;
    EXPECT_EQ(check(disk, volume::DataPayloads::Skip).state, ImageState::Clean);
}

TEST_F(MountCost, ATornUnfinishedAppendIsStillFoundAndCut) {
    // A writer killed while its data went out: the data records after the last synced
    // record are verified at mount, once. A last record whose payload never reached the disk
    // (zeros where the file grew) is cut before the next write.
    const std::string data = pattern(3 * kMaxDataPayload, 't');
    ASSERT_EQ(writeVersion(*vol, {"DONE.DAT"}, "done"), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"CUT.DAT"}, data, kMaxDataPayload, false), Code::Ok);
    vol.reset();
    std::vector<uint64_t> at = recordOffsets(disk->bytes);
    ASSERT_TRUE(isData(disk->bytes, at.back()));
    const uint64_t last = at.back();
    std::fill(disk->bytes.begin() + static_cast<ptrdiff_t>(last + kHeaderSize + 4096),
              disk->bytes.end(), 0);

    for (auto data : {volume::DataPayloads::Verify, volume::DataPayloads::Skip}) {
        volume::CheckReport r = check(disk, data);
        EXPECT_EQ(r.state, ImageState::TornTail) << r.faultReason;
        EXPECT_EQ(r.faultOffset, last);
    }
    std::string found;
    vol = mountDisk(disk, e, 0, &found);
    ASSERT_EQ(e, Code::Ok);
    EXPECT_NE(found.find("torn tail"), std::string::npos) << found;
    // The tail's whole records, verified at mount, read without a second checksum: a read
    // costs its bytes only.
    std::vector<uint8_t> some(100);
    uint32_t count = 0;
    disk->bytesRead = 0;
    ASSERT_EQ(vol->read({"CUT.DAT"}, 1, kMaxDataPayload, some, count), Code::Ok);
    EXPECT_EQ(std::string(some.begin(), some.end()), data.substr(kMaxDataPayload, 100));
    EXPECT_EQ(disk->bytesRead, some.size());
    std::vector<volume::VersionInfo> versions;
    ASSERT_EQ(vol->versions({"CUT.DAT"}, versions), Code::Ok);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_NE(versions[0].status, 0);
    EXPECT_EQ(versions[0].size, 2 * kMaxDataPayload) << "the torn record is not served";
    EXPECT_EQ(readAll(*vol, {"CUT.DAT"}, 1, e), data.substr(0, 2 * kMaxDataPayload));

    ASSERT_EQ(writeVersion(*vol, {"NEXT.DAT"}, "next"), Code::Ok);
    vol.reset();
    EXPECT_EQ(check(disk).state, ImageState::Clean) << "the torn record was cut";
    vol = mountDisk(disk, e);
    EXPECT_EQ(readAll(*vol, {"NEXT.DAT"}, 1, e), "next");
}

}  // namespace
}  // namespace volume_test
