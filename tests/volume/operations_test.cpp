// What the volume does for its users: initialising, directories, versions, sharing,
// eradication, numbering, capacity, and that all of it survives a remount.
#include <gtest/gtest.h>

#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"

namespace volume_test {
namespace {

using volume::Code;
using volume::Path;
using volume::Status;

class VolumeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disk = blankDisk();
        remount();
    }
    void TearDown() override {
        // Every image a test leaves behind must pass the full check.
        vol.reset();
        FaultStorage storage(copyOf(*disk));
        volume::CheckReport report = volume::checkImage(storage);
        EXPECT_EQ(report.state, volume::ImageState::Clean) << report.faultReason;
        EXPECT_FALSE(report.erasureUnfinished);
    }
    void remount(uint64_t capacity = 0) {
        vol.reset();
        Status error;
        vol = mountDisk(disk, error, capacity);
        ASSERT_TRUE(vol);
        ASSERT_EQ(error, Code::Ok);
    }
    void init(const std::string& label = "DEMO") {
        ASSERT_EQ(vol->initialise(label, 1, 2), Code::Ok);
    }
    // A new version of `file` holding "partial" whose writer goes away without a commit,
    // as it would in a crash.
    void writeCutOff(const Path& file) {
        std::unique_ptr<volume::VersionWriter> writer;
        ASSERT_EQ(vol->createVersion(file, 1, 2, writer), Code::Ok);
        Status e;
        writer->write({reinterpret_cast<const uint8_t*>("partial"), 7}, e);
    }
    std::vector<uint16_t> numbers(const Path& file) {
        std::vector<volume::VersionInfo> versions;
        EXPECT_EQ(vol->versions(file, versions), Code::Ok);
        std::vector<uint16_t> out;
        for (const auto& v : versions) out.push_back(v.number);
        return out;
    }
    std::string content(const Path& file, uint16_t number = 0) {
        Status e;
        std::string s = readAll(*vol, file, number, e);
        EXPECT_EQ(e, Code::Ok);
        return s;
    }

    std::shared_ptr<Disk> disk;
    std::unique_ptr<volume::Volume> vol;
};

TEST_F(VolumeTest, BlankVolumeRefusesFileWorkUntilInitialised) {
    EXPECT_FALSE(vol->initialised());
    EXPECT_FALSE(vol->label());
    std::vector<volume::EntryInfo> entries;
    std::vector<volume::VersionInfo> versions;
    std::unique_ptr<volume::VersionWriter> writer;
    uint32_t count;
    uint8_t byte;
    EXPECT_EQ(vol->list({}, entries), Code::NotInitialised);
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::NotInitialised);
    EXPECT_EQ(vol->createVersion({"A"}, 0, 0, writer), Code::NotInitialised);
    EXPECT_EQ(vol->versions({"A"}, versions), Code::NotInitialised);
    EXPECT_EQ(vol->read({"A"}, 0, 0, {&byte, 1}, count), Code::NotInitialised);
    EXPECT_EQ(vol->shareVersion({"A"}, 0, {"B"}, std::nullopt), Code::NotInitialised);
    EXPECT_EQ(vol->eradicate({"A"}, true), Code::NotInitialised);
    init("ARCHIVE01");
    remount();
    EXPECT_TRUE(vol->initialised());
    EXPECT_EQ(vol->label(), "ARCHIVE01");
}

TEST_F(VolumeTest, InitialiseNeverLosesData) {
    init("FIRST");
    ASSERT_EQ(vol->initialise("SECOND", 1, 2), Code::Ok) << "an empty volume may be relabelled";
    EXPECT_EQ(vol->label(), "SECOND");
    ASSERT_EQ(vol->initialise("", 1, 2), Code::Ok);
    EXPECT_FALSE(vol->label()) << "no label";

    ASSERT_EQ(writeVersion(*vol, {"A.TXT"}, "keep me"), Code::Ok);
    EXPECT_EQ(vol->initialise("X", 1, 2), Code::AccessDenied);
    ASSERT_EQ(vol->eradicate({"A.TXT"}, true), Code::Ok);
    ASSERT_EQ(vol->makeDirectory({"D"}, 1, 2), Code::Ok);
    EXPECT_EQ(vol->initialise("X", 1, 2), Code::AccessDenied) << "a directory is data too";
    remount();
    EXPECT_EQ(vol->initialise("X", 1, 2), Code::AccessDenied);
    EXPECT_TRUE(vol->isDirectory({"D"}));
}

