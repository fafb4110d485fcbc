// The resident driver's core on the host, held against the native store: the format's
// constants and checksum, the replay of the same image bytes, and the records its
// answers to DOS calls and device-control packets append, which the native store reads
// and checks. The dosbox tests (tests/dos) run the same core as ORV7D40.COM.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/crc32c.h"
#include "dos_driver/host_driver_io.h"
#include "dos_driver/resident_replay.h"
#include "pc/drive.h"
#include "platform/dos_driver/dos_names.h"
#include "platform/dos_driver/dos_service.h"
#include "platform/dos_driver/image_append.h"
#include "platform/dos_driver/resident_index.h"
#include "platform/dos_driver/volume_format.h"
#include "support/host_files.h"
#include "volume/check.h"
#include "volume/dos_stamp.h"
#include "volume/fault_storage.h"
#include "volume/record.h"

namespace {

namespace fs = std::filesystem;
using host_driver::machine;
using resident::Frame;

// The driver's format constants are the store's.
static_assert(resident::kRecordMagic == volume::kRecordMagic);
static_assert(resident::kHeaderSize == volume::kHeaderSize);
static_assert(resident::kMaxPayload == volume::kMaxPayload);
static_assert(resident::kFormatVersion == volume::kFormatVersion);
static_assert(resident::kCrcMaskDelta == common::kCrcMaskDelta);
static_assert(resident::kTearUnit == volume::kTearUnit);
static_assert(resident::kLastRecordType == volume::kLastRecordType);
static_assert(resident::kDataRecord == static_cast<uint16_t>(volume::RecordType::Data));
static_assert(resident::kWipedRecord == static_cast<uint16_t>(volume::RecordType::Wiped));
static_assert(resident::maskCrc(0x12345678u) == common::maskCrc(0x12345678u));

TEST(ResidentFormat, ChecksumAndClockWordsAreTheStores) {
    const char* check = "123456789";
    EXPECT_EQ(resident::crc32c(0, reinterpret_cast<const uint8_t*>(check), 9), 0xE3069283u);
    std::vector<uint8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 7);
    for (size_t n : {0u, 1u, 7u, 512u, 3000u}) {
        // In two pieces, as the driver checksums a payload it reads in chunks.
        uint32_t crc = resident::crc32c(0, bytes.data(), static_cast<uint16_t>(n / 3));
        crc = resident::crc32c(crc, bytes.data() + n / 3, static_cast<uint16_t>(n - n / 3));
        EXPECT_EQ(crc, common::crc32c(0, {bytes.data(), n})) << n;
    }
    const volume::DosStamp stamp = volume::packDosStamp({1987, 3, 5, 14, 30, 11});
    EXPECT_EQ(resident::packDate(1987, 3, 5), stamp.date);
    EXPECT_EQ(resident::packTime(14, 30, 11), stamp.time);
}

// ---- images made by the native tool ----

class ResidentCore : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("util7d40-resident-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int voltool(std::vector<std::string> words) {
        words.insert(words.begin(), testing_support::kBuiltVoltool);
        return testing_support::runCommandIn(dir_, words).code;
    }
    void put(const std::string& bytes, const std::string& path) {
        testing_support::writeHostFile(dir_ / "put.tmp", bytes);
        ASSERT_EQ(voltool({"put", "v.img", "put.tmp", path}), 0);
    }
    std::vector<uint8_t> image() {
        std::string s = testing_support::readHostFile(dir_ / "v.img");
        return {s.begin(), s.end()};
    }
    // \A.TXT with three versions, \SUB\B.TXT, \BIG.BIN in two data records.
    std::vector<uint8_t> sampleVolume() {
        EXPECT_EQ(voltool({"create", "v.img", "--capacity", "8M", "--label", "SAMPLELABEL"}), 0);
        put("one", "\\A.TXT");
        put("two two", "\\A.TXT");
        put("three", "\\A.TXT");
        EXPECT_EQ(voltool({"mkdir", "v.img", "\\SUB"}), 0);
        put("bee", "\\SUB\\B.TXT");
        put(std::string((1u << 20) + 300, 'x'), "\\BIG.BIN");
        return image();
    }

    fs::path dir_;
};

// What the resident index holds, as the native listing tells it: each file's versions
// (number, size, status, time, date), newest first, by path.
using Listing = std::map<std::string, std::vector<std::vector<uint32_t>>>;

Listing residentListing() {
    Listing out;
    const resident::IndexState& state = resident::indexState();
    for (uint16_t i = 0; i < state.entries; ++i) {
        resident::Entry e = resident::loadEntry(i);
        if (e.directory) continue;
        std::string path = std::string("\\") + std::string(e.name, strnlen(e.name, 12));
        for (uint16_t d = e.parent; d != 0;) {
            resident::Entry dir = resident::loadEntry(resident::entryOfDirectory(d));
            path = "\\" + std::string(dir.name, strnlen(dir.name, 12)) + path;
            d = dir.parent;
        }
        for (uint16_t id = e.newest; id != 0;) {
            resident::Version v = resident::loadVersion(id);
            if (v.flags & resident::kLive)
                out[path].push_back(
                    {v.number, v.size, (v.flags & resident::kCommitted) ? 0u : 1u, v.time, v.date});
            id = v.previous;
        }
    }
    return out;
}

Listing nativeListing(const volume::Replay& replay) {
    Listing out;
    const volume::VolumeIndex& index = replay.index;
    for (size_t f = 0; f < index.files.size(); ++f) {
        const volume::FileNode& file = index.files[f];
        std::string path = "\\" + file.name;
        for (uint32_t d = file.parent; d != 0; d = index.dirs[d].parent)
            path = "\\" + index.dirs[d].name + path;
        for (uint32_t id = file.newest; id != 0; id = index.versions[id].previous) {
            const volume::VersionNode& v = index.versions[id];
            if (v.live)
                out[path].push_back({v.number, v.size, v.committed ? 0u : 1u, v.time, v.date});
        }
    }
    return out;
}

