// Damage at every byte of a small image, and a crash at every byte of every append:
// mount recovers the committed prefix or refuses cleanly, never serves half-written
// data as whole, and the check names the fault.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "common/byte_fields.h"
#include "tests/volume/scenario.h"
#include "volume/check.h"
#include "volume/record.h"
#include "volume/repair.h"
#include "volume/replay.h"

namespace volume_test {
namespace {

using volume::Code;
using volume::ImageState;
using volume::Status;

volume::CheckReport check(const std::shared_ptr<Disk>& disk) {
    FaultStorage storage(copyOf(*disk));
    return volume::checkImage(storage);
}

uint32_t loadTag(const std::vector<uint8_t>& image) {
    return common::loadU32(image.data() + 24);
}

uint64_t countRecords(const std::vector<uint8_t>& image) {
    uint64_t n = 0;
    for (uint64_t x = 0; x + volume::kHeaderSize <= image.size(); ++n)
        x += volume::kHeaderSize + common::loadU32(image.data() + x + 16);
    return n;
}

// Offsets of the records of an image, in order.
std::vector<uint64_t> recordOffsets(const std::vector<uint8_t>& image) {
    std::vector<uint64_t> at;
    for (uint64_t x = 0; x + volume::kHeaderSize <= image.size();
         x += volume::kHeaderSize + common::loadU32(image.data() + x + 16))
        at.push_back(x);
    return at;
}

// Data records whose payload is all zeros: the data of erased versions.
std::set<uint64_t> zeroedDataRecords(const std::vector<uint8_t>& image) {
    std::set<uint64_t> out;
    for (uint64_t x = 0; x + volume::kHeaderSize <= image.size();) {
        uint32_t length = common::loadU32(image.data() + x + 16);
        bool zero = length > 0 && common::loadU16(image.data() + x + 28) ==
                                      static_cast<uint16_t>(volume::RecordType::Data);
        for (uint32_t i = 0; zero && i < length; ++i)
            zero = image[x + volume::kHeaderSize + i] == 0;
        if (zero) out.insert(x);
        x += volume::kHeaderSize + length;
    }
    return out;
}

// Index of the last step whose end is at or before `offset`.
size_t stepsWithin(const History& h, uint64_t offset) {
    size_t k = 0;
    while (k + 1 < h.ends.size() && h.ends[k + 1] <= offset) ++k;
    return k;
}

// A volume labelled T, and a version of each file (name, bytes) in the root.
std::shared_ptr<Disk> initialisedWith(
    const std::vector<std::pair<std::string, std::string>>& files) {
    auto disk = blankDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("T", 0, 0), Code::Ok);
    for (const auto& [name, bytes] : files) EXPECT_EQ(writeVersion(*vol, {name}, bytes), Code::Ok);
    return disk;
}

// The versions the volume says were cut off by damage, as keys.
std::vector<std::string> cutByDamage(volume::Volume& vol, const volume::Path& dir = {}) {
    std::vector<std::string> out;
    std::vector<volume::EntryInfo> entries;
    if (vol.list(dir, entries) != Code::Ok) return out;
    for (const auto& e : entries) {
        volume::Path path = dir;
        path.push_back(e.name);
        if (e.directory) {
            for (std::string& key : cutByDamage(vol, path)) out.push_back(std::move(key));
            continue;
        }
        std::vector<volume::VersionInfo> versions;
        (void)vol.versions(path, versions);
        for (const auto& v : versions)
            if (v.cutByDamage) out.push_back(versionKey(path, v.number));
    }
    return out;
}

// After recovery the volume takes new work, keeps what it showed, and checks clean.
void expectWritableAndClean(const std::shared_ptr<Disk>& disk, const std::string& where) {
    Status error;
    auto vol = mountDisk(disk, error);
    ASSERT_TRUE(vol) << where;
    State before = snapshot(*vol);
    if (!vol->initialised()) {
        ASSERT_EQ(vol->initialise("AFTER", 0, 0), Code::Ok) << where;
        before["label"] = Item{false, 0, 0, 0, "AFTER", true};
    }
    ASSERT_EQ(writeVersion(*vol, {"AFTER.TXT"}, "after"), Code::Ok) << where;
    State now = snapshot(*vol);
    now.erase("\\AFTER.TXT[1]");
    EXPECT_EQ(now, before) << where;
    vol.reset();
    volume::CheckReport r = check(disk);
    EXPECT_EQ(r.state, ImageState::Clean) << where << ": " << r.faultReason;
    EXPECT_FALSE(r.erasureUnfinished) << where;
}

TEST(Recovery, CutOrZeroFilledTailAtEveryOffsetKeepsTheCommittedPrefix) {
    const History& h = history();
    const uint64_t size = h.disk->bytes.size();
    const uint64_t firstRecord = h.ends[0];
    const std::set<uint64_t> zeroed = zeroedDataRecords(h.disk->bytes);
    std::set<uint64_t> recordStarts;
    for (uint64_t at = 0; at < size;
         at += volume::kHeaderSize + common::loadU32(h.disk->bytes.data() + at + 16))
        recordStarts.insert(at);
    enum class Damage { Truncate, ZeroFill };
    for (Damage damage : {Damage::Truncate, Damage::ZeroFill}) {
        for (uint64_t x = 0; x < size; ++x) {
            std::string where = std::string(damage == Damage::Truncate ? "cut" : "zeroed") +
                                " at " + std::to_string(x);
            auto disk = copyOf(*h.disk);
            if (damage == Damage::Truncate)
                disk->bytes.resize(x);
            else
                std::fill(disk->bytes.begin() + static_cast<ptrdiff_t>(x), disk->bytes.end(), 0);
            volume::CheckReport r = check(disk);
            Status error;
            std::string found;
            auto vol = mountDisk(disk, error, 0, &found);
            if (x == 0 && damage == Damage::Truncate) {
                ASSERT_TRUE(vol) << "an empty file becomes a blank volume";
                continue;
            }
            // Zeros over zeros change nothing.
            bool firstRecordIntact =
                disk->bytes.size() >= firstRecord &&
                std::equal(h.disk->bytes.begin(),
                           h.disk->bytes.begin() + static_cast<ptrdiff_t>(firstRecord),
                           disk->bytes.begin());
            if (x < firstRecord && !firstRecordIntact) {
                EXPECT_FALSE(vol) << where;
                EXPECT_EQ(error, Code::Corrupt) << where;
                EXPECT_EQ(r.state, ImageState::NotImage) << where;
                continue;
            }
            ASSERT_TRUE(vol) << where;
            if (r.damagedLast) {
                // Zeros from a byte inside a record that is neither its start nor a block
                // boundary: no crash leaves that, so the record, which may hold committed
                // work, is kept as damage until a repair cuts it.
                EXPECT_EQ(damage, Damage::ZeroFill) << where;
                EXPECT_NE(x % volume::kTearUnit, 0u) << where;
                EXPECT_FALSE(recordStarts.count(x)) << where;
                EXPECT_LT(*r.damagedLast, x) << where;
                EXPECT_EQ(error, Code::Corrupt) << where;
                EXPECT_TRUE(vol->readOnly()) << where;
                State now = snapshot(*vol);
                expectTruthful(now, h, where);
                size_t k = stepsWithin(h, x);
                for (const auto& [key, item] : h.states[k])
                    EXPECT_TRUE(now.count(key) ||
                                !h.states[std::min(k + 1, h.states.size() - 1)].count(key))
                        << where << ": lost " << key;
                const std::vector<uint8_t> damaged = disk->bytes;
                vol.reset();
                EXPECT_EQ(disk->bytes, damaged) << where << ": cut without being asked";
                FaultStorage storage(disk);
                volume::RepairReport repaired = volume::repairImage(storage);
                EXPECT_EQ(repaired.outcome, volume::RepairReport::Outcome::Cut) << where;
                EXPECT_EQ(repaired.offset, *r.damagedLast) << where;
                // Erased data zero-filled before the cut erase record stays a lost
                // erasure's trace, as in the branch below; anything else is whole again.
                if (volume::CheckReport after = check(disk); after.state == ImageState::Corrupt)
                    EXPECT_TRUE(zeroed.count(after.faultOffset))
                        << where << ": " << after.faultReason;
                else
                    expectWritableAndClean(disk, where);
                continue;
            }
            if (r.state == ImageState::Corrupt) {
                // Erased data zero-filled while its erase record was cut away: no crash
                // does that (the record is synced first), so it is damage. The check
                // reads the data and names it; the mount, which skips data, finds it
                // when the versions it was erased from are read: they are not served.
                EXPECT_TRUE(zeroed.count(r.faultOffset)) << where << ": " << r.faultReason;
                EXPECT_EQ(vol->readOnly(), error == Code::Corrupt) << where;
                State now = snapshot(*vol);
                expectTruthful(now, h, where);
                for (const auto& [key, item] : now) {
                    if (h.states.back().count(key) || key.ends_with("\\")) continue;
                    EXPECT_FALSE(item.readable && item.status == 0 &&
                                 item.content.find_first_not_of('\0') == std::string::npos)
                        << where << ": " << key << ": erased bytes served as data";
                }
                continue;
            }
            EXPECT_EQ(error, Code::Ok) << where << ": " << error;
            EXPECT_FALSE(vol->readOnly()) << where;
            size_t k = stepsWithin(h, x);
            const State& after = h.states[std::min(k + 1, h.states.size() - 1)];
            expectBetween(snapshot(*vol), h.states[k], after, where);
            EXPECT_TRUE(r.state == ImageState::Clean || r.state == ImageState::TornTail)
                << where << ": " << r.faultReason;
            if (r.state == ImageState::TornTail) {
                uint64_t firstChange = x;
                while (firstChange < disk->bytes.size() &&
                       disk->bytes[firstChange] == h.disk->bytes[firstChange])
                    ++firstChange;
                EXPECT_LE(r.faultOffset, firstChange) << where;
                EXPECT_FALSE(found.empty()) << where;
            }
            vol.reset();
            expectWritableAndClean(disk, where);
        }
    }
}

TEST(Recovery, FlippedByteAtEveryOffsetIsCaughtAndNeverServedAsData) {
    const History& h = history();
    const std::vector<uint8_t> original = h.disk->bytes;
    // Payloads of erased data are zero-filled already; damage there changes nothing.
    std::vector<bool> erasedPayload(original.size(), false);
    for (uint64_t at : zeroedDataRecords(original))
        for (uint64_t i = at + volume::kHeaderSize;
             i < at + volume::kHeaderSize + common::loadU32(original.data() + at + 16); ++i)
            erasedPayload[i] = true;
    // Payloads of the data records live versions use: the mount skips them, a read
    // verifies them.
    std::vector<uint64_t> livePayloadRecord(original.size(), 0);
    for (uint64_t at = 0; at + volume::kHeaderSize <= original.size();
         at += volume::kHeaderSize + common::loadU32(original.data() + at + 16)) {
        if (common::loadU16(original.data() + at + 28) !=
                static_cast<uint16_t>(volume::RecordType::Data) ||
            zeroedDataRecords(original).count(at))
            continue;
        for (uint64_t i = at + volume::kHeaderSize;
             i < at + volume::kHeaderSize + common::loadU32(original.data() + at + 16); ++i)
            livePayloadRecord[i] = at;
    }
    const State& last = h.states.back();
    const State& beforeLast = h.states[h.states.size() - 2];
    uint64_t lastRecord = 0;
    for (uint64_t at = 0; at < original.size();
         at += volume::kHeaderSize + common::loadU32(original.data() + at + 16))
        lastRecord = at;
    for (uint64_t x = 0; x < original.size(); ++x) {
        std::string where = "flipped at " + std::to_string(x);
        auto disk = copyOf(*h.disk);
        disk->bytes[x] ^= 0x5a;
        volume::CheckReport r = check(disk);
        Status error;
        std::string found;
        auto vol = mountDisk(disk, error, 0, &found);
        if (!vol) {
            EXPECT_LT(x, h.ends[0]) << where << ": only a damaged first record is refused";
            EXPECT_EQ(error, Code::Corrupt) << where;
            EXPECT_EQ(r.state, ImageState::NotImage) << where;
            continue;
        }
        if (erasedPayload[x]) {
            // Erased data that is not all zeros: the check calls it damage. The mount
            // trusts the wiped record and serves everything as it was; the erased
            // versions stay gone.
            EXPECT_EQ(r.state, ImageState::Corrupt) << where;
            EXPECT_NE(r.faultReason.find("erased data"), std::string::npos) << where;
            EXPECT_EQ(error, Code::Ok) << where;
            EXPECT_EQ(snapshot(*vol), last) << where;
            continue;
        }
        if (livePayloadRecord[x]) {
            // Damaged data bytes inside the chain: the check names their record; the
            // mount stays writable, and reading that version answers Corrupt while
            // every other version reads as it was.
            EXPECT_EQ(r.state, ImageState::Corrupt) << where;
            EXPECT_EQ(r.faultOffset, livePayloadRecord[x]) << where << ": " << r.faultReason;
            EXPECT_EQ(error, Code::Ok) << where << ": " << error;
            EXPECT_FALSE(vol->readOnly()) << where;
            State now = snapshot(*vol);
            size_t unreadable = 0;
            for (const auto& [key, item] : last) {
                auto it = now.find(key);
                ASSERT_NE(it, now.end()) << where << ": lost " << key;
                if (!it->second.readable)
                    ++unreadable;
                else
                    EXPECT_EQ(it->second, item) << where << ": changed " << key;
            }
            EXPECT_EQ(now.size(), last.size()) << where;
            EXPECT_EQ(unreadable, 1u) << where;
            continue;
        }
        EXPECT_LE(r.faultOffset, x) << where;
        if (error == Code::Ok) {
            // A flipped byte is no crash's work: only the payload of a last record that no
            // operation syncs (here the wiped record) may be cut, and the cut is said.
            EXPECT_EQ(r.state, ImageState::TornTail) << where;
            EXPECT_GE(x, lastRecord + volume::kHeaderSize) << where;
            EXPECT_EQ(common::loadU16(original.data() + lastRecord + 28),
                      static_cast<uint16_t>(volume::RecordType::Wiped))
                << where;
            EXPECT_NE(found.find("torn tail"), std::string::npos) << where;
            expectBetween(snapshot(*vol), beforeLast, last, where);
            continue;
        }
        // Any other flip in the last record keeps it, for an explicit repair.
        EXPECT_EQ(r.damagedLast.has_value(), x >= lastRecord) << where << ": " << r.faultReason;
        if (r.damagedLast) {
            EXPECT_EQ(*r.damagedLast, lastRecord) << where;
        }
        EXPECT_EQ(r.state, ImageState::Corrupt) << where << ": " << r.faultReason;
        ASSERT_EQ(error, Code::Corrupt) << where;
        EXPECT_TRUE(vol->readOnly()) << where;
        EXPECT_FALSE(error.message().empty()) << where;
        expectTruthful(snapshot(*vol), h, where);
        EXPECT_EQ(vol->makeDirectory({"X"}, 0, 0), Code::Corrupt) << where;
        std::vector<uint8_t> damaged = original;
        damaged[x] ^= 0x5a;
        vol.reset();
        EXPECT_EQ(disk->bytes, damaged) << where << ": a damaged image is never changed";
    }
}

TEST(Recovery, CrashAtEveryByteOfEveryAppendLosesNothingCommitted) {
    const History& h = history();
    const uint64_t appended = h.disk->bytes.size() - h.ends[0];
    for (uint64_t budget = 0; budget <= appended; ++budget) {
        std::string where = "crash after " + std::to_string(budget) + " bytes";
        auto disk = blankDisk();
        disk->appendBudget = budget;
        size_t done = runSteps(disk);
        // A crash always fails a step, but for the last, an erasure: once committed it is
        // done, and only its zero fill or closing record is left for the next start.
        const bool fillLeft = budget < appended && done == scenarioSteps().size();
        auto after = copyOf(*disk);  // the process is gone; its bytes stay
        Status error;
        std::string found;
        auto vol = mountDisk(after, error, 0, &found);
        ASSERT_TRUE(vol) << where;
        ASSERT_EQ(error, Code::Ok) << where << ": " << error;
        if (fillLeft) {
            EXPECT_NE(found.find("erasure was finished"), std::string::npos)
                << where << ": " << found;
        }
        const State& next = h.states[std::min(done + 1, h.states.size() - 1)];
        expectBetween(snapshot(*vol), h.states[done], next, where);
        // What a crash cut is incomplete with what it recorded, never damage's loss.
        EXPECT_EQ(cutByDamage(*vol), std::vector<std::string>{}) << where;
        vol.reset();
        expectWritableAndClean(after, where);
    }
}

TEST(Recovery, PowerCutAfterAnyStepKeepsWhatItCommitted) {
    auto disk = blankDisk();
    Status error;
    auto vol = mountDisk(disk, error);
    auto steps = scenarioSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i].run(*vol), Code::Ok) << steps[i].what;
        State committed = snapshot(*vol);
        // Only what was synced survives the cut.
        auto cut = std::make_shared<Disk>();
        cut->bytes = disk->afterPowerCut(false);
        auto after = mountDisk(cut, error);
        ASSERT_TRUE(after) << steps[i].what;
        State now = snapshot(*after);
        for (const auto& [key, item] : committed) {
            if (item.status != 0) continue;  // an unfinished version promises nothing
            EXPECT_EQ(now[key], item) << steps[i].what << ": " << key;
        }
        for (const auto& [key, item] : now)
            EXPECT_TRUE(committed.count(key)) << steps[i].what << ": " << key << " came back";
    }
}