TEST_F(VolumeTest, LabelsAndNamesAreChecked) {
    for (const char* bad : {"MY.DISK", "TWELVE_CHARS", "A*", "TAB\t"})
        EXPECT_EQ(vol->initialise(bad, 0, 0), Code::InvalidName) << bad;
    init("MY DISK 01");
    std::unique_ptr<volume::VersionWriter> writer;
    for (const char* bad : {"", "lower.txt", "NINECHARS", "A.TOOL", "A.", ".A", "A.B.C", "A*.TXT",
                            "A?", "A[1]", "A B", "A\\B", "A:"}) {
        EXPECT_EQ(vol->createVersion({bad}, 0, 0, writer), Code::InvalidName) << bad;
        EXPECT_EQ(vol->makeDirectory({bad}, 0, 0), Code::InvalidName) << bad;
    }
    for (const char* good : {"A", "EIGHTCHR.EXT", "$~!#%&-@.{}_", "X.Y"})
        EXPECT_EQ(writeVersion(*vol, {good}, "x"), Code::Ok) << good;
}

TEST_F(VolumeTest, DirectoriesAndEntriesInTheOrderMade) {
    init();
    ASSERT_EQ(vol->makeDirectory({"SUB"}, 10, 20), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"Z.TXT"}, "z", 1 << 20, true, 30, 40), Code::Ok);
    ASSERT_EQ(vol->makeDirectory({"SUB", "INNER"}, 11, 21), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"A.TXT"}, "a1", 1 << 20, true, 50, 60), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"A.TXT"}, "a2", 1 << 20, true, 70, 80), Code::Ok);
    EXPECT_EQ(vol->makeDirectory({"NO", "DEEPER"}, 0, 0), Code::PathNotFound);
    EXPECT_EQ(vol->makeDirectory({"SUB"}, 0, 0), Code::AccessDenied);
    EXPECT_EQ(vol->makeDirectory({"A.TXT"}, 0, 0), Code::AccessDenied);
    std::unique_ptr<volume::VersionWriter> writer;
    EXPECT_EQ(vol->createVersion({"SUB"}, 0, 0, writer), Code::AccessDenied);
    EXPECT_EQ(vol->createVersion({"NO", "A"}, 0, 0, writer), Code::PathNotFound);
    EXPECT_EQ(vol->createVersion({"A.TXT", "B"}, 0, 0, writer), Code::PathNotFound);
    remount();
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Code::Ok);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "SUB");
    EXPECT_TRUE(entries[0].directory);
    EXPECT_EQ(entries[0].time, 10);
    EXPECT_EQ(entries[0].date, 20);
    EXPECT_EQ(entries[1].name, "Z.TXT");
    EXPECT_EQ(entries[1].versionCount, 1);
    EXPECT_EQ(entries[2].name, "A.TXT");
    EXPECT_EQ(entries[2].versionCount, 2);
    EXPECT_EQ(entries[2].time, 70) << "a file shows its newest version's time";
    EXPECT_EQ(entries[2].date, 80);
    ASSERT_EQ(vol->list({"SUB"}, entries), Code::Ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "INNER");
    EXPECT_EQ(vol->list({"A.TXT"}, entries), Code::PathNotFound);
    EXPECT_EQ(vol->list({"NONE"}, entries), Code::PathNotFound);
    EXPECT_TRUE(vol->isDirectory({}));
    EXPECT_TRUE(vol->isDirectory({"SUB", "INNER"}));
    EXPECT_FALSE(vol->isDirectory({"A.TXT"}));
    EXPECT_FALSE(vol->isDirectory({"NONE"}));
}