std::vector<uint8_t> withTail(std::vector<uint8_t> bytes, const std::string& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// The image with one more record of `type`, framed as the store frames its next one.
std::vector<uint8_t> withRecord(std::vector<uint8_t> bytes, volume::RecordType type,
                                const std::vector<uint8_t>& payload) {
    const volume::Replay native = host_driver::nativeReplay(bytes);
    volume::RecordHeader h;
    h.sequence = native.nextSequence;
    h.volumeTag = native.tag;
    h.type = static_cast<uint16_t>(type);
    const std::vector<uint8_t> record = volume::frameRecord(h, payload);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// The headers of the records from `from` on rewritten: another tag or another type.
std::vector<uint8_t> reframed(std::vector<uint8_t> bytes, size_t from, size_t count,
                              void (*change)(volume::RecordHeader&)) {
    for (size_t at = from; count > 0 && at + volume::kHeaderSize <= bytes.size(); --count) {
        volume::RecordHeader h;
        EXPECT_EQ(volume::decodeHeader(bytes.data() + at, std::nullopt, h),
                  volume::HeaderFault::None);
        const std::span<const uint8_t> payload(bytes.data() + at + volume::kHeaderSize,
                                               h.payloadLength);
        change(h);
        volume::encodeHeader(h, payload, bytes.data() + at);
        at += volume::kHeaderSize + h.payloadLength;
    }
    return bytes;
}

TEST_F(ResidentCore, ReplayAgreesWithTheNativeStore) {
    const std::vector<uint8_t> good = sampleVolume();
    // The last record of the sample is a commit of 12 payload bytes.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        resident::ImageState resident;
        volume::ImageState native;
    };
    std::vector<uint8_t> cutCommit(good.begin(), good.end() - 5);
    std::vector<uint8_t> flippedCommit = good;
    flippedCommit[good.size() - 3] ^= 0x10;
    std::vector<uint8_t> flippedFile = good;
    flippedFile[130] ^= 0x01;  // in the first file record
    std::vector<uint8_t> staleTail =
        withTail(good, std::string(good.begin() + 56, good.begin() + 56 + 60));
    // The next records as another volume would hold them: whole, in sequence, its tag.
    put("more", "\\MORE.TXT");
    const std::vector<uint8_t> more = image();
    std::vector<uint8_t> foreignTail = reframed(
        more, good.size(), SIZE_MAX, [](volume::RecordHeader& h) { h.volumeTag ^= 0x5A5A; });
    const std::vector<uint8_t> firstRetyped = reframed(good, 0, 1, [](volume::RecordHeader& h) {
        h.type = static_cast<uint16_t>(volume::RecordType::Init);
    });
    const std::vector<uint8_t> secondInit = withRecord(
        good, volume::RecordType::Init, volume::encode(volume::InitRecord{1, 2, "OTHER"}));
    const std::vector<uint8_t> directoryOverName =
        withRecord(good, volume::RecordType::Directory,
                   volume::encode(volume::DirectoryRecord{2, 0, 1, 2, "SUB"}));
    using R = resident::ImageState;
    using N = volume::ImageState;
    const std::vector<Case> cases = {
        {"clean", good, R::Clean, N::Clean},
        {"short header", withTail(good, std::string("OVOL\x01\x02\x03", 7)), R::TornTail,
         N::TornTail},
        {"zeros", withTail(good, std::string(700, '\0')), R::TornTail, N::TornTail},
        {"payload cut", cutCommit, R::TornTail, N::TornTail},
        {"whole commit damaged", flippedCommit, R::Damaged, N::Corrupt},
        {"file record damaged", flippedFile, R::Damaged, N::Corrupt},
        {"a stale record after the end", staleTail, R::Damaged, N::Corrupt},
        {"another volume's records after the end", foreignTail, R::Damaged, N::Corrupt},
        {"a first record of another type", firstRetyped, R::NotVolume, N::NotImage},
        {"a second initialisation", secondInit, R::Damaged, N::Corrupt},
        {"a directory over a name in use", directoryOverName, R::Damaged, N::Corrupt},
        {"no volume", std::vector<uint8_t>(300, 'x'), R::NotVolume, N::NotImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const volume::Replay native = host_driver::nativeReplay(c.bytes);
        EXPECT_EQ(native.state, c.native);
        const resident::ImageFacts facts = host_driver::residentReplay(c.bytes);
        EXPECT_EQ(facts.state, c.resident);
        if (c.resident != R::Clean && c.resident != R::TornTail) continue;
        EXPECT_EQ(facts.validEnd, native.validEnd);
        EXPECT_EQ(facts.nextSequence, native.nextSequence);
        EXPECT_EQ(facts.tag, native.tag);
        EXPECT_EQ(resident::indexState().label, native.index.label);
        EXPECT_EQ(residentListing(), nativeListing(native));
    }
}

// The unfinished tail's data is verified: its last data record failing is a torn append,
// cut, and the version keeps the bytes before it.
TEST_F(ResidentCore, AnUnfinishedVersionsDamagedLastDataIsCutLikeTheNative) {
    sampleVolume();
    testing_support::writeHostFile(dir_ / "part.tmp", std::string(5000, 'p'));
    ASSERT_EQ(voltool({"incomplete", "v.img", "part.tmp", "\\PART.TXT"}), 0);
    std::vector<uint8_t> bytes = image();
    bytes[bytes.size() - 10] ^= 0x20;
    const volume::Replay native = host_driver::nativeReplay(bytes);
    const resident::ImageFacts facts = host_driver::residentReplay(bytes);
    ASSERT_EQ(native.state, volume::ImageState::TornTail);
    EXPECT_EQ(facts.state, resident::ImageState::TornTail);
    EXPECT_EQ(facts.validEnd, native.validEnd);
    EXPECT_EQ(facts.nextSequence, native.nextSequence);
    EXPECT_EQ(residentListing(), nativeListing(native));
}

// ---- calls on the drive ----

// A program's calls: texts and buffers in its memory, registers in a frame.
class Program {
  public:
    uint16_t text(const std::string& s) {
        uint16_t at = next_;
        std::memcpy(&machine().memory[(kSegment << 4) + at], s.c_str(), s.size() + 1);
        next_ = static_cast<uint16_t>(next_ + s.size() + 1);
        return at;
    }
    uint16_t bytes(const std::string& s) {
        uint16_t at = next_;
        std::memcpy(&machine().memory[(kSegment << 4) + at], s.data(), s.size());
        next_ = static_cast<uint16_t>(next_ + s.size());
        return at;
    }
    std::string read(uint16_t at, size_t n) {
        return std::string(reinterpret_cast<const char*>(&machine().memory[(kSegment << 4) + at]),
                           n);
    }
    Frame call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Frame f;
        f.ax = ax, f.bx = bx, f.cx = cx, f.dx = dx, f.ds = kSegment, f.es = kSegment;
        served = resident::serveDos(f);
        return f;
    }
    // Opens (3Dh) or creates (3Ch) the file; its handle, or the DOS error negated.
    int open(const std::string& path, uint16_t ax) {
        Frame f = call(ax, 0, 0x20, text(path));
        return f.carry ? -f.ax : f.ax;
    }
    uint16_t write(int handle, const std::string& data) {
        Frame f = call(0x4000, static_cast<uint16_t>(handle), static_cast<uint16_t>(data.size()),
                       bytes(data));
        return f.carry ? 0 : f.ax;
    }
    std::string readAll(int handle) {
        std::string out;
        for (;;) {
            uint16_t buffer = next_;
            Frame f = call(0x3F00, static_cast<uint16_t>(handle), 700, buffer);
            if (f.carry || f.ax == 0) return out;
            out += read(buffer, f.ax);
        }
    }
    uint16_t close(int handle) {
        Frame f = call(0x3E00, static_cast<uint16_t>(handle));
        return f.carry ? f.ax : 0;
    }
    // A device-control request with `packet`; its DOS error (0 done).
    uint16_t control(uint16_t ax, std::string& packet) {
        uint16_t at = bytes(packet);
        Frame f = call(ax, 5, static_cast<uint16_t>(packet.size()), at);
        packet = read(at, packet.size());
        return f.carry ? f.ax : 0;
    }
    std::string farPointer(uint16_t offset) {
        return std::string{static_cast<char>(offset & 0xFF), static_cast<char>(offset >> 8),
                           static_cast<char>(kSegment & 0xFF), static_cast<char>(kSegment >> 8)};
    }

    static constexpr uint32_t kSegment = 0x2000;
    bool served = false;

  private:
    uint16_t next_ = 0x100;
};

volume::CheckReport checkBytes(const std::vector<uint8_t>& bytes) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes = bytes;
    volume_test::FaultStorage storage(disk);
    return volume::checkImage(storage);
}