TEST(Recovery, RandomDamageIsSurvived) {
    // Several damaged places at once, garbage spliced in, parts cut out: whatever mount
    // makes of it, it does not crash and serves nothing that was never written.
    const History& h = history();
    std::mt19937 random(20240601);
    for (int round = 0; round < 3000; ++round) {
        auto disk = copyOf(*h.disk);
        auto& b = disk->bytes;
        int damages = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < damages && !b.empty(); ++d) {
            size_t at = random() % b.size();
            size_t n = 1 + random() % 64;
            switch (random() % 4) {
                case 0:
                    for (size_t i = at; i < std::min(b.size(), at + n); ++i)
                        b[i] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    b.erase(b.begin() + at, b.begin() + std::min(b.size(), at + n));
                    break;
                case 2:
                    for (size_t i = 0; i < n; ++i)
                        b.insert(b.begin() + at, static_cast<uint8_t>(random()));
                    break;
                case 3: {  // a copy of another stretch of the image (old records, moved)
                    size_t from = random() % b.size();
                    std::vector<uint8_t> piece(b.begin() + from,
                                               b.begin() + std::min(b.size(), from + n * 8));
                    b.insert(b.begin() + at, piece.begin(), piece.end());
                    break;
                }
            }
        }
        std::string where = "round " + std::to_string(round);
        check(disk);
        Status error;
        auto vol = mountDisk(disk, error);
        if (!vol) continue;
        expectTruthful(snapshot(*vol), h, where);
    }
}

