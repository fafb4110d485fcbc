// What verify decides of an image held against a seal, over images in memory: which
// record it names when several differ, where a seal cut short or a record the history
// refuses stops it, what it reads in each pass and what a read error leaves.
#include <gtest/gtest.h>

#include <cerrno>

#include "common/byte_order.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "tools/voltool/seal/sha256.h"
#include "tools/voltool/seal/verification.h"
#include "volume/record.h"

namespace {

using voltool::Seal;
using voltool::SealVerdict;
using Result = SealVerdict::Result;
using Bytes = std::vector<uint8_t>;

// init, \D, two versions of \A.TXT, \D\B.TXT, and \C.TXT left incomplete: its data is
// the last record.
Bytes sampleImage() {
    auto disk = volume_test::blankDisk();
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("SEALS", 0, 0), volume::Code::Ok);
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), volume::Code::Ok);
    EXPECT_EQ(volume_test::writeVersion(*vol, {"A.TXT"}, "alpha text"), volume::Code::Ok);
    EXPECT_EQ(volume_test::writeVersion(*vol, {"A.TXT"}, "alpha, again"), volume::Code::Ok);
    EXPECT_EQ(volume_test::writeVersion(*vol, {"D", "B.TXT"}, "bravo"), volume::Code::Ok);
    EXPECT_EQ(volume_test::writeVersion(*vol, {"C.TXT"}, "cut", 1 << 20, false), volume::Code::Ok);
    return disk->bytes;
}

struct Record {
    size_t offset, end;
    volume::RecordType type;
};

std::vector<Record> recordsOf(const Bytes& image) {
    std::vector<Record> out;
    for (size_t at = 0; at + volume::kHeaderSize <= image.size();) {
        size_t end = at + volume::kHeaderSize + common::loadU32(&image[at + volume::kLengthAt]);
        out.push_back(
            {at, end,
             static_cast<volume::RecordType>(common::loadU16(&image[at + volume::kTypeAt]))});
        at = end;
    }
    return out;
}

std::vector<Record> ofType(const Bytes& image, volume::RecordType type) {
    std::vector<Record> out;
    for (const Record& r : recordsOf(image))
        if (r.type == type) out.push_back(r);
    return out;
}

void zeroPayload(Bytes& image, const Record& r) {
    std::fill(image.begin() + static_cast<ptrdiff_t>(r.offset + volume::kHeaderSize),
              image.begin() + static_cast<ptrdiff_t>(r.end), 0);
}

// The image's seal, as voltool seal makes it of an intact image.
Seal sealOf(const Bytes& image) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    volume_test::FaultStorage storage(disk);
    voltool::ChainDigest digest;
    EXPECT_TRUE(voltool::digestChain(storage, image.size(), digest).ok());
    return {digest.records, image.size(), digest.sha256};
}

SealVerdict verdictOf(const Bytes& image, const Seal& seal, voltool::SealPasses& passes) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    volume_test::FaultStorage storage(disk);
    return voltool::verifySeal(storage, seal, passes);
}

SealVerdict verdictOf(const Bytes& image, const Seal& seal) {
    voltool::SealPasses passes;
    return verdictOf(image, seal, passes);
}

class SealVerification : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!voltool::Sha256::available()) GTEST_SKIP() << "built without libcrypto";
        image = sampleImage();
        seal = sealOf(image);
        records = recordsOf(image);
        data = ofType(image, volume::RecordType::Data);
        ASSERT_EQ(data.size(), 4u);
        ASSERT_EQ(records.back().type, volume::RecordType::Data);
    }
    size_t sequenceOf(const Record& r) const {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].offset == r.offset) return i;
        return SIZE_MAX;
    }

    Bytes image;
    Seal seal;
    std::vector<Record> records, data;
};

// Of several records that differ the first is named, however the walk meets them: data
// it checks after the walk, a header it breaks at, and the last sealed record whose
// count the seal gets wrong.
TEST_F(SealVerification, TheFirstRecordThatDiffersIsNamed) {
    struct Case {
        const char* what;
        std::vector<size_t> flipped;  // offsets
        uint64_t records;             // of the seal
        size_t named;                 // the record's offset
        const char* why;
    } cases[] = {
        {"two data records",
         {data[1].end - 1, data[2].end - 1},
         seal.records,
         data[1].offset,
         "data payload checksum mismatch (data of \\A.TXT[2])"},
        {"data, then a header",
         {data[0].end - 1, data[2].offset + 8},
         seal.records,
         data[0].offset,
         "data payload checksum mismatch (data of \\A.TXT[1])"},
        {"the last record, counted wrong",
         {data[3].end - 1},
         seal.records + 1,
         data[3].offset,
         "the seal ends after it, but the seal counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes changed = image;
        for (size_t at : c.flipped) changed[at] ^= 0x20;
        SealVerdict v = verdictOf(changed, {c.records, seal.bytes, seal.sha256});
        ASSERT_EQ(v.result, Result::Differs);
        EXPECT_EQ(v.differencePlace.offset, c.named);
        EXPECT_NE(v.difference->find(c.why), std::string::npos) << *v.difference;
    }
}

// A record of no version is named with none; an image as long as the seal is not called
// shorter.
TEST_F(SealVerification, PlaceOfAHeaderWithoutAVersion) {
    const Record init = ofType(image, volume::RecordType::Init).front();
    Bytes changed = image;
    changed[init.offset + 8] ^= 1;
    SealVerdict v = verdictOf(changed, seal);
    ASSERT_EQ(v.result, Result::Differs);
    EXPECT_EQ(v.differencePlace.offset, init.offset);
    EXPECT_EQ(v.differencePlace.version, 0);
    EXPECT_EQ(v.differencePlace.path, "");
    EXPECT_EQ(v.difference->find("shorter"), std::string::npos) << *v.difference;
}

// A seal whose bytes end inside a record names that record and looks no further: sealed
// data an erasure after it zero-filled is left alone, since the walk never reaches the
// erase record that would tell.
TEST_F(SealVerification, ASealEndingInsideARecordStopsThere) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = image;
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e);
    ASSERT_EQ(vol->eradicate({"A.TXT"}, false), volume::Code::Ok);  // zero-fills data[1]
    vol.reset();
    ASSERT_NE(Bytes(disk->bytes.begin(), disk->bytes.begin() + seal.bytes), image);
    SealVerdict v = verdictOf(disk->bytes, {seal.records, seal.bytes - 10, seal.sha256});
    ASSERT_EQ(v.result, Result::Differs);
    EXPECT_EQ(v.differencePlace.offset, records.back().offset);
    EXPECT_NE(v.difference->find("runs past the seal's end"), std::string::npos);
    EXPECT_EQ(v.erasedRecords, 0u);
}

