// What the volume does for its users: initialising, directories, versions, sharing,
// eradication, numbering, capacity, and that all of it survives a remount.
#include <gtest/gtest.h>

#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/check.h"

namespace volume_test {
namespace {

using volume::Error;
using volume::Path;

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
        Error error;
        vol = mountDisk(disk, error, capacity);
        ASSERT_TRUE(vol);
        ASSERT_EQ(error, Error::None);
    }
    void init(const std::string& label = "DEMO") {
        ASSERT_EQ(vol->initialise(label, 1, 2), Error::None);
    }
    // A new version of `file` holding "partial" whose writer goes away without a commit,
    // as it would in a crash.
    void writeCutOff(const Path& file) {
        std::unique_ptr<volume::VersionWriter> writer;
        ASSERT_EQ(vol->createVersion(file, 1, 2, writer), Error::None);
        Error e;
        writer->write({reinterpret_cast<const uint8_t*>("partial"), 7}, e);
    }
    std::vector<uint16_t> numbers(const Path& file) {
        std::vector<volume::VersionInfo> versions;
        EXPECT_EQ(vol->versions(file, versions), Error::None);
        std::vector<uint16_t> out;
        for (const auto& v : versions) out.push_back(v.number);
        return out;
    }
    std::string content(const Path& file, uint16_t number = 0) {
        Error e;
        std::string s = readAll(*vol, file, number, e);
        EXPECT_EQ(e, Error::None);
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
    EXPECT_EQ(vol->list({}, entries), Error::NotInitialised);
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Error::NotInitialised);
    EXPECT_EQ(vol->createVersion({"A"}, 0, 0, writer), Error::NotInitialised);
    EXPECT_EQ(vol->versions({"A"}, versions), Error::NotInitialised);
    EXPECT_EQ(vol->read({"A"}, 0, 0, {&byte, 1}, count), Error::NotInitialised);
    EXPECT_EQ(vol->shareVersion({"A"}, 0, {"B"}, std::nullopt), Error::NotInitialised);
    EXPECT_EQ(vol->eradicate({"A"}, true), Error::NotInitialised);
    init("ARCHIVE01");
    remount();
    EXPECT_TRUE(vol->initialised());
    EXPECT_EQ(vol->label(), "ARCHIVE01");
}

TEST_F(VolumeTest, InitialiseNeverLosesData) {
    init("FIRST");
    ASSERT_EQ(vol->initialise("SECOND", 1, 2), Error::None) << "an empty volume may be relabelled";
    EXPECT_EQ(vol->label(), "SECOND");
    ASSERT_EQ(vol->initialise("", 1, 2), Error::None);
    EXPECT_FALSE(vol->label()) << "no label";

    ASSERT_EQ(writeVersion(*vol, {"A.TXT"}, "keep me"), Error::None);
    EXPECT_EQ(vol->initialise("X", 1, 2), Error::AccessDenied);
    ASSERT_EQ(vol->eradicate({"A.TXT"}, true), Error::None);
    ASSERT_EQ(vol->makeDirectory({"D"}, 1, 2), Error::None);
    EXPECT_EQ(vol->initialise("X", 1, 2), Error::AccessDenied) << "a directory is data too";
    remount();
    EXPECT_EQ(vol->initialise("X", 1, 2), Error::AccessDenied);
    EXPECT_TRUE(vol->isDirectory({"D"}));
}

TEST_F(VolumeTest, LabelsAndNamesAreChecked) {
    for (const char* bad : {"MY.DISK", "TWELVE_CHARS", "A*", "TAB\t"})
        EXPECT_EQ(vol->initialise(bad, 0, 0), Error::InvalidName) << bad;
    init("MY DISK 01");
    std::unique_ptr<volume::VersionWriter> writer;
    for (const char* bad : {"", "lower.txt", "NINECHARS", "A.TOOL", "A.", ".A", "A.B.C", "A*.TXT",
                            "A?", "A[1]", "A B", "A\\B", "A:"}) {
        EXPECT_EQ(vol->createVersion({bad}, 0, 0, writer), Error::InvalidName) << bad;
        EXPECT_EQ(vol->makeDirectory({bad}, 0, 0), Error::InvalidName) << bad;
    }
    for (const char* good : {"A", "EIGHTCHR.EXT", "$~!#%&-@.{}_", "X.Y"})
        EXPECT_EQ(writeVersion(*vol, {good}, "x"), Error::None) << good;
}