TEST(Recovery, HostileRecordsAreRefusedNotFollowed) {
    using namespace volume;
    // Records with good checksums whose contents contradict the volume, each appended
    // to a valid image and followed by one more valid record.
    struct Case {
        const char* name;
        RecordType type;
        uint32_t owner;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"second volume record", RecordType::Volume, 0, encode(VolumeRecord{1, 0, 5})},
        {"data of no version", RecordType::Data, 999, {1, 2, 3}},
        {"data of a complete version", RecordType::Data, 1, {1, 2, 3}},
        {"commit with a wrong size", RecordType::Commit, 0, encode(CommitRecord{2, 5, 0, 0})},
        {"commit of no version", RecordType::Commit, 0, encode(CommitRecord{77, 0, 0, 0})},
        {"version of no file", RecordType::Version, 0,
         encode(VersionRecord{3, 50, 9, 0, 0, VersionKind::NewData, 0})},
        {"version number reused", RecordType::Version, 0,
         encode(VersionRecord{3, 0, 1, 0, 0, VersionKind::NewData, 0})},
        {"version id out of order", RecordType::Version, 0,
         encode(VersionRecord{9, 0, 5, 0, 0, VersionKind::NewData, 0})},
        {"share of no version", RecordType::Version, 0,
         encode(VersionRecord{3, 0, 5, 0, 0, VersionKind::Shared, 40})},
        {"erase of no version", RecordType::Erase, 0, encode(EraseRecord{{1, 1}})},
        {"erase naming a version twice, apart", RecordType::Erase, 0,
         encode(EraseRecord{{1, 2, 1}})},
        {"erase of nothing", RecordType::Erase, 0, encode(EraseRecord{})},
        {"wipe of nothing", RecordType::Wiped, 0, encode(WipedRecord{3})},
        {"directory under no directory", RecordType::Directory, 0,
         encode(DirectoryRecord{1, 7, 0, 0, "X"})},
        {"duplicate name", RecordType::File, 0, encode(FileRecord{1, 0, "A"})},
        {"bad name", RecordType::File, 0, encode(FileRecord{1, 0, "a/b"})},
        {"reinitialise over data", RecordType::Init, 0, encode(InitRecord{0, 0, "X"})},
        {"malformed payload", RecordType::Commit, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        auto disk = blankDisk();
        uint32_t tag;
        {
            Status e;
            auto vol = mountDisk(disk, e);
            ASSERT_EQ(vol->initialise("T", 0, 0), Code::Ok);
            ASSERT_EQ(writeVersion(*vol, {"A"}, "one"), Code::Ok);            // version 1
            ASSERT_EQ(writeVersion(*vol, {"A"}, "two", 1, false), Code::Ok);  // 2, open
            tag = loadTag(disk->bytes);
        }
        uint64_t sequence = countRecords(disk->bytes);
        RecordHeader hostile;
        hostile.sequence = sequence;
        hostile.volumeTag = tag;
        hostile.type = static_cast<uint16_t>(c.type);
        hostile.owner = c.owner;
        std::vector<uint8_t> bytes = frameRecord(hostile, c.payload);
        uint64_t at = disk->bytes.size();
        disk->bytes.insert(disk->bytes.end(), bytes.begin(), bytes.end());
        for (bool followed : {false, true}) {
            auto copy = copyOf(*disk);
            if (followed) {
                RecordHeader next;
                next.sequence = sequence + 1;
                next.volumeTag = tag;
                next.type = static_cast<uint16_t>(RecordType::Wiped);
                std::vector<uint8_t> more = frameRecord(next, encode(WipedRecord{0}));
                copy->bytes.insert(copy->bytes.end(), more.begin(), more.end());
            }
            Status e;
            auto vol = mountDisk(copy, e);
            ASSERT_TRUE(vol) << c.name;
            EXPECT_EQ(e, Code::Corrupt) << c.name
                                        << ": a record with a good checksum that "
                                           "does not fit is damage, not a torn write";
            EXPECT_EQ(readAll(*vol, {"A"}, 1, e), "one") << c.name;
            volume::CheckReport r = check(copy);
            EXPECT_EQ(r.state, ImageState::Corrupt) << c.name;
            EXPECT_EQ(r.faultOffset, at) << c.name;
        }
    }
}