TEST_F(ResidentCore, WrittenVersionsSharesAndErasuresAreWhatTheNativeStoreReads) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    const int h = p.open("E:\\SUB\\NEW.TXT", 0x3C00);
    ASSERT_GE(h, 0);
    EXPECT_EQ(p.write(h, "written "), 8);
    EXPECT_EQ(p.write(h, "by the driver"), 13);
    // Closed, the version is complete and opens by its number.
    EXPECT_EQ(p.close(h), 0);
    const int r = p.open("e:/sub/new.txt[1]", 0x3D00);
    ASSERT_GE(r, 0);
    EXPECT_EQ(p.readAll(r), "written by the driver");
    EXPECT_EQ(p.close(r), 0);
    EXPECT_EQ(p.open("E:\\SUB\\NEW.TXT[.]", 0x3D02), -5);  // never written again
    EXPECT_EQ(p.open("E:\\SUB\\NEW.TXT[2]", 0x3D00), -2);
    EXPECT_EQ(p.open("E:\\NONE\\NEW.TXT", 0x3D00), -3);

    // ShareCopyRequest of A.TXT[2] onto \SUB\A2.TXT, keeping its date.
    std::string share = std::string{3, 1} + p.farPointer(p.text("E:\\A.TXT[2]")) +
                        p.farPointer(p.text("E:\\SUB\\A2.TXT"));
    EXPECT_EQ(p.control(0x4405, share), 0);
    // EradicateRequest of all of \A.TXT: A2.TXT still shares version 2's bytes.
    const std::string path = "\\A.TXT";
    uint16_t at = p.text(path);
    std::string erase =
        std::string{1, 3, 0, 0} + p.farPointer(at) + std::string{static_cast<char>(path.size()), 0};
    EXPECT_EQ(p.control(0x4405, erase), 0);
    // InitRequest on a volume with data: refused.
    std::string init(46, '\0');
    init[0] = 2;
    EXPECT_EQ(p.control(0x4405, init), 5);

    const std::vector<uint8_t>& bytes = machine().image;
    const volume::CheckReport report = checkBytes(bytes);
    EXPECT_EQ(report.state, volume::ImageState::Clean) << report.faultReason;
    EXPECT_FALSE(report.erasureUnfinished);
    const volume::Replay native = host_driver::nativeReplay(bytes);
    Listing listing = nativeListing(native);
    ASSERT_EQ(listing["\\SUB\\NEW.TXT"].size(), 1u);
    EXPECT_EQ(listing["\\SUB\\NEW.TXT"][0][1], 21u);
    EXPECT_EQ(listing["\\SUB\\NEW.TXT"][0][2], 0u);  // complete
    EXPECT_EQ(listing["\\SUB\\NEW.TXT"][0][3], machine().time);
    ASSERT_EQ(listing["\\SUB\\A2.TXT"].size(), 1u);
    EXPECT_EQ(listing["\\SUB\\A2.TXT"][0][1], 7u);
    EXPECT_EQ(listing.count("\\A.TXT"), 0u);
    // The erased versions' bytes are zeros, the shared ones stay.
    const std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("three"), std::string::npos);
    EXPECT_NE(all.find("two two"), std::string::npos);
    // And the driver's own index agrees with the native replay of what it wrote.
    EXPECT_EQ(residentListing(), listing);
}