TEST_F(VolumeTest, VersionsNewestFirstWithSizesAndTimes) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"R.TXT"}, "one", 1 << 20, true, 100, 200), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"R.TXT"}, "second", 2, true, 101, 201), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"R.TXT"}, "", 1, true, 102, 202), Code::Ok);
    remount();
    std::vector<volume::VersionInfo> versions;
    ASSERT_EQ(vol->versions({"R.TXT"}, versions), Code::Ok);
    ASSERT_EQ(versions.size(), 3u);
    struct Expect {
        uint16_t number;
        uint32_t size;
        uint16_t time, date;
    } expected[] = {{3, 0, 102, 202}, {2, 6, 101, 201}, {1, 3, 100, 200}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(versions[i].number, expected[i].number);
        EXPECT_EQ(versions[i].size, expected[i].size);
        EXPECT_EQ(versions[i].time, expected[i].time);
        EXPECT_EQ(versions[i].date, expected[i].date);
        EXPECT_EQ(versions[i].status, 0);
    }
    EXPECT_EQ(content({"R.TXT"}, 1), "one");
    EXPECT_EQ(content({"R.TXT"}, 2), "second");
    EXPECT_EQ(content({"R.TXT"}), "");
    uint32_t count;
    uint8_t buffer[4];
    EXPECT_EQ(vol->read({"R.TXT"}, 4, 0, buffer, count), Code::NotFound);
    EXPECT_EQ(vol->read({"NONE"}, 0, 0, buffer, count), Code::NotFound);
    EXPECT_EQ(vol->read({"NO", "R.TXT"}, 0, 0, buffer, count), Code::PathNotFound);
    ASSERT_EQ(vol->read({"R.TXT"}, 2, 4, buffer, count), Code::Ok);
    EXPECT_EQ(count, 2u) << "a read past part of the end gives what is there";
    ASSERT_EQ(vol->read({"R.TXT"}, 2, 6, buffer, count), Code::Ok);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(vol->read({"R.TXT"}, 2, 1000, buffer, count), Code::Ok);
    EXPECT_EQ(count, 0u);
}

TEST_F(VolumeTest, TimestampSetBeforeCommitWins) {
    init();
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"T"}, 5, 6, writer), Code::Ok);
    writer->setTimestamp(7, 8);
    ASSERT_EQ(writer->commit(), Code::Ok);
    EXPECT_EQ(writer->commit(), Code::AccessDenied) << "a version is committed once";
    Status e;
    EXPECT_EQ(writer->write({reinterpret_cast<const uint8_t*>("x"), 1}, e), 0u);
    EXPECT_EQ(e, Code::AccessDenied) << "a complete version is never written again";
    remount();
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(vol->versions({"T"}, v), Code::Ok);
    EXPECT_EQ(v[0].time, 7);
    EXPECT_EQ(v[0].date, 8);
}

TEST_F(VolumeTest, ReadsAcrossManyDataRecords) {
    init();
    remount(64 << 20);
    std::string big(2'500'000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
    ASSERT_EQ(writeVersion(*vol, {"BIG"}, big, 1'300'000), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"SMALL"}, big.substr(0, 5000), 333), Code::Ok);
    remount(64 << 20);
    EXPECT_EQ(content({"BIG"}), big);
    EXPECT_EQ(content({"SMALL"}), big.substr(0, 5000));
    std::vector<uint8_t> part(100'000);
    uint32_t count;
    ASSERT_EQ(vol->read({"BIG"}, 1, 1'048'000, part, count), Code::Ok);
    ASSERT_EQ(count, part.size());
    EXPECT_EQ(std::string(part.begin(), part.end()), big.substr(1'048'000, 100'000));
}

// Writes of any size make whole data records: the image grows by the data and one
// header a megabyte. Until the commit a crash keeps whole records only, a prefix of the
// bytes, and the version incomplete.
TEST_F(VolumeTest, SmallWritesMakeWholeRecords) {
    init();
    remount(64 << 20);
    std::string data(2'500'000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 4096);
    const uint64_t before = disk->bytes.size();
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"SMALL"}, 1, 2, writer), Code::Ok);
    const uint64_t started = disk->bytes.size();
    for (size_t at = 0; at < data.size(); at += 7) {
        Status e;
        size_t n = std::min<size_t>(7, data.size() - at);
        ASSERT_EQ(writer->write({reinterpret_cast<const uint8_t*>(data.data()) + at, n}, e), n);
        ASSERT_EQ(e, Code::Ok);
    }
    const uint64_t records = (data.size() + volume::kMaxDataPayload - 1) / volume::kMaxDataPayload;
    EXPECT_EQ(disk->bytes.size() - started,
              (records - 1) * (volume::kHeaderSize + volume::kMaxDataPayload))
        << "whole records only, the rest still gathered";
    auto crashed = copyOf(*disk);
    ASSERT_EQ(writer->commit(), Code::Ok);
    writer.reset();
    EXPECT_LE(disk->bytes.size() - before, data.size() + records * volume::kHeaderSize + 200);
    remount(64 << 20);
    EXPECT_EQ(content({"SMALL"}), data);

    Status error;
    auto after = mountDisk(crashed, error);
    ASSERT_TRUE(after);
    EXPECT_EQ(error, Code::Ok);
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(after->versions({"SMALL"}, v), Code::Ok);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NE(v[0].status, 0);
    EXPECT_EQ(v[0].size, (records - 1) * volume::kMaxDataPayload);
    std::string kept = readAll(*after, {"SMALL"}, 0, error);
    EXPECT_EQ(error, Code::Ok);
    EXPECT_EQ(kept, data.substr(0, v[0].size));
}