// A record rewritten with its checksums made to match, that names what does not exist:
// inside the seal it is the difference (and zeros before it are left to it, as zeros an
// erasure past it may have made); just past the seal's end it only ends the walk.
TEST_F(SealVerification, ARecordTheHistoryRefuses) {
    const Record b = ofType(image, volume::RecordType::File)[1];  // \D\B.TXT
    // Its record numbered `sequence`, in a directory that does not exist.
    auto forged = [&](uint64_t sequence) {
        volume::RecordHeader h;
        EXPECT_EQ(volume::decodeHeader(&image[b.offset], std::nullopt, h),
                  volume::HeaderFault::None);
        volume::FileRecord file;
        EXPECT_TRUE(
            volume::decode({&image[b.offset + volume::kHeaderSize], h.payloadLength}, file));
        file.parent = 99;
        h.sequence = sequence;
        return volume::frameRecord(h, volume::encode(file));
    };
    Bytes inside = image;
    const Bytes record = forged(sequenceOf(b));
    std::copy(record.begin(), record.end(), inside.begin() + static_cast<ptrdiff_t>(b.offset));
    zeroPayload(inside, data[0]);
    SealVerdict v = verdictOf(inside, seal);
    ASSERT_EQ(v.result, Result::Differs);
    EXPECT_EQ(v.differencePlace.offset, b.offset);
    EXPECT_EQ(v.differencePlace.sequence, sequenceOf(b));

    // The same record again just past the seal's end, under a seal of another digest.
    Bytes past = image;
    const Bytes next = forged(records.size());
    past.insert(past.end(), next.begin(), next.end());
    SealVerdict after = verdictOf(past, {seal.records, seal.bytes, std::string(64, '0')});
    EXPECT_EQ(after.result, Result::Unplaced) << after.difference.value_or("");
}

// The digest pass reads the sealed bytes; the walk, when the digest differs or the
// image is shorter than the seal, reads the whole image.
TEST_F(SealVerification, EachPassIsBegunAndEnded) {
    class Passes : public voltool::SealPasses {
      public:
        volume::Storage& begin(volume::Storage& image, const char* what, uint64_t bytes) override {
            said.push_back(std::string(what) + " " + std::to_string(bytes));
            return image;
        }
        void end() override { said.push_back("end"); }
        std::vector<std::string> said;
    };
    Bytes flipped = image, longer = image;
    flipped[data[0].end - 1] ^= 1;
    longer.push_back(0);
    const std::string sealed = std::to_string(seal.bytes);
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> said;
    } cases[] = {
        {"intact", longer, {"verifying " + sealed, "end"}},
        {"changed",
         flipped,
         {"verifying " + sealed, "end", "placing the difference " + sealed, "end"}},
        {"shorter",
         Bytes(image.begin(), image.end() - 1),
         {"placing the difference " + std::to_string(seal.bytes - 1), "end"}},
    };
    for (const Case& c : cases) {
        Passes passes;
        verdictOf(c.bytes, seal, passes);
        EXPECT_EQ(passes.said, c.said) << c.what;
    }
}

// Storage whose reads fail from an offset on, with the system's words.
class FailingReads : public volume::Storage {
  public:
    FailingReads(Bytes bytes, uint64_t from) : bytes_(std::move(bytes)), from_(from) {}
    volume::Status read(uint64_t offset, std::span<uint8_t> into) override {
        if (offset + into.size() > from_) return volume::Status::system(EIO);
        std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), into.size(), into.begin());
        return {};
    }
    volume::Status append(std::span<const uint8_t>) override { return failed(); }
    volume::Status overwrite(uint64_t, std::span<const uint8_t>) override { return failed(); }
    volume::Status truncate(uint64_t) override { return failed(); }
    volume::Status sync() override { return failed(); }
    uint64_t size() override { return bytes_.size(); }
    bool writable() const override { return false; }

  private:
    static volume::Status failed() { return volume::Status(volume::Code::AccessDenied); }
    Bytes bytes_;
    uint64_t from_;
};

TEST_F(SealVerification, AReadErrorInEitherPassIsTheVerdict) {
    const std::string words = volume::Status::system(EIO).message();
    ASSERT_FALSE(words.empty());
    for (const Bytes& bytes : {image, Bytes(image.begin(), image.end() - 1)}) {
        FailingReads storage(bytes, data[0].offset);
        voltool::SealPasses passes;
        SealVerdict v = voltool::verifySeal(storage, seal, passes);
        EXPECT_EQ(v.result, Result::ReadError) << bytes.size();
        EXPECT_NE(v.readFailure.find(words), std::string::npos) << v.readFailure;
    }
}

}  // namespace