// A version being written is read as far as it is written: the bytes given so far are
// in the image when it is opened, and its end is no end (incomplete).
TEST_F(ResidentCore, AVersionBeingWrittenReadsAsFarAsItIsWritten) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    const int w = p.open("E:\\NEW.TXT", 0x3C00);
    ASSERT_GE(w, 0);
    ASSERT_EQ(p.write(w, "so far"), 6);
    const int r = p.open("E:\\NEW.TXT", 0x3D00);
    ASSERT_GE(r, 0);
    EXPECT_EQ(p.readAll(r), "so far");
    EXPECT_EQ(p.call(0x3F00, static_cast<uint16_t>(r), 10, 0x8000).ax, 30);  // read fault
    EXPECT_EQ(p.close(r), 0);
    ASSERT_EQ(p.write(w, " and on"), 7);
    EXPECT_EQ(p.close(w), 0);
    const int whole = p.open("E:\\NEW.TXT", 0x3D00);
    ASSERT_GE(whole, 0);
    EXPECT_EQ(p.readAll(whole), "so far and on");
    EXPECT_EQ(p.close(whole), 0);
    EXPECT_EQ(checkBytes(machine().image).state, volume::ImageState::Clean);
}

// A program cut off while it writes (no close) leaves a tail both replays take for an
// unfinished append: the provisional header claims more than the image holds.
TEST_F(ResidentCore, AWriteCutOffLeavesATornTailNotDamage) {
    const std::vector<uint8_t> start = sampleVolume();
    host_driver::residentReplay(start);
    Program p;
    const int h = p.open("E:\\CUT.TXT", 0x3C00);
    ASSERT_GE(h, 0);
    ASSERT_EQ(p.write(h, std::string(3000, 'c')), 3000);
    const std::vector<uint8_t> crashed = machine().image;  // the machine stops here
    const volume::Replay native = host_driver::nativeReplay(crashed);
    EXPECT_EQ(native.state, volume::ImageState::TornTail) << native.faultReason;
    const resident::ImageFacts facts = host_driver::residentReplay(crashed);
    EXPECT_EQ(facts.state, resident::ImageState::TornTail);
    EXPECT_EQ(facts.validEnd, native.validEnd);
    // The version was recorded, incomplete, with none of the bytes: they were never
    // promised.
    Listing listing = nativeListing(native);
    ASSERT_EQ(listing["\\CUT.TXT"].size(), 1u);
    EXPECT_EQ(listing["\\CUT.TXT"][0][1], 0u);
    EXPECT_EQ(listing["\\CUT.TXT"][0][2], 1u);
    // The next write cuts the tail; the image checks clean.
    Program q;
    const int again = q.open("E:\\CUT.TXT", 0x3C00);
    ASSERT_GE(again, 0);
    EXPECT_EQ(q.write(again, "whole"), 5);
    EXPECT_EQ(q.close(again), 0);
    EXPECT_EQ(checkBytes(machine().image).state, volume::ImageState::Clean);
}

TEST_F(ResidentCore, AFullVolumeTakesWhatFitsAndNeverCompletesIt) {
    ASSERT_EQ(voltool({"create", "v.img", "--capacity", "2000", "--init"}), 0);
    host_driver::residentReplay(image());
    Program p;
    const int h = p.open("E:\\FULL.TXT", 0x3C00);
    ASSERT_GE(h, 0);
    const uint16_t written = p.write(h, std::string(4000, 'f'));
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 4000);
    EXPECT_EQ(p.close(h), 0);
    const volume::Replay native = host_driver::nativeReplay(machine().image);
    ASSERT_EQ(native.state, volume::ImageState::Clean);
    Listing listing = nativeListing(native);
    ASSERT_EQ(listing["\\FULL.TXT"].size(), 1u);
    EXPECT_EQ(listing["\\FULL.TXT"][0][1], written);
    EXPECT_EQ(listing["\\FULL.TXT"][0][2], 1u);  // incomplete: it never passes for whole
    Frame space = p.call(0x3600, 0, 0, 5);
    EXPECT_EQ(space.bx, 0);  // no cluster left
}