TEST_F(VolumeTest, IncompleteVersionKeepsWhatReachedIt) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"A"}, "done"), Code::Ok);
    writeCutOff({"A"});
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(vol->versions({"A"}, v), Code::Ok);
    EXPECT_NE(v[0].status, 0) << "incomplete at once, in this session";
    remount();
    ASSERT_EQ(vol->versions({"A"}, v), Code::Ok);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NE(v[0].status, 0);
    EXPECT_EQ(v[0].size, 7u);
    EXPECT_EQ(v[1].status, 0);
    EXPECT_EQ(content({"A"}), "partial");
    EXPECT_EQ(content({"A"}, 1), "done");
    ASSERT_EQ(writeVersion(*vol, {"A"}, "next"), Code::Ok);
    EXPECT_EQ(numbers({"A"}), (std::vector<uint16_t>{3, 2, 1}));
}

// A shared version of an incomplete one holds the same cut-off bytes: it is incomplete
// too, when made, after a remount, and when shared again; a share of a complete one
// stays complete.
TEST_F(VolumeTest, ShareOfAnIncompleteVersionIsIncomplete) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"A"}, "done"), Code::Ok);
    writeCutOff({"A"});
    ASSERT_EQ(vol->shareVersion({"A"}, 0, {"B"}, std::nullopt), Code::Ok);
    ASSERT_EQ(vol->shareVersion({"B"}, 0, {"C"}, std::nullopt), Code::Ok);
    ASSERT_EQ(vol->shareVersion({"A"}, 1, {"D"}, std::nullopt), Code::Ok);
    auto statusOf = [&](const volume::Path& file) {
        std::vector<volume::VersionInfo> v;
        EXPECT_EQ(vol->versions(file, v), Code::Ok);
        return v.empty() ? -1 : int{v[0].status};
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as made" : "after a remount");
        EXPECT_NE(statusOf({"B"}), 0);
        EXPECT_NE(statusOf({"C"}), 0);
        EXPECT_EQ(statusOf({"D"}), 0);
        EXPECT_EQ(content({"B"}), "partial");
        remount();
    }
}

TEST_F(VolumeTest, OpenWriterBlocksEraseAndShareButNotReads) {
    init();
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"W"}, 1, 2, writer), Code::Ok);
    Status e;
    writer->write({reinterpret_cast<const uint8_t*>("abc"), 3}, e);
    EXPECT_EQ(content({"W"}), "abc");
    EXPECT_EQ(vol->eradicate({"W"}, false), Code::AccessDenied);
    EXPECT_EQ(vol->shareVersion({"W"}, 0, {"X"}, std::nullopt), Code::AccessDenied);
    ASSERT_EQ(writer->commit(), Code::Ok);
    EXPECT_EQ(vol->shareVersion({"W"}, 0, {"X"}, std::nullopt), Code::Ok);
}

TEST_F(VolumeTest, WriterOutlivingItsVolumeFailsSafely) {
    init();
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"W"}, 1, 2, writer), Code::Ok);
    vol.reset();
    Status e;
    EXPECT_EQ(writer->write({reinterpret_cast<const uint8_t*>("x"), 1}, e), 0u);
    EXPECT_EQ(e, Code::Failed);
    EXPECT_EQ(writer->commit(), Code::Failed);
}