TEST_F(VolumeTest, DirectoriesAndEntriesInTheOrderMade) {
    init();
    ASSERT_EQ(vol->makeDirectory({"SUB"}, 10, 20), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"Z.TXT"}, "z", 1 << 20, true, 30, 40), Error::None);
    ASSERT_EQ(vol->makeDirectory({"SUB", "INNER"}, 11, 21), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"A.TXT"}, "a1", 1 << 20, true, 50, 60), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"A.TXT"}, "a2", 1 << 20, true, 70, 80), Error::None);
    EXPECT_EQ(vol->makeDirectory({"NO", "DEEPER"}, 0, 0), Error::PathNotFound);
    EXPECT_EQ(vol->makeDirectory({"SUB"}, 0, 0), Error::AccessDenied);
    EXPECT_EQ(vol->makeDirectory({"A.TXT"}, 0, 0), Error::AccessDenied);
    std::unique_ptr<volume::VersionWriter> writer;
    EXPECT_EQ(vol->createVersion({"SUB"}, 0, 0, writer), Error::AccessDenied);
    EXPECT_EQ(vol->createVersion({"NO", "A"}, 0, 0, writer), Error::PathNotFound);
    EXPECT_EQ(vol->createVersion({"A.TXT", "B"}, 0, 0, writer), Error::PathNotFound);
    remount();
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Error::None);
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
    ASSERT_EQ(vol->list({"SUB"}, entries), Error::None);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "INNER");
    EXPECT_EQ(vol->list({"A.TXT"}, entries), Error::PathNotFound);
    EXPECT_EQ(vol->list({"NONE"}, entries), Error::PathNotFound);
    EXPECT_TRUE(vol->isDirectory({}));
    EXPECT_TRUE(vol->isDirectory({"SUB", "INNER"}));
    EXPECT_FALSE(vol->isDirectory({"A.TXT"}));
    EXPECT_FALSE(vol->isDirectory({"NONE"}));
}

TEST_F(VolumeTest, VersionsNewestFirstWithSizesAndTimes) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"R.TXT"}, "one", 1 << 20, true, 100, 200), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"R.TXT"}, "second", 2, true, 101, 201), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"R.TXT"}, "", 1, true, 102, 202), Error::None);
    remount();
    std::vector<volume::VersionInfo> versions;
    ASSERT_EQ(vol->versions({"R.TXT"}, versions), Error::None);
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
    EXPECT_EQ(vol->read({"R.TXT"}, 4, 0, buffer, count), Error::NotFound);
    EXPECT_EQ(vol->read({"NONE"}, 0, 0, buffer, count), Error::NotFound);
    EXPECT_EQ(vol->read({"NO", "R.TXT"}, 0, 0, buffer, count), Error::PathNotFound);
    ASSERT_EQ(vol->read({"R.TXT"}, 2, 4, buffer, count), Error::None);
    EXPECT_EQ(count, 2u) << "a read past part of the end gives what is there";
    ASSERT_EQ(vol->read({"R.TXT"}, 2, 6, buffer, count), Error::None);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(vol->read({"R.TXT"}, 2, 1000, buffer, count), Error::None);
    EXPECT_EQ(count, 0u);
}

TEST_F(VolumeTest, TimestampSetBeforeCommitWins) {
    init();
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"T"}, 5, 6, writer), Error::None);
    writer->setTimestamp(7, 8);
    ASSERT_EQ(writer->commit(), Error::None);
    EXPECT_EQ(writer->commit(), Error::AccessDenied) << "a version is committed once";
    Error e;
    EXPECT_EQ(writer->write({reinterpret_cast<const uint8_t*>("x"), 1}, e), 0u);
    EXPECT_EQ(e, Error::AccessDenied) << "a complete version is never written again";
    remount();
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(vol->versions({"T"}, v), Error::None);
    EXPECT_EQ(v[0].time, 7);
    EXPECT_EQ(v[0].date, 8);
}