TEST_F(ResidentCore, TheVersionSearchGoesNewestFirstAndEndsAfterAnIndexedQuery) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    const std::string search = "E:\\*.*";
    const uint16_t text = p.text(search);
    const uint16_t entry = p.bytes(std::string(36, '\0'));
    std::string q(30, '\0');
    q[0] = 1, q[2] = 3, q[3] = 0x17;
    q.replace(12, 4, p.farPointer(text));
    q[16] = static_cast<char>(search.size());
    q.replace(18, 4, p.farPointer(entry));
    auto word = [&q](int at) { return uint16_t(uint8_t(q[at]) | uint8_t(q[at + 1]) << 8); };
    ASSERT_EQ(p.control(0x4404, q), 0);
    EXPECT_EQ(p.read(entry + 16, 6), std::string("A.TXT\0", 6));
    EXPECT_EQ(word(6), 3);  // three versions
    std::vector<uint16_t> versions;
    while (p.control(0x4404, q) == 0) versions.push_back(word(8));
    EXPECT_EQ(versions, (std::vector<uint16_t>{3, 2, 1}));
    // Indexed: the second newest, then the next query after an indexed one fails.
    q[10] = 2;
    ASSERT_EQ(p.control(0x4404, q), 0);
    EXPECT_EQ(word(8), 2);
    q[10] = 0;
    EXPECT_EQ(p.control(0x4404, q), 18);
    // Next files: the directory, then BIG.BIN, then the end.
    q[2] = 2;
    ASSERT_EQ(p.control(0x4404, q), 0);
    EXPECT_EQ(p.read(entry + 16, 4), std::string("SUB\0", 4));
    EXPECT_EQ(uint8_t(q[3]), 0x10);
    ASSERT_EQ(p.control(0x4404, q), 0);
    EXPECT_EQ(p.read(entry + 16, 8), std::string("BIG.BIN\0", 8));
    EXPECT_EQ(p.control(0x4404, q), 18);
    // A search names what it looks for: its first answer is the first name that matches.
    struct Named {
        std::string search, first;
        uint16_t error;
    };
    for (const Named& n : std::vector<Named>{{"E:\\B*.*", "BIG.BIN", 0},
                                             {"E:\\SUB\\B.TXT", "B.TXT", 0},
                                             {"\\A.T?T", "A.TXT", 0},
                                             {"E:\\C*.*", "", 2}}) {
        std::string fresh(30, '\0');
        fresh[0] = 1, fresh[2] = 3;
        fresh.replace(12, 4, p.farPointer(p.text(n.search)));
        fresh[16] = static_cast<char>(n.search.size());
        fresh.replace(18, 4, p.farPointer(entry));
        ASSERT_EQ(p.control(0x4404, fresh), n.error) << n.search;
        if (n.error == 0) {
            EXPECT_EQ(p.read(entry + 16, n.first.size() + 1), n.first + '\0');
        }
    }
    // Calls of other drives are not the driver's.
    p.call(0x3D00, 0, 0, p.text("C:\\A.TXT"));
    EXPECT_FALSE(p.served);
}

// An erasure whose zero fill never happened (its program was stopped after the erase
// record) is finished before anything else, as a writable native mount finishes it.
TEST_F(ResidentCore, AnInterruptedErasureIsFinished) {
    sampleVolume();
    ASSERT_EQ(voltool({"erase", "v.img", "\\SUB\\B.TXT"}), 0);
    std::vector<uint8_t> bytes = image();
    // Finished, its wiped record after it: replayed as the store replays it.
    ASSERT_EQ(host_driver::residentReplay(bytes).state, resident::ImageState::Clean);
    EXPECT_EQ(residentListing(), nativeListing(host_driver::nativeReplay(bytes)));
    EXPECT_EQ(resident::indexState().pendingCount, 0);
    bytes.resize(bytes.size() - 48);  // the wiped record
    ASSERT_EQ(checkBytes(bytes).erasureUnfinished, true);
    host_driver::residentReplay(bytes);
    ASSERT_EQ(resident::indexState().pendingCount, 1);
    EXPECT_EQ(resident::finishPendingErasures(), resident::kNoError);
    const volume::CheckReport report = checkBytes(machine().image);
    EXPECT_EQ(report.state, volume::ImageState::Clean) << report.faultReason;
    EXPECT_FALSE(report.erasureUnfinished);
}

TEST_F(ResidentCore, OlderVersionsOpenByTheirSuffix) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    for (auto [path, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"E:\\A.TXT[2]", "two two"}, {"E:\\A.TXT[1]", "one"}, {"E:\\A.TXT", "three"}}) {
        const int h = p.open(path, 0x3D00);
        ASSERT_GE(h, 0) << path;
        EXPECT_EQ(p.readAll(h), bytes) << path;
        EXPECT_EQ(p.close(h), 0);
    }
    EXPECT_EQ(p.open("E:\\A.TXT[0]", 0x3D00), -2);
    EXPECT_EQ(p.open("E:\\A.TXT[4]", 0x3D00), -2);
}

// A seek (AH=42h) moves where the next read starts; a writer's only up to what it wrote.
TEST_F(ResidentCore, SeeksMoveWhereTheNextReadStarts) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    auto seek = [&p](int handle, uint8_t whence, int32_t offset) {
        const auto bits = static_cast<uint32_t>(offset);
        Frame f = p.call(static_cast<uint16_t>(0x4200 | whence), static_cast<uint16_t>(handle),
                         static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits));
        return f.carry ? -int64_t{f.ax} : int64_t{uint32_t{f.dx} << 16 | f.ax};
    };
    auto read = [&p](int handle, uint16_t n) {
        const uint16_t buffer = p.bytes(std::string(n, '?'));
        Frame f = p.call(0x3F00, static_cast<uint16_t>(handle), n, buffer);
        return f.carry ? std::string("error") : p.read(buffer, f.ax);
    };
    const int h = p.open("E:\\A.TXT", 0x3D00);  // "three"
    ASSERT_GE(h, 0);
    struct Step {
        uint8_t whence;
        int32_t offset;
        int64_t position;  // or the DOS error negated
        std::string then;  // the next three bytes read
    };
    const std::vector<Step> steps = {
        {0, 1, 1, "hre"},    {1, 1, 3, "ee"},   {1, -2, 0, "thr"},
        {2, -4, 1, "hre"},   {2, 3, 8, ""},     {0, -1, -25, "ree"},  // refused: the place stays
        {1, -3, -25, "ree"}, {3, 0, -1, "ree"},
    };
    ASSERT_EQ(seek(h, 0, 2), 2);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.whence) + " " + std::to_string(s.offset));
        EXPECT_EQ(seek(h, s.whence, s.offset), s.position);
        EXPECT_EQ(read(h, 3), s.then);
        ASSERT_EQ(seek(h, 0, 2), 2);
    }
    EXPECT_EQ(p.close(h), 0);
    const int w = p.open("E:\\W.TXT", 0x3C00);
    ASSERT_GE(w, 0);
    EXPECT_EQ(p.write(w, "abc"), 3);
    EXPECT_EQ(seek(w, 0, 4), -5);  // past what was written
    EXPECT_EQ(seek(w, 0, 1), 1);
    EXPECT_EQ(p.write(w, "x"), 0);  // bytes once written stay
    EXPECT_EQ(seek(w, 2, 0), 3);
    EXPECT_EQ(p.write(w, "d"), 1);
    EXPECT_EQ(p.close(w), 0);
}