// A whole record that does not fit the volume is left out with the one id it took: the
// record after it may skip that id, and no more.
TEST(Recovery, ARecordLeftOutTakesOnlyItsOwnId) {
    using namespace volume;
    struct Case {
        uint32_t nextId;  // of the directory after the one left out
        bool kept;
    } cases[] = {{.nextId = 2, .kept = true}, {.nextId = 3, .kept = false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nextId);
        auto disk = blankDisk();
        {
            Status e;
            ASSERT_EQ(mountDisk(disk, e)->initialise("T", 0, 0), Code::Ok);
        }
        RecordHeader h;
        h.sequence = countRecords(disk->bytes);
        h.volumeTag = loadTag(disk->bytes);
        h.type = static_cast<uint16_t>(RecordType::Directory);
        for (const DirectoryRecord& r : {DirectoryRecord{1, 7, 0, 0, "LOST"},  // under no directory
                                         DirectoryRecord{c.nextId, 0, 0, 0, "NEXT"}}) {
            std::vector<uint8_t> bytes = frameRecord(h, encode(r));
            disk->bytes.insert(disk->bytes.end(), bytes.begin(), bytes.end());
            ++h.sequence;
        }
        Status e;
        auto vol = mountDisk(disk, e);
        ASSERT_TRUE(vol);
        EXPECT_EQ(e, Code::Corrupt) << e;
        EXPECT_FALSE(vol->isDirectory({"LOST"}));
        EXPECT_EQ(vol->isDirectory({"NEXT"}), c.kept);
    }
}