TEST_F(VolumeTest, ReadsAcrossManyDataRecords) {
    init();
    remount(64 << 20);
    std::string big(2'500'000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
    ASSERT_EQ(writeVersion(*vol, {"BIG"}, big, 1'300'000), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"SMALL"}, big.substr(0, 5000), 333), Error::None);
    remount(64 << 20);
    EXPECT_EQ(content({"BIG"}), big);
    EXPECT_EQ(content({"SMALL"}), big.substr(0, 5000));
    std::vector<uint8_t> part(100'000);
    uint32_t count;
    ASSERT_EQ(vol->read({"BIG"}, 1, 1'048'000, part, count), Error::None);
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
    ASSERT_EQ(vol->createVersion({"SMALL"}, 1, 2, writer), Error::None);
    const uint64_t started = disk->bytes.size();
    for (size_t at = 0; at < data.size(); at += 7) {
        Error e;
        size_t n = std::min<size_t>(7, data.size() - at);
        ASSERT_EQ(writer->write({reinterpret_cast<const uint8_t*>(data.data()) + at, n}, e), n);
        ASSERT_EQ(e, Error::None);
    }
    const uint64_t records = (data.size() + volume::kMaxDataPayload - 1) / volume::kMaxDataPayload;
    EXPECT_EQ(disk->bytes.size() - started,
              (records - 1) * (volume::kHeaderSize + volume::kMaxDataPayload))
        << "whole records only, the rest still gathered";
    auto crashed = copyOf(*disk);
    ASSERT_EQ(writer->commit(), Error::None);
    writer.reset();
    EXPECT_LE(disk->bytes.size() - before, data.size() + records * volume::kHeaderSize + 200);
    remount(64 << 20);
    EXPECT_EQ(content({"SMALL"}), data);

    Error error;
    auto after = mountDisk(crashed, error);
    ASSERT_TRUE(after);
    EXPECT_EQ(error, Error::None);
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(after->versions({"SMALL"}, v), Error::None);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NE(v[0].status, 0);
    EXPECT_EQ(v[0].size, (records - 1) * volume::kMaxDataPayload);
    std::string kept = readAll(*after, {"SMALL"}, 0, error);
    EXPECT_EQ(error, Error::None);
    EXPECT_EQ(kept, data.substr(0, v[0].size));
}

TEST_F(VolumeTest, IncompleteVersionKeepsWhatReachedIt) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"A"}, "done"), Error::None);
    writeCutOff({"A"});
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(vol->versions({"A"}, v), Error::None);
    EXPECT_NE(v[0].status, 0) << "incomplete at once, in this session";
    remount();
    ASSERT_EQ(vol->versions({"A"}, v), Error::None);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NE(v[0].status, 0);
    EXPECT_EQ(v[0].size, 7u);
    EXPECT_EQ(v[1].status, 0);
    EXPECT_EQ(content({"A"}), "partial");
    EXPECT_EQ(content({"A"}, 1), "done");
    ASSERT_EQ(writeVersion(*vol, {"A"}, "next"), Error::None);
    EXPECT_EQ(numbers({"A"}), (std::vector<uint16_t>{3, 2, 1}));
}

// A shared version of an incomplete one holds the same cut-off bytes: it is incomplete
// too, when made, after a remount, and when shared again; a share of a complete one
// stays complete.
TEST_F(VolumeTest, ShareOfAnIncompleteVersionIsIncomplete) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"A"}, "done"), Error::None);
    writeCutOff({"A"});
    ASSERT_EQ(vol->shareVersion({"A"}, 0, {"B"}, std::nullopt), Error::None);
    ASSERT_EQ(vol->shareVersion({"B"}, 0, {"C"}, std::nullopt), Error::None);
    ASSERT_EQ(vol->shareVersion({"A"}, 1, {"D"}, std::nullopt), Error::None);
    auto statusOf = [&](const volume::Path& file) {
        std::vector<volume::VersionInfo> v;
        EXPECT_EQ(vol->versions(file, v), Error::None);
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
    ASSERT_EQ(vol->createVersion({"W"}, 1, 2, writer), Error::None);
    Error e;
    writer->write({reinterpret_cast<const uint8_t*>("abc"), 3}, e);
    EXPECT_EQ(content({"W"}), "abc");
    EXPECT_EQ(vol->eradicate({"W"}, false), Error::AccessDenied);
    EXPECT_EQ(vol->shareVersion({"W"}, 0, {"X"}, std::nullopt), Error::AccessDenied);
    ASSERT_EQ(writer->commit(), Error::None);
    EXPECT_EQ(vol->shareVersion({"W"}, 0, {"X"}, std::nullopt), Error::None);
}

TEST_F(VolumeTest, WriterOutlivingItsVolumeFailsSafely) {
    init();
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"W"}, 1, 2, writer), Error::None);
    vol.reset();
    Error e;
    EXPECT_EQ(writer->write({reinterpret_cast<const uint8_t*>("x"), 1}, e), 0u);
    EXPECT_EQ(e, Error::Failed);
    EXPECT_EQ(writer->commit(), Error::Failed);
}