// Find first and next (AH=4Eh, 4Fh) in the caller's DTA: the dots below the root, the
// entries in the order made, the label with attribute 08h alone.
TEST_F(ResidentCore, FindFirstAndNextListWhatDosWouldList) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    // Each name found with the attribute byte DOS programs read beside it.
    using Found = std::vector<std::pair<std::string, int>>;
    auto names = [&p](const std::string& pattern, uint16_t attributes) {
        Found found;
        const uint32_t dta = (uint32_t{machine().dtaSegment} << 4) + machine().dtaOffset;
        Frame f = p.call(0x4E00, 0, attributes, p.text(pattern));
        while (!f.carry) {
            found.emplace_back(reinterpret_cast<const char*>(&machine().memory[dta + 30]),
                               machine().memory[dta + 21]);
            f = p.call(0x4F00);
        }
        EXPECT_EQ(f.ax, 18);
        return found;
    };
    EXPECT_EQ(names("E:\\*.*", 0x10), (Found{{"A.TXT", 0x20}, {"SUB", 0x10}, {"BIG.BIN", 0x20}}));
    EXPECT_EQ(names("E:\\*.*", 0), (Found{{"A.TXT", 0x20}, {"BIG.BIN", 0x20}}));
    EXPECT_EQ(names("E:\\SUB\\*.*", 0x10), (Found{{".", 0x10}, {"..", 0x10}, {"B.TXT", 0x20}}));
    EXPECT_EQ(names("E:\\SUB\\?.TXT", 0), (Found{{"B.TXT", 0x20}}));
    EXPECT_EQ(names("E:\\*.*", 0x08), (Found{{"SAMPLELA.BEL", 0x08}}));
    // "." carries its directory's date and time.
    const uint32_t dta = (uint32_t{machine().dtaSegment} << 4) + machine().dtaOffset;
    ASSERT_FALSE(p.call(0x4E00, 0, 0x10, p.text("E:\\SUB\\*.*")).carry);
    const volume::Replay native = host_driver::nativeReplay(machine().image);
    EXPECT_EQ(machine().memory[dta + 24] | machine().memory[dta + 25] << 8,
              native.index.dirs[1].date);
    EXPECT_EQ(machine().memory[dta + 22] | machine().memory[dta + 23] << 8,
              native.index.dirs[1].time);
    Frame missing = p.call(0x4E00, 0, 0x10, p.text("E:\\NONE\\*.*"));
    EXPECT_TRUE(missing.carry);
    EXPECT_EQ(missing.ax, 3);
}

TEST_F(ResidentCore, AnInitRequestInitialisesAnEmptyVolumeOnly) {
    ASSERT_EQ(voltool({"create", "v.img", "--capacity", "1M"}), 0);
    host_driver::residentReplay(image());
    Program p;
    auto init = [&p](const std::string& label) {
        std::string packet(46, '\0');
        packet[0] = 2;
        packet[2] = 0x40, packet[4] = 0x65;
        packet.replace(26, label.size(), label);
        return p.control(0x4405, packet);
    };
    EXPECT_EQ(p.open("E:\\X.TXT", 0x3C00), -21);  // not initialised: not ready
    EXPECT_EQ(init("my.disc"), 13);
    EXPECT_EQ(init("mydisc"), 0);
    EXPECT_EQ(init("again"), 0);  // an empty volume may be labelled again
    const int h = p.open("E:\\X.TXT", 0x3C00);
    ASSERT_GE(h, 0);
    EXPECT_EQ(p.close(h), 0);
    EXPECT_EQ(init("third"), 5);
    const volume::Replay native = host_driver::nativeReplay(machine().image);
    ASSERT_EQ(native.state, volume::ImageState::Clean);
    EXPECT_EQ(native.index.label, "AGAIN");
    EXPECT_EQ(native.index.initTime, 0x40);
    EXPECT_EQ(native.index.initDate, 0x65);
}

// Enough names that every hash bucket is used, and a second version of each.
TEST_F(ResidentCore, ManyNamesAreAllFoundAgain) {
    ASSERT_EQ(voltool({"create", "v.img", "--capacity", "4M", "--init"}), 0);
    host_driver::residentReplay(image());
    Program p;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 60; ++i) {
            const int h = p.open("E:\\F" + std::to_string(i) + ".TXT", 0x3C00);
            ASSERT_GE(h, 0) << i;
            EXPECT_EQ(p.write(h, std::to_string(round * 100 + i)),
                      std::to_string(round * 100 + i).size());
            EXPECT_EQ(p.close(h), 0);
        }
    const volume::Replay native = host_driver::nativeReplay(machine().image);
    ASSERT_EQ(native.state, volume::ImageState::Clean);
    EXPECT_EQ(native.index.files.size(), 60u);
    Listing listing = nativeListing(native);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(listing["\\F" + std::to_string(i) + ".TXT"].size(), 2u);
    EXPECT_EQ(residentListing(), listing);
}