TEST_F(VolumeTest, SharedVersionUsesTheSameBytesWithoutCopying) {
    init();
    std::string data(10'000, 'q');
    ASSERT_EQ(writeVersion(*vol, {"A.DAT"}, data, 1 << 20, true, 11, 12), Code::Ok);
    ASSERT_EQ(writeVersion(*vol, {"A.DAT"}, "v2"), Code::Ok);
    ASSERT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Ok);
    uint64_t before = disk->bytes.size();
    ASSERT_EQ(vol->shareVersion({"A.DAT"}, 1, {"D", "B.DAT"}, std::nullopt), Code::Ok);
    EXPECT_LT(disk->bytes.size() - before, 200u) << "no bytes move";
    ASSERT_EQ(
        vol->shareVersion({"A.DAT"}, 1, {"A.DAT"}, std::make_pair<uint16_t, uint16_t>(21, 22)),
        Code::Ok);
    EXPECT_EQ(vol->shareVersion({"A.DAT"}, 9, {"C"}, std::nullopt), Code::NotFound);
    EXPECT_EQ(vol->shareVersion({"NONE"}, 0, {"C"}, std::nullopt), Code::NotFound);
    EXPECT_EQ(vol->shareVersion({"A.DAT"}, 0, {"D"}, std::nullopt), Code::AccessDenied);
    EXPECT_EQ(vol->shareVersion({"A.DAT"}, 0, {"NO", "C"}, std::nullopt), Code::PathNotFound);
    remount();
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(vol->versions({"D", "B.DAT"}, v), Code::Ok);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].size, 10'000u);
    EXPECT_EQ(v[0].time, 11) << "keeps the source's time";
    EXPECT_EQ(v[0].date, 12);
    EXPECT_EQ(v[0].status, 0);
    EXPECT_EQ(content({"D", "B.DAT"}), data);
    EXPECT_EQ(numbers({"A.DAT"}), (std::vector<uint16_t>{3, 2, 1}));
    EXPECT_EQ(content({"A.DAT"}), data) << "version 1 promoted onto itself";
    ASSERT_EQ(vol->versions({"A.DAT"}, v), Code::Ok);
    EXPECT_EQ(v[0].time, 21);
    EXPECT_EQ(v[0].date, 22);
}

TEST_F(VolumeTest, EradicationAndNumbering) {
    init();
    for (const char* s : {"v1", "v2", "v3"}) ASSERT_EQ(writeVersion(*vol, {"F"}, s), Code::Ok);
    ASSERT_EQ(vol->eradicate({"F"}, false), Code::Ok);
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{2, 1}));
    uint32_t count;
    uint8_t b[4];
    EXPECT_EQ(vol->read({"F"}, 3, 0, b, count), Code::NotFound) << "unreadable at once";
    ASSERT_EQ(writeVersion(*vol, {"F"}, "v4"), Code::Ok);
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{4, 2, 1})) << "numbers are never reused";
    remount();
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{4, 2, 1}));
    EXPECT_EQ(content({"F"}, 2), "v2");

    ASSERT_EQ(vol->eradicate({"F"}, true), Code::Ok);
    std::vector<volume::VersionInfo> v;
    EXPECT_EQ(vol->versions({"F"}, v), Code::NotFound);
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Code::Ok);
    EXPECT_TRUE(entries.empty()) << "a file with no versions is not listed";
    EXPECT_EQ(vol->eradicate({"F"}, false), Code::NotFound);
    EXPECT_EQ(vol->eradicate({"NONE"}, true), Code::NotFound);
    ASSERT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Ok);
    EXPECT_EQ(vol->eradicate({"D"}, true), Code::AccessDenied);
    EXPECT_EQ(vol->eradicate({"NO", "F"}, true), Code::PathNotFound);

    ASSERT_EQ(writeVersion(*vol, {"F"}, "v5"), Code::Ok);
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{5}));
    remount();
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{5}));
}

TEST_F(VolumeTest, NameOfAnErasedFileCanBecomeADirectory) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"N"}, "x"), Code::Ok);
    ASSERT_EQ(vol->eradicate({"N"}, true), Code::Ok);
    ASSERT_EQ(vol->makeDirectory({"N"}, 0, 0), Code::Ok);
    std::unique_ptr<volume::VersionWriter> writer;
    EXPECT_EQ(vol->createVersion({"N"}, 0, 0, writer), Code::AccessDenied);
    remount();
    EXPECT_TRUE(vol->isDirectory({"N"}));
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Code::Ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].directory);
}