// An initialised volume holding \A[1] = "one", and nothing after it.
std::shared_ptr<Disk> diskHoldingA() {
    auto disk = blankDisk();
    Status e;
    auto vol = mountDisk(disk, e);
    EXPECT_EQ(vol->initialise("T", 0, 0), Code::Ok);
    EXPECT_EQ(writeVersion(*vol, {"A"}, "one"), Code::Ok);
    return disk;
}

// What follows the last good record decides between a torn tail (cut at the next write)
// and damage (served read-only, never cut): a record that verifies is never cut away.
TEST(Recovery, ARecordThatVerifiesAfterTheBreakMakesItDamage) {
    using namespace volume;
    struct Case {
        const char* name;
        size_t junk;              // bytes of junk before the record
        int64_t sequenceFromDue;  // the record's sequence number against the one due
        ImageState state;
        const char* reason;     // part of the fault reason
        bool lastKept = false;  // damage at the end, kept for an explicit repair
    };
    const Case cases[] = {
        {.name = "a record that skips a sequence number",
         .junk = 0,
         .sequenceFromDue = 1,
         .state = ImageState::Corrupt,
         .reason = "out of sequence (7 where 6 was due)"},
        {.name = "junk, then the record that was due",
         .junk = 13,
         .sequenceFromDue = 0,
         .state = ImageState::Corrupt,
         .reason = "a valid record follows at offset "},
        {.name = "junk, then a later record",
         .junk = 13,
         .sequenceFromDue = 2,
         .state = ImageState::Corrupt,
         .reason = "a valid record follows at offset "},
        // An older record of this volume again, or junk, at the very end: no crash leaves
        // that (a torn append is short or zeros), so it is kept as damage, not cut, and
        // the record itself is not used either.
        {.name = "a stale copy of an earlier record",
         .junk = 0,
         .sequenceFromDue = -3,
         .state = ImageState::Corrupt,
         .reason = "out of sequence (3 where 6 was due)",
         .lastKept = true},
        {.name = "junk, then a stale copy",
         .junk = 13,
         .sequenceFromDue = -3,
         .state = ImageState::Corrupt,
         .reason = "no record header",
         .lastKept = true},
    };
    auto base = diskHoldingA();
    const uint64_t due = countRecords(base->bytes);
    ASSERT_EQ(due, 6u) << "the expected texts assume this";
    const uint64_t at = base->bytes.size();
    for (const Case& c : cases) {
        auto disk = copyOf(*base);
        disk->bytes.insert(disk->bytes.end(), c.junk, 0x55);
        RecordHeader h;
        h.sequence = static_cast<uint64_t>(static_cast<int64_t>(due) + c.sequenceFromDue);
        h.volumeTag = loadTag(disk->bytes);
        h.type = static_cast<uint16_t>(RecordType::Directory);
        std::vector<uint8_t> record = frameRecord(h, encode(DirectoryRecord{1, 0, 0, 0, "X"}));
        disk->bytes.insert(disk->bytes.end(), record.begin(), record.end());
        const std::vector<uint8_t> image = disk->bytes;

        volume::CheckReport r = check(disk);
        EXPECT_EQ(r.state, c.state) << c.name << ": " << r.faultReason;
        EXPECT_EQ(r.faultOffset, at) << c.name;
        EXPECT_NE(r.faultReason.find(c.reason), std::string::npos)
            << c.name << ": " << r.faultReason;
        if (c.junk && c.state == ImageState::Corrupt && !c.lastKept) {
            EXPECT_NE(r.faultReason.find(std::to_string(at + c.junk)), std::string::npos)
                << c.name << ": " << r.faultReason;
        }
        Status e;
        auto vol = mountDisk(disk, e);
        ASSERT_TRUE(vol) << c.name;
        EXPECT_EQ(readAll(*vol, {"A"}, 1, e), "one") << c.name;
        bool damaged = c.state == ImageState::Corrupt;
        EXPECT_EQ(vol->readOnly(), damaged) << c.name;
        EXPECT_EQ(vol->makeDirectory({"Y"}, 0, 0), damaged ? Code::Corrupt : Code::Ok) << c.name;
        // Damage costs only what it touches: a record after it that verifies is used.
        EXPECT_EQ(vol->isDirectory({"X"}), damaged && !c.lastKept) << c.name;
        EXPECT_EQ(r.damagedLast, c.lastKept ? std::optional<uint64_t>(at) : std::nullopt) << c.name;
        vol.reset();
        if (damaged) {
            EXPECT_EQ(disk->bytes, image) << c.name << ": a damaged image is never cut";
        }
    }
}