// The tables keep room for 256 more names than the volume held: directories take names
// too, so the room is counted in names, and a name past it is refused as a full disk,
// never recorded where the index cannot hold it.
TEST_F(ResidentCore, NamesPastTheTablesRoomAreRefusedAsFull) {
    host_driver::residentReplay(sampleVolume());  // three files and a directory
    Program p;
    for (int i = 0; i < 256; ++i) {
        const int h = p.open("E:\\N" + std::to_string(i) + ".TXT", 0x3C00);
        ASSERT_GE(h, 0) << i;
        EXPECT_EQ(p.close(h), 0);
    }
    EXPECT_EQ(p.open("E:\\ONEMORE.TXT", 0x3C00), -39);
    const int again = p.open("E:\\A.TXT", 0x3C00);  // a known name needs no room
    ASSERT_GE(again, 0);
    EXPECT_EQ(p.close(again), 0);
    const volume::CheckReport report = checkBytes(machine().image);
    EXPECT_EQ(report.state, volume::ImageState::Clean) << report.faultReason;
    const Listing listing = nativeListing(host_driver::nativeReplay(machine().image));
    EXPECT_EQ(listing.size(), 3u + 256u);
    EXPECT_EQ(residentListing(), listing);
}

// The drive's directories and files as DOS programs ask about them: attributes,
// current directory (and a relative path from it), free space as the native drives
// tell it, a file's date and time, and the extended error of a refusal.
TEST_F(ResidentCore, DirectoriesAttributesFreeSpaceAndErrorsAsDosTellsThem) {
    ASSERT_EQ(voltool({"create", "v.img", "--capacity", "64M", "--init"}), 0);
    put("one", "\\A.TXT");
    ASSERT_EQ(voltool({"mkdir", "v.img", "\\SUB"}), 0);
    put("bee", "\\SUB\\B.TXT");
    host_driver::residentReplay(image());
    Program p;
    Frame a = p.call(0x4300, 0, 0, p.text("E:\\A.TXT"));
    EXPECT_FALSE(a.carry);
    EXPECT_EQ(a.cx, 0x20);
    EXPECT_EQ(p.call(0x4300, 0, 0, p.text("E:\\SUB")).cx, 0x10);
    EXPECT_EQ(p.call(0x4300, 0, 0, p.text("E:\\")).cx, 0x10);
    EXPECT_EQ(p.call(0x4300, 0, 0, p.text("E:\\SUB[1]")).ax, 2);
    // Change directory, then a path relative to it.
    EXPECT_FALSE(p.call(0x3B00, 0, 0, p.text("E:\\SUB")).carry);
    Frame cwd;
    cwd.ax = 0x4700, cwd.dx = 5, cwd.ds = Program::kSegment, cwd.si = p.bytes(std::string(64, '?'));
    ASSERT_TRUE(resident::serveDos(cwd));
    EXPECT_EQ(p.read(cwd.si, 4), std::string("SUB\0", 4));
    const int h = p.open("E:B.TXT", 0x3D00);
    ASSERT_GE(h, 0);
    EXPECT_EQ(p.readAll(h), "bee");
    Frame stamp = p.call(0x5700, static_cast<uint16_t>(h));
    const volume::Replay native = host_driver::nativeReplay(machine().image);
    const Listing listing = nativeListing(native);
    EXPECT_EQ(stamp.cx, listing.at("\\SUB\\B.TXT")[0][3]);
    EXPECT_EQ(stamp.dx, listing.at("\\SUB\\B.TXT")[0][4]);
    EXPECT_TRUE(p.call(0x5701, static_cast<uint16_t>(h), 1, 2).carry);  // never changes
    EXPECT_EQ(p.close(h), 0);
    EXPECT_FALSE(p.call(0x3B00, 0, 0, p.text("E:\\")).carry);
    Frame other;
    other.ax = 0x4700, other.dx = 3;
    EXPECT_FALSE(resident::serveDos(other));  // C: is DOS's
    // Free space: the native drives' reading of the capacity and the bytes left.
    Frame space = p.call(0x3600, 0, 0, 5);
    const pc::FreeSpace expected =
        pc::freeSpaceFromBytes(64u << 20, (64u << 20) - machine().image.size());
    EXPECT_EQ(space.ax, expected.sectorsPerCluster);
    EXPECT_EQ(space.bx, expected.availableClusters);
    EXPECT_EQ(space.cx, expected.bytesPerSector);
    EXPECT_EQ(space.dx, expected.totalClusters);
    // A refusal's extended error (AH=59h): its class and action in BH and BL, its locus in
    // CH, as DOS tells them; until DOS is called for anything else.
    struct Refusal {
        const char* what;
        std::function<void()> call;
        uint16_t error, classAndAction, locus;
    };
    const std::string otherDrive = "C:\\A.TXT";
    const std::vector<Refusal> refusals = {
        {"no such file", [&p] { p.open("E:\\NONE.TXT", 0x3D00); }, 2, 0x0803, 2},
        {"written again", [&p] { p.open("E:\\A.TXT", 0x3D01); }, 5, 0x0303, 1},
        {"no access code", [&p] { p.open("E:\\A.TXT", 0x3D03); }, 12, 0x0704, 1},
        {"a packet of another drive",
         [&p, &otherDrive] {
             std::string erase = std::string{1, 3, 0, 0} + p.farPointer(p.text(otherDrive)) +
                                 std::string{static_cast<char>(otherDrive.size()), 0};
             p.control(0x4405, erase);
         },
         15, 0x0803, 2},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        r.call();
        Frame error = p.call(0x5900);
        EXPECT_TRUE(p.served);
        EXPECT_EQ(error.ax, r.error);
        EXPECT_EQ(error.bx, r.classAndAction);
        EXPECT_EQ(error.cx >> 8, r.locus);
    }
    p.call(0x3000);
    EXPECT_FALSE(p.served);
    p.call(0x5900);
    EXPECT_FALSE(p.served);
}