TEST_F(VolumeTest, FullVolumeWritesWhatFitsAndLosesNothing) {
    init();
    remount(4096);
    ASSERT_EQ(writeVersion(*vol, {"KEEP"}, "committed before"), Code::Ok);
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"BIG"}, 1, 2, writer), Code::Ok);
    std::vector<uint8_t> data(8192, 'b');
    Status e;
    uint32_t written = writer->write(data, e);
    EXPECT_EQ(e, Code::Full);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 4096u);
    EXPECT_EQ(vol->freeBytes(), 0u);
    EXPECT_EQ(writer->write(data, e), 0u);
    EXPECT_EQ(e, Code::Full);
    EXPECT_EQ(writer->commit(), Code::Ok) << "what was written can still be closed";
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Code::Full);
    std::unique_ptr<volume::VersionWriter> another;
    EXPECT_EQ(vol->createVersion({"MORE"}, 0, 0, another), Code::Full);
    remount(4096);
    EXPECT_EQ(content({"KEEP"}), "committed before");
    EXPECT_EQ(content({"BIG"}), std::string(written, 'b'));
    EXPECT_EQ(vol->eradicate({"BIG"}, true), Code::Ok) << "erasing works on a full volume";
}

TEST_F(VolumeTest, ALabelOrDirectoryTakesTheLastBytesExactlyAndIsRefusedAByteShort) {
    const uint64_t blank = disk->bytes.size();
    const uint64_t label =
        volume::kHeaderSize + volume::encode(volume::InitRecord{1, 2, "DEMO"}).size();
    const uint64_t directory =
        volume::kHeaderSize + volume::encode(volume::DirectoryRecord{1, 0, 0, 0, "D"}).size();
    struct Case {
        const char* name;
        bool directory;  // else the label
        uint64_t room;   // beyond what the image holds before the record
    } cases[] = {{.name = "label, exactly", .directory = false, .room = label},
                 {.name = "label, a byte short", .directory = false, .room = label - 1},
                 {.name = "directory, exactly", .directory = true, .room = directory},
                 {.name = "directory, a byte short", .directory = true, .room = directory - 1}};
    for (const Case& c : cases) {
        disk->bytes.resize(blank);
        const uint64_t before = blank + (c.directory ? label : 0);
        remount(before + c.room);
        if (c.directory) init();
        ASSERT_EQ(disk->bytes.size(), before) << c.name;
        const bool fits = c.room == (c.directory ? directory : label);
        Status e = c.directory ? vol->makeDirectory({"D"}, 0, 0) : vol->initialise("DEMO", 1, 2);
        EXPECT_EQ(e, fits ? Code::Ok : Code::Full) << c.name;
        EXPECT_EQ(disk->bytes.size(), before + (fits ? c.room : 0)) << c.name;
        remount(before + c.room);
        EXPECT_EQ(c.directory ? vol->isDirectory({"D"}) : vol->initialised(), fits) << c.name;
    }
}

TEST_F(VolumeTest, FillingNeverTakesTheImagePastItsCapacity) {
    init();
    const uint64_t used = disk->bytes.size();
    struct Case {
        uint64_t room;  // capacity above what the image holds
        size_t chunk;   // bytes per write call
    } cases[] = {{.room = 1000, .chunk = 1},    {.room = 1000, .chunk = 7},
                 {.room = 1000, .chunk = 4096}, {.room = 41, .chunk = 100},
                 {.room = 40, .chunk = 100},    {.room = 3 << 20, .chunk = 1 << 20}};
    for (const Case& c : cases) {
        std::string where =
            std::to_string(c.room) + " bytes of room, writes of " + std::to_string(c.chunk);
        disk->bytes.resize(used);
        const uint64_t capacity = used + c.room;
        remount(capacity);
        std::unique_ptr<volume::VersionWriter> writer;
        Status e = vol->createVersion({"FILL"}, 1, 2, writer);
        if (e == Code::Full) {
            EXPECT_LE(disk->bytes.size(), capacity) << where;
            continue;
        }
        ASSERT_EQ(e, Code::Ok) << where;
        std::vector<uint8_t> data(c.chunk, 'f');
        for (int i = 0; e == Code::Ok; ++i) {
            ASSERT_LT(i, 1 << 20) << where << ": never full";
            writer->write(data, e);
            ASSERT_LE(disk->bytes.size(), capacity) << where << ", write " << i;
        }
        EXPECT_EQ(e, Code::Full) << where;
        EXPECT_EQ(vol->freeBytes(), capacity - disk->bytes.size()) << where;
        EXPECT_LE(vol->freeBytes(), volume::kHeaderSize) << where << ": room left unused";
        EXPECT_EQ(writer->commit(), Code::Ok) << where;
        writer.reset();
        remount(capacity);
    }
}