TEST_F(VolumeTest, SharedVersionUsesTheSameBytesWithoutCopying) {
    init();
    std::string data(10'000, 'q');
    ASSERT_EQ(writeVersion(*vol, {"A.DAT"}, data, 1 << 20, true, 11, 12), Error::None);
    ASSERT_EQ(writeVersion(*vol, {"A.DAT"}, "v2"), Error::None);
    ASSERT_EQ(vol->makeDirectory({"D"}, 0, 0), Error::None);
    uint64_t before = disk->bytes.size();
    ASSERT_EQ(vol->shareVersion({"A.DAT"}, 1, {"D", "B.DAT"}, std::nullopt), Error::None);
    EXPECT_LT(disk->bytes.size() - before, 200u) << "no bytes move";
    ASSERT_EQ(
        vol->shareVersion({"A.DAT"}, 1, {"A.DAT"}, std::make_pair<uint16_t, uint16_t>(21, 22)),
        Error::None);
    EXPECT_EQ(vol->shareVersion({"A.DAT"}, 9, {"C"}, std::nullopt), Error::NotFound);
    EXPECT_EQ(vol->shareVersion({"NONE"}, 0, {"C"}, std::nullopt), Error::NotFound);
    EXPECT_EQ(vol->shareVersion({"A.DAT"}, 0, {"D"}, std::nullopt), Error::AccessDenied);
    EXPECT_EQ(vol->shareVersion({"A.DAT"}, 0, {"NO", "C"}, std::nullopt), Error::PathNotFound);
    remount();
    std::vector<volume::VersionInfo> v;
    ASSERT_EQ(vol->versions({"D", "B.DAT"}, v), Error::None);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].size, 10'000u);
    EXPECT_EQ(v[0].time, 11) << "keeps the source's time";
    EXPECT_EQ(v[0].date, 12);
    EXPECT_EQ(v[0].status, 0);
    EXPECT_EQ(content({"D", "B.DAT"}), data);
    EXPECT_EQ(numbers({"A.DAT"}), (std::vector<uint16_t>{3, 2, 1}));
    EXPECT_EQ(content({"A.DAT"}), data) << "version 1 promoted onto itself";
    ASSERT_EQ(vol->versions({"A.DAT"}, v), Error::None);
    EXPECT_EQ(v[0].time, 21);
    EXPECT_EQ(v[0].date, 22);
}

TEST_F(VolumeTest, EradicationAndNumbering) {
    init();
    for (const char* s : {"v1", "v2", "v3"}) ASSERT_EQ(writeVersion(*vol, {"F"}, s), Error::None);
    ASSERT_EQ(vol->eradicate({"F"}, false), Error::None);
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{2, 1}));
    uint32_t count;
    uint8_t b[4];
    EXPECT_EQ(vol->read({"F"}, 3, 0, b, count), Error::NotFound) << "unreadable at once";
    ASSERT_EQ(writeVersion(*vol, {"F"}, "v4"), Error::None);
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{4, 2, 1})) << "numbers are never reused";
    remount();
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{4, 2, 1}));
    EXPECT_EQ(content({"F"}, 2), "v2");

    ASSERT_EQ(vol->eradicate({"F"}, true), Error::None);
    std::vector<volume::VersionInfo> v;
    EXPECT_EQ(vol->versions({"F"}, v), Error::NotFound);
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Error::None);
    EXPECT_TRUE(entries.empty()) << "a file with no versions is not listed";
    EXPECT_EQ(vol->eradicate({"F"}, false), Error::NotFound);
    EXPECT_EQ(vol->eradicate({"NONE"}, true), Error::NotFound);
    ASSERT_EQ(vol->makeDirectory({"D"}, 0, 0), Error::None);
    EXPECT_EQ(vol->eradicate({"D"}, true), Error::AccessDenied);
    EXPECT_EQ(vol->eradicate({"NO", "F"}, true), Error::PathNotFound);

    ASSERT_EQ(writeVersion(*vol, {"F"}, "v5"), Error::None);
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{5}));
    remount();
    EXPECT_EQ(numbers({"F"}), (std::vector<uint16_t>{5}));
}