// Erasing the newest version leaves the others; erasing a version whose bytes lie in
// several data records zero-fills every one of them.
TEST_F(ResidentCore, ErasuresTakeWhatTheyNameAndDestroyAllTheirData) {
    host_driver::residentReplay(sampleVolume());
    Program p;
    auto erase = [&p](const std::string& path, char scope) {
        uint16_t at = p.text(path);
        std::string packet = std::string{1, scope, 0, 0} + p.farPointer(at) +
                             std::string{static_cast<char>(path.size()), 0};
        return p.control(0x4405, packet);
    };
    // Synced as the store syncs an erasure: its record, before any zero is written (the
    // versions are gone then), and the zero fill before the record that notes it.
    struct Erasure {
        const char* path;
        char scope;
        uint16_t error;
        int syncs;
    };
    for (const Erasure& e : std::vector<Erasure>{{"\\A.TXT", 2, 0, 2},
                                                 {"\\BIG.BIN", 3, 0, 2},
                                                 {"\\BIG.BIN", 3, 2, 0},
                                                 {"\\SUB", 3, 5, 0}}) {
        const int before = machine().syncs;
        EXPECT_EQ(erase(e.path, e.scope), e.error) << e.path;
        EXPECT_EQ(machine().syncs - before, e.syncs) << e.path;
    }
    const volume::CheckReport report = checkBytes(machine().image);
    EXPECT_EQ(report.state, volume::ImageState::Clean) << report.faultReason;
    const Listing listing = nativeListing(host_driver::nativeReplay(machine().image));
    ASSERT_EQ(listing.at("\\A.TXT").size(), 2u);
    EXPECT_EQ(listing.at("\\A.TXT")[0][0], 2u);
    EXPECT_EQ(listing.count("\\BIG.BIN"), 0u);
    const std::string all(machine().image.begin(), machine().image.end());
    EXPECT_EQ(all.find("xxxx"), std::string::npos);
    EXPECT_EQ(residentListing(), listing);
}

// The tables are sized from the records the headers announce, before the replay.
TEST_F(ResidentCore, TheRecordsAreCountedBeforeTheReplay) {
    host_driver::reset(sampleVolume());
    const resident::IndexLimits counted = resident::countRecords();
    EXPECT_EQ(counted.versions, 5);
    EXPECT_EQ(counted.entries, 4);
    EXPECT_EQ(counted.directories, 1);
}

// Tables another program wrote over never make a walk endless: a version chain or a
// name's hash chain that turns back on itself ends there.
TEST_F(ResidentCore, AWalkOverScribbledTablesEnds) {
    host_driver::residentReplay(sampleVolume());
    resident::Version newest = resident::loadVersion(3);
    newest.previous = 3;
    resident::storeVersion(3, newest);
    resident::Entry a = resident::loadEntry(0);
    a.nextSameHash = 0;
    resident::storeEntry(0, a);
    Program p;
    EXPECT_EQ(p.open("E:\\A.TXT[1]", 0x3D00), -2);
    // Names in every bucket, A.TXT's among them, looked up and not found.
    for (int i = 0; i < 100; ++i) {
        char name[12] = {};
        std::snprintf(name, sizeof name, "N%d.TXT", i);
        EXPECT_EQ(resident::findEntry(0, name), resident::kNoEntry) << name;
    }
    const int h = p.open("E:\\A.TXT", 0x3D00);
    ASSERT_GE(h, 0);
    EXPECT_EQ(p.readAll(h), "three");
}

// A directory path as long as DOS's 64-byte answer of AH=47h holds, and one more.
TEST(ResidentNames, DirectoriesFitTheCurrentDirectoryAnswer) {
    resident::CleanPath path;
    const std::string fits =
        "\\AAAAAAAA.AAA\\BBBBBBBB.BBB\\CCCCCCCC.CCC\\DDDDDDDD.DDD\\EEEEEEEE.EE\\F";
    EXPECT_EQ(resident::cleanPath(fits.data(), static_cast<uint16_t>(fits.size()), "",
                                  resident::PathUse::File, true, path),
              resident::kNoError);
    EXPECT_EQ(path.count, 6);
    const std::string longer =
        "\\AAAAAAAA.AAA\\BBBBBBBB.BBB\\CCCCCCCC.CCC\\DDDDDDDD.DDD\\EEEEEEEE.EEE\\F";
    EXPECT_EQ(resident::cleanPath(longer.data(), static_cast<uint16_t>(longer.size()), "",
                                  resident::PathUse::File, true, path),
              resident::kPathNotFound);
}

// Unfinished erasures are remembered up to a fixed number; one more makes the volume too
// large to serve rather than one left unfinished.
TEST(ResidentIndex, PendingErasuresHaveARoomOfTheirOwn) {
    host_driver::reset({});
    resident::resetIndex({16, 16, 4});
    for (uint16_t i = 0; i < resident::kMaxPendingErasures; ++i)
        EXPECT_TRUE(resident::notePendingErase(100 + i, 1000 + i));
    EXPECT_FALSE(resident::notePendingErase(200, 2000));
    resident::PendingErase erase;
    EXPECT_TRUE(resident::takePendingErase(103, erase));
    EXPECT_EQ(erase.offset, 1003u);
    EXPECT_FALSE(resident::takePendingErase(103, erase));
}

}  // namespace