TEST_F(VolumeTest, TheRoomAVersionIsSaidToNeedIsEnoughAndLittleMore) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"OLD"}, "there"), Code::Ok);
    const uint64_t used = disk->bytes.size();
    const uint64_t record = volume::kMaxDataPayload;
    struct Case {
        volume::Path file;  // OLD exists; NEW and D\NEW do not
        uint64_t bytes;
    } cases[] = {{{"NEW"}, 0},      {{"NEW"}, 1},          {{"OLD"}, 1},
                 {{"NEW"}, record}, {{"OLD"}, record + 1}, {{"NEW"}, 3 * record + 7}};
    for (const Case& c : cases) {
        std::string where = volume::showPath(c.file) + ", " + std::to_string(c.bytes) + " bytes";
        disk->bytes.resize(used);
        remount();
        const uint64_t room = vol->roomFor(c.file, c.bytes);
        // Exactly that much free: the version is written whole.
        remount(used + room);
        ASSERT_EQ(vol->freeBytes(), room) << where;
        const uint64_t before = disk->bytes.size();
        std::unique_ptr<volume::VersionWriter> writer;
        ASSERT_EQ(vol->createVersion(c.file, 1, 2, writer), Code::Ok) << where;
        std::vector<uint8_t> data(c.bytes, 'r');
        Status e;
        EXPECT_EQ(writer->write(data, e), c.bytes) << where;
        EXPECT_EQ(e, Code::Ok) << where;
        ASSERT_EQ(writer->commit(), Code::Ok) << where;
        // What it took before its commit, never more than was said, and little less: the
        // records that make it are asked a little more room than they take.
        const uint64_t taken = disk->bytes.size() - before - volume::kHeaderSize -
                               volume::encode(volume::CommitRecord{}).size();
        EXPECT_LE(taken, room) << where;
        EXPECT_GE(taken + 64 + c.file.back().size(), room) << where;
        EXPECT_EQ(content(c.file), std::string(c.bytes, 'r')) << where;
    }
}

TEST_F(VolumeTest, CapacityComesFromTheImageUnlessMountGivesOne) {
    auto small = std::make_shared<Disk>();
    Status e;
    ASSERT_TRUE(mountDisk(small, e, 12345));
    auto again = mountDisk(small, e);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->capacity(), 12345u);
    EXPECT_EQ(mountDisk(small, e, 999)->capacity(), 999u);
    auto fresh = std::make_shared<Disk>();
    EXPECT_EQ(mountDisk(fresh, e)->capacity(), volume::kDefaultCapacity);
}

TEST_F(VolumeTest, ReadOnlyStorageServesReadsAndRefusesChanges) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"A"}, "data"), Code::Ok);
    vol.reset();
    auto view = copyOf(*disk);
    view->readOnly = true;
    Status e;
    auto ro = mountDisk(view, e);
    ASSERT_TRUE(ro);
    EXPECT_EQ(e, Code::Ok);
    EXPECT_TRUE(ro->readOnly());
    EXPECT_EQ(readAll(*ro, {"A"}, 0, e), "data");
    EXPECT_EQ(ro->makeDirectory({"D"}, 0, 0), Code::AccessDenied);
    std::unique_ptr<volume::VersionWriter> writer;
    EXPECT_EQ(ro->createVersion({"B"}, 0, 0, writer), Code::AccessDenied);
    EXPECT_EQ(ro->eradicate({"A"}, true), Code::AccessDenied);
    auto empty = std::make_shared<Disk>();
    empty->readOnly = true;
    EXPECT_FALSE(mountDisk(empty, e));
    EXPECT_EQ(e, Code::Corrupt);
    remount();
}

}  // namespace
}  // namespace volume_test