TEST_F(VolumeTest, NameOfAnErasedFileCanBecomeADirectory) {
    init();
    ASSERT_EQ(writeVersion(*vol, {"N"}, "x"), Error::None);
    ASSERT_EQ(vol->eradicate({"N"}, true), Error::None);
    ASSERT_EQ(vol->makeDirectory({"N"}, 0, 0), Error::None);
    std::unique_ptr<volume::VersionWriter> writer;
    EXPECT_EQ(vol->createVersion({"N"}, 0, 0, writer), Error::AccessDenied);
    remount();
    EXPECT_TRUE(vol->isDirectory({"N"}));
    std::vector<volume::EntryInfo> entries;
    ASSERT_EQ(vol->list({}, entries), Error::None);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].directory);
}

TEST_F(VolumeTest, FullVolumeWritesWhatFitsAndLosesNothing) {
    init();
    remount(4096);
    ASSERT_EQ(writeVersion(*vol, {"KEEP"}, "committed before"), Error::None);
    std::unique_ptr<volume::VersionWriter> writer;
    ASSERT_EQ(vol->createVersion({"BIG"}, 1, 2, writer), Error::None);
    std::vector<uint8_t> data(8192, 'b');
    Error e;
    uint32_t written = writer->write(data, e);
    EXPECT_EQ(e, Error::Full);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 4096u);
    EXPECT_EQ(vol->freeBytes(), 0u);
    EXPECT_EQ(writer->write(data, e), 0u);
    EXPECT_EQ(e, Error::Full);
    EXPECT_EQ(writer->commit(), Error::None) << "what was written can still be closed";
    EXPECT_EQ(vol->makeDirectory({"D"}, 0, 0), Error::Full);
    std::unique_ptr<volume::VersionWriter> another;
    EXPECT_EQ(vol->createVersion({"MORE"}, 0, 0, another), Error::Full);
    remount(4096);
    EXPECT_EQ(content({"KEEP"}), "committed before");
    EXPECT_EQ(content({"BIG"}), std::string(written, 'b'));
    EXPECT_EQ(vol->eradicate({"BIG"}, true), Error::None) << "erasing works on a full volume";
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
        Error e = c.directory ? vol->makeDirectory({"D"}, 0, 0) : vol->initialise("DEMO", 1, 2);
        EXPECT_EQ(e, fits ? Error::None : Error::Full) << c.name;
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
        Error e = vol->createVersion({"FILL"}, 1, 2, writer);
        if (e == Error::Full) {
            EXPECT_LE(disk->bytes.size(), capacity) << where;
            continue;
        }
        ASSERT_EQ(e, Error::None) << where;
        std::vector<uint8_t> data(c.chunk, 'f');
        for (int i = 0; e == Error::None; ++i) {
            ASSERT_LT(i, 1 << 20) << where << ": never full";
            writer->write(data, e);
            ASSERT_LE(disk->bytes.size(), capacity) << where << ", write " << i;
        }
        EXPECT_EQ(e, Error::Full) << where;
        EXPECT_EQ(vol->freeBytes(), capacity - disk->bytes.size()) << where;
        EXPECT_LE(vol->freeBytes(), volume::kHeaderSize) << where << ": room left unused";
        EXPECT_EQ(writer->commit(), Error::None) << where;
        writer.reset();
        remount(capacity);
    }
}

TEST_F(VolumeTest, CapacityComesFromTheImageUnlessMountGivesOne) {
    auto small = std::make_shared<Disk>();
    Error e;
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
    ASSERT_EQ(writeVersion(*vol, {"A"}, "data"), Error::None);
    vol.reset();
    auto view = copyOf(*disk);
    view->readOnly = true;
    Error e;
    auto ro = mountDisk(view, e);
    ASSERT_TRUE(ro);
    EXPECT_EQ(e, Error::None);
    EXPECT_TRUE(ro->readOnly());
    EXPECT_EQ(readAll(*ro, {"A"}, 0, e), "data");
    EXPECT_EQ(ro->makeDirectory({"D"}, 0, 0), Error::AccessDenied);
    std::unique_ptr<volume::VersionWriter> writer;
    EXPECT_EQ(ro->createVersion({"B"}, 0, 0, writer), Error::AccessDenied);
    EXPECT_EQ(ro->eradicate({"A"}, true), Error::AccessDenied);
    auto empty = std::make_shared<Disk>();
    empty->readOnly = true;
    EXPECT_FALSE(mountDisk(empty, e));
    EXPECT_EQ(e, Error::Corrupt);
    remount();
}

}  // namespace
}  // namespace volume_test