// One damaged record in the middle of an image loses only what depends on it: a version
// written after it, whose own records are whole, stays readable.
TEST(Recovery, DamageInTheMiddleCostsOnlyWhatItTouches) {
    using namespace volume;
    auto base = initialisedWith({{"A", "first file"}, {"B", "second file"}});
    // Records: volume, init, file A, version A, data A, commit A, file B, ...
    const std::vector<uint64_t> at = recordOffsets(base->bytes);
    ASSERT_EQ(at.size(), 10u);
    enum class A { Gone, Unreadable, Incomplete };
    struct Case {
        const char* name;
        size_t record;          // the damaged record
        size_t byte;            // the byte flipped in it
        A a;                    // what becomes of \A
        bool writable = false;  // later appends depend on no damaged record
    } cases[] = {
        {.name = "A's data",
         .record = 4,
         .byte = kHeaderSize + 2,
         .a = A::Unreadable,
         .writable = true},
        {.name = "A's data record header", .record = 4, .byte = 9, .a = A::Incomplete},
        {.name = "A's commit", .record = 5, .byte = 9, .a = A::Incomplete},
        {.name = "A's version record", .record = 3, .byte = kHeaderSize + 1, .a = A::Gone},
        {.name = "A's file record", .record = 2, .byte = 8, .a = A::Gone},
    };
    for (const Case& c : cases) {
        auto disk = copyOf(*base);
        disk->bytes[at[c.record] + c.byte] ^= 0x40;
        volume::CheckReport r = check(disk);
        EXPECT_EQ(r.state, ImageState::Corrupt) << c.name;
        EXPECT_EQ(r.faultOffset, at[c.record]) << c.name << ": " << r.faultReason;
        Status e;
        auto vol = mountDisk(disk, e);
        ASSERT_TRUE(vol) << c.name;
        EXPECT_EQ(e, c.writable ? Code::Ok : Code::Corrupt) << c.name;
        // What the damage took whole is counted, though no listing shows it.
        EXPECT_EQ(vol->damageFound().any, !c.writable) << c.name;
        EXPECT_EQ(vol->damageFound().versionsLost, c.a == A::Gone ? 1u : 0u) << c.name;
        EXPECT_EQ(readAll(*vol, {"B"}, 1, e), "second file") << c.name;
        EXPECT_EQ(e, Code::Ok) << c.name;
        std::vector<VersionInfo> v;
        Status listed = vol->versions({"A"}, v);
        switch (c.a) {
            case A::Gone:
                EXPECT_EQ(listed, Code::NotFound) << c.name;
                break;
            case A::Unreadable:
                ASSERT_EQ(v.size(), 1u) << c.name;
                EXPECT_FALSE(v[0].cutByDamage) << c.name << ": its records are all there";
                EXPECT_EQ(v[0].status, 0) << c.name;
                EXPECT_EQ(readAll(*vol, {"A"}, 1, e), "") << c.name;
                EXPECT_EQ(e, Code::Corrupt) << c.name << ": damaged bytes are never served";
                readAll(*vol, {"A"}, 1, e);
                EXPECT_EQ(e, Code::Corrupt) << c.name << ": nor on a second read";
                break;
            case A::Incomplete:
                ASSERT_EQ(v.size(), 1u) << c.name;
                EXPECT_NE(v[0].status, 0) << c.name << ": a version cut by damage is not whole";
                EXPECT_EQ(cutByDamage(*vol), std::vector<std::string>{"\\A[1]"}) << c.name;
                EXPECT_EQ(
                    std::string("first file").compare(0, v[0].size, readAll(*vol, {"A"}, 1, e)), 0)
                    << c.name;
                break;
        }
        EXPECT_EQ(vol->readOnly(), !c.writable) << c.name;
        if (!c.writable) continue;
        // The volume takes new work, and the check still names the damaged record.
        ASSERT_EQ(writeVersion(*vol, {"C"}, "third file"), Code::Ok) << c.name;
        EXPECT_EQ(readAll(*vol, {"C"}, 1, e), "third file") << c.name;
        vol.reset();
        vol = mountDisk(disk, e);
        EXPECT_EQ(readAll(*vol, {"C"}, 1, e), "third file") << c.name;
        r = check(disk);
        EXPECT_EQ(r.state, ImageState::Corrupt) << c.name;
        EXPECT_EQ(r.faultOffset, at[c.record]) << c.name << ": " << r.faultReason;
    }
}

// The mount names the first damage it met and counts the rest.
TEST(Recovery, TheMountNamesTheFirstDamageAndCountsTheRest) {
    using namespace volume;
    auto base = blankDisk();
    {
        Status e;
        auto vol = mountDisk(base, e);
        ASSERT_EQ(vol->initialise("T", 0, 0), Code::Ok);
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
            ASSERT_EQ(vol->makeDirectory({name}, 0, 0), Code::Ok);
    }
    // Records: volume, init, then a directory each; every other one is damaged, so that
    // a whole record follows each damaged one.
    const std::vector<uint64_t> at = recordOffsets(base->bytes);
    ASSERT_EQ(at.size(), 8u);
    struct Case {
        size_t damaged;
        const char* more;  // after the first damage's words, "" for nothing
    } cases[] = {{1, ""}, {2, " (and 1 more)"}, {3, " (and 2 more)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        auto disk = copyOf(*base);
        for (size_t i = 0; i < c.damaged; ++i) disk->bytes[at[2 + 2 * i] + 9] ^= 0x40;
        Status e;
        ASSERT_TRUE(mountDisk(disk, e));
        EXPECT_EQ(e, Code::Corrupt);
        const std::string first =
            "committed data damaged at offset " + std::to_string(at[2]) + ": ";
        EXPECT_EQ(e.message().rfind(first, 0), 0u) << e.message();
        EXPECT_NE(e.message().find(std::string(c.more) + "; the volume is read-only"),
                  std::string::npos)
            << e.message();
        EXPECT_EQ(e.message().find(" more)") == std::string::npos, c.damaged == 1) << e.message();
    }
}

// A version whose own record damage took is listed nowhere, yet counted: by the id a
// later version skips, or, for the last, by its data and commit records that survive.
TEST(Recovery, VersionsTheDamageTookWholeAreCounted) {
    using namespace volume;
    auto base = initialisedWith({{"A", "A"}, {"B", "B"}, {"C", "C"}});
    std::vector<uint64_t> versionRecords;
    for (uint64_t x : recordOffsets(base->bytes))
        if (common::loadU16(base->bytes.data() + x + 28) ==
            static_cast<uint16_t>(RecordType::Version))
            versionRecords.push_back(x);
    ASSERT_EQ(versionRecords.size(), 3u);
    struct Case {
        const char* name;
        std::vector<size_t> damaged;  // which version records
        std::vector<std::string> left;
    } cases[] = {
        {"the first, whose id the next skips", {0}, {"B", "C"}},
        {"the last, known by its data and commit", {2}, {"A", "B"}},
        {"two", {0, 2}, {"B"}},
    };
    for (const Case& c : cases) {
        auto disk = copyOf(*base);
        for (size_t i : c.damaged) disk->bytes[versionRecords[i] + kHeaderSize + 1] ^= 0x40;
        Status e;
        auto vol = mountDisk(disk, e);
        ASSERT_TRUE(vol) << c.name;
        EXPECT_EQ(e, Code::Corrupt) << c.name;
        std::vector<std::string> left;
        for (const char* name : {"A", "B", "C"}) {
            std::vector<VersionInfo> v;
            if (vol->versions({name}, v).ok() && !v.empty()) left.push_back(name);
        }
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_TRUE(vol->damageFound().any) << c.name;
        EXPECT_EQ(vol->damageFound().versionsLost, c.damaged.size()) << c.name;
    }
}

TEST(Recovery, RecordLikeBytesAfterABreakCostBoundedWork) {
    // A break followed by many headers that pass every check but the payload's, each
    // claiming a payload as long as any may be: verifying them all would read and
    // checksum a mebibyte per header. The search gives up within a bounded budget and
    // the bytes are kept as damage, never cut as a torn tail.
    using namespace volume;
    auto disk = diskHoldingA();
    const uint64_t at = disk->bytes.size();
    RecordHeader h;
    h.sequence = countRecords(disk->bytes) + 1;
    h.volumeTag = loadTag(disk->bytes);
    h.type = static_cast<uint16_t>(RecordType::Data);
    h.owner = 1;
    uint8_t header[kHeaderSize];
    encodeHeader(h, std::vector<uint8_t>(kMaxPayload, 0x11), header);
    disk->bytes.push_back(0x55);
    for (int i = 0; i < 40000; ++i) disk->bytes.insert(disk->bytes.end(), header, header + 40);
    const std::vector<uint8_t> image = disk->bytes;

    volume::CheckReport r = check(disk);
    EXPECT_EQ(r.state, ImageState::Corrupt) << r.faultReason;
    EXPECT_EQ(r.faultOffset, at);
    Status e;
    auto vol = mountDisk(disk, e);
    ASSERT_TRUE(vol);
    EXPECT_EQ(e, Code::Corrupt);
    EXPECT_EQ(readAll(*vol, {"A"}, 1, e), "one");
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Corrupt);
    vol.reset();
    EXPECT_EQ(disk->bytes, image);
}

}  // namespace
}  // namespace volume_test
