// The optical drive under DOS's file calls: versions by suffix, new versions by
// create/write/close, the write-once refusals, attributes, listing, label, free space.
#include <gtest/gtest.h>

#include <filesystem>

#include "optical_machine.h"
#include "support/file_storage.h"

namespace {

using optical_test::dosPath;
using optical_test::OpticalMachine;
using pc::DosError;

// Opens, reads, creates and lists files on an optical drive through its DOS-style calls, then
// checks the answers against what the image recorded. The fixture builds one directory, DIR, with
// three versions of A.DAT, and each test gets its own copy, so a version added or erased in one
// test is not seen by the next. Calls go through m.drive(), which returns a value and a DOS error
// together. Files opened or created there are used as handles until their close. Where DOS's view
// is not enough, the tests look below it with m.versions(), the volume or its store.
struct DosFilesTest : ::testing::Test {
    DosFilesTest() {
        m.makeDirectory({"DIR"}, 0x4000, 0x0A40);
        // Three writes to one name give versions 1, 2 and 3. Text, time and date differ each time,
        // so a check can tell which version answered.
        m.write({"DIR", "A.DAT"}, "first", 0x1000, 0x0A61);
        m.write({"DIR", "A.DAT"}, "second", 0x2000, 0x0A62);
        m.write({"DIR", "A.DAT"}, "third!", 0x3000, 0x0A63);
    }
    OpticalMachine m;
};

TEST_F(DosFilesTest, VersionSuffixesOpenThatVersionForReading) {
    struct Case {
        std::string suffix;
        std::string bytes;
        DosError error;
    };
    // No suffix and [.] both mean the newest version, and leading zeros do not matter. A number
    // without a version, a wildcard, a letter and 65536, which does not fit in 16 bits, all give
    // FileNotFound.
    const Case cases[] = {
        {"", "third!", DosError::None},          {"[.]", "third!", DosError::None},
        {"[1]", "first", DosError::None},        {"[2]", "second", DosError::None},
        {"[3]", "third!", DosError::None},       {"[00002]", "second", DosError::None},
        {"[4]", "", DosError::FileNotFound},     {"[0]", "", DosError::FileNotFound},
        {"[*]", "", DosError::FileNotFound},     {"[X]", "", DosError::FileNotFound},
        {"[65536]", "", DosError::FileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        DosError error;
        // A refused version reads as an empty string, so the error is checked as well as the
        // bytes.
        EXPECT_EQ(m.read({"DIR", "A.DAT"}, c.suffix, &error), c.bytes);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(DosFilesTest, AnOpenedVersionKeepsItsDateAndCanBeSought) {
    auto opened = m.drive().open(dosPath({"DIR", "A.DAT"}, "[2]"), 0);
    ASSERT_TRUE(opened.ok());
    auto stamp = opened.value->timestamp();
    ASSERT_TRUE(stamp.ok());
    // The time is in the low word and the date in the high word, so version 2 gives 0x0A622000.
    EXPECT_EQ(stamp.value, 0x2000u | (0x0A62u << 16));
    // The second argument is DOS's seek origin: 0 start, 1 current place, 2 end. The end of
    // "second" is 6, and three back from there is 3.
    EXPECT_EQ(opened.value->seek(0, 2).value, 6u);
    EXPECT_EQ(opened.value->seek(-3, 1).value, 3u);
    uint8_t buffer[8];
    auto r = opened.value->read(buffer);
    ASSERT_TRUE(r.ok());
    // Reading from place 3 stops at the end of the version: 3 bytes arrive although the buffer
    // holds 8.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), r.value), "ond");
    EXPECT_EQ(opened.value->seek(-1, 0).error, DosError::SeekError);
    // Nothing about a recorded version can be changed through its handle.
    uint8_t byte = 'x';
    EXPECT_EQ(opened.value->write({&byte, 1}).error, DosError::AccessDenied);
    EXPECT_EQ(opened.value->setTimestamp(0, 0x21), DosError::AccessDenied);
    EXPECT_EQ(opened.value->close(), DosError::None);
    // The first close ends the handle, so a second one is an error and not a silent success.
    EXPECT_EQ(opened.value->close(), DosError::InvalidHandle);
}

TEST_F(DosFilesTest, WriteOnceRefusals) {
    // The low three bits of a DOS open mode are the access: 1 writes, 2 reads and writes. 0x41 and
    // 0x12 add sharing bits above them, which must not hide the write access.
    for (uint8_t mode : {1, 2, 0x41, 0x12}) {
        SCOPED_TRACE(int(mode));
        EXPECT_EQ(m.drive().open(dosPath({"DIR", "A.DAT"}), mode).error, DosError::AccessDenied);
        EXPECT_EQ(m.drive().open(dosPath({"DIR", "A.DAT"}, "[1]"), mode).error,
                  DosError::AccessDenied);
    }
    // A version cannot be made by naming it, nor a file where a directory is.
    EXPECT_EQ(m.drive().create(dosPath({"DIR", "A.DAT"}, "[4]"), 0x20).error,
              DosError::AccessDenied);
    EXPECT_EQ(m.drive().create(dosPath({"DIR"}), 0x20).error, DosError::AccessDenied);
    EXPECT_EQ(m.drive().create(dosPath({}), 0x20).error, DosError::AccessDenied);
    // Attribute 0x10 marks a directory and 0x08 a volume label; create makes neither.
    EXPECT_EQ(m.drive().create(dosPath({"DIR", "B.DAT"}), 0x10).error, DosError::AccessDenied);
    EXPECT_EQ(m.drive().create(dosPath({"DIR", "B.DAT"}), 0x08).error, DosError::AccessDenied);
    EXPECT_EQ(m.drive().open(dosPath({"DIR"}), 0).error, DosError::AccessDenied);
    // The refused calls left no trace: still the fixture's three versions.
    EXPECT_EQ(m.versions({"DIR", "A.DAT"}).size(), 3u);
}

TEST_F(DosFilesTest, MissingNamesGiveFileOrPathNotFound) {
    // A missing last name is FileNotFound; a missing directory before it is PathNotFound, for
    // create too.
    EXPECT_EQ(m.drive().open(dosPath({"DIR", "NONE.DAT"}), 0).error, DosError::FileNotFound);
    EXPECT_EQ(m.drive().open(dosPath({"NODIR", "A.DAT"}), 0).error, DosError::PathNotFound);
    EXPECT_EQ(m.drive().create(dosPath({"NODIR", "A.DAT"}), 0x20).error, DosError::PathNotFound);
    EXPECT_EQ(m.drive().attributes(dosPath({"DIR", "NONE.DAT"})).error, DosError::FileNotFound);
    EXPECT_EQ(m.drive().attributes(dosPath({"NODIR", "A.DAT"})).error, DosError::PathNotFound);
    EXPECT_EQ(m.drive().list(dosPath({"NODIR"})).error, DosError::PathNotFound);
}

TEST_F(DosFilesTest, CreateWriteCloseAddsACompleteVersion) {
    // Creating an existing name does not empty it as on an ordinary DOS disk: it begins version 4
    // beside the other three.
    auto created = m.drive().create(dosPath({"DIR", "A.DAT"}), 0x20);
    ASSERT_TRUE(created.ok());
    std::string bytes = "fourth version";
    auto w = created.value->write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.value, bytes.size());
    // Only the end can be written: a place before it can be sought, never written, and
    // there is nothing past it.
    EXPECT_EQ(created.value->seek(0, 0).value, 0u);
    EXPECT_EQ(created.value->write({reinterpret_cast<const uint8_t*>("x"), 1}).error,
              DosError::AccessDenied);
    EXPECT_EQ(created.value->seek(1, 2).error, DosError::AccessDenied);
    // Back at the end, place 14, so the refused write added nothing.
    EXPECT_EQ(created.value->seek(0, 2).value, bytes.size());
    // Recorded at once, incomplete until the close.
    auto versions = m.versions({"DIR", "A.DAT"});
    ASSERT_EQ(versions.size(), 4u);
    // The newest version comes first in the list, and a status other than 0 marks it incomplete.
    EXPECT_NE(versions[0].status, 0);
    // The stamp is set while the handle is open; the checks after the close find it on the
    // recorded version.
    EXPECT_EQ(created.value->setTimestamp(0x5000, 0x0A64), DosError::None);
    EXPECT_EQ(created.value->close(), DosError::None);
    versions = m.versions({"DIR", "A.DAT"});
    EXPECT_EQ(versions[0].number, 4);
    EXPECT_EQ(versions[0].status, 0);
    EXPECT_EQ(versions[0].time, 0x5000);
    EXPECT_EQ(versions[0].date, 0x0A64);
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, ""), bytes);
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, "[3]"), "third!");
}

TEST_F(DosFilesTest, AFullVolumeGivesAShortWrite) {
    OpticalMachine small(64 * 1024);
    auto created = small.drive().create(dosPath({"BIG.DAT"}), 0x20);
    ASSERT_TRUE(created.ok());
    std::vector<uint8_t> block(100 * 1024, 0x5A);
    auto w = created.value->write(block);
    // A full disk is no error in DOS: the write succeeds with a count below the one asked for, and
    // the next one takes 0 bytes.
    EXPECT_TRUE(w.ok());
    EXPECT_LT(w.value, block.size());
    auto again = created.value->write(block);
    EXPECT_EQ(again.value, 0u);
    EXPECT_EQ(created.value->close(), DosError::None);
    EXPECT_EQ(small.drive().freeSpace().value.availableClusters, 0);
}

// A program writing a byte at a time (PROMOTE's smallest copy buffer, any DOS program
// writing small pieces) costs the image what one large write would: the bytes gather
// into whole data records. A crash part way leaves an incomplete version holding a
// prefix of what was written, never other bytes.
TEST_F(DosFilesTest, SmallWritesGatherIntoWholeRecords) {
    constexpr size_t kWrites = 100'000;
    std::string bytes(kWrites, '\0');
    // The repeating alphabet makes a lost, doubled or swapped byte show up in the comparisons.
    for (size_t i = 0; i < kWrites; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    auto imageSize = [&] { return std::filesystem::file_size(m.image()); };
    // Taken before the create, so the growth measured later includes the file's own records.
    const uint64_t before = imageSize();
    auto created = m.drive().create(dosPath({"ONEBYTE.DAT"}), 0x20);
    ASSERT_TRUE(created.ok());
    for (size_t i = 0; i < kWrites; ++i) {
        auto w = created.value->write({reinterpret_cast<const uint8_t*>(&bytes[i]), 1});
        ASSERT_TRUE(w.ok() && w.value == 1u) << "write " << i;
    }
    // Cut here, the image holds an incomplete version whose bytes are a prefix.
    std::filesystem::path crashed = m.directory() / "crashed.img";
    // Copied before the close, so bytes not yet written out to the image are absent from the copy,
    // as after a crash.
    std::filesystem::copy_file(m.image(), crashed);
    ASSERT_EQ(created.value->close(), DosError::None);
    EXPECT_EQ(m.read({"ONEBYTE.DAT"}, ""), bytes);
    // One record's framing per megabyte of data, plus the file's own records.
    EXPECT_LT(imageSize() - before, kWrites + 400) << "bytes on the image for " << kWrites;

    volume::Status error;
    // The copy is mounted as a volume of its own, while the drive keeps using the original image.
    auto copy = volume::Volume::mount(testing_support::fileStorage(crashed.string(), false, true),
                                      0, error);
    ASSERT_TRUE(copy);
    EXPECT_EQ(error, volume::Code::Ok) << error;
    std::vector<volume::VersionInfo> versions;
    ASSERT_EQ(copy->versions({"ONEBYTE.DAT"}, versions), volume::Code::Ok);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_NE(versions[0].status, 0);
    std::vector<uint8_t> got(versions[0].size);
    uint32_t count = 0;
    ASSERT_EQ(copy->read({"ONEBYTE.DAT"}, 0, 0, got, count), volume::Code::Ok);
    // How much had reached the image is left open: the bytes read need only match the same number
    // from the start.
    EXPECT_EQ(std::string(got.begin(), got.begin() + count), bytes.substr(0, count));
}

TEST_F(DosFilesTest, AttributesListingAndIsDirectory) {
    EXPECT_EQ(m.drive().attributes(dosPath({"DIR"})).value, 0x10);
    EXPECT_EQ(m.drive().attributes(dosPath({"DIR", "A.DAT"})).value, 0x20);
    EXPECT_EQ(m.drive().attributes(dosPath({"DIR", "A.DAT"}, "[2]")).value, 0x20);
    // The file exists, but the suffix asks for a version it does not have.
    EXPECT_EQ(m.drive().attributes(dosPath({"DIR", "A.DAT"}, "[7]")).error, DosError::FileNotFound);
    EXPECT_TRUE(m.drive().isDirectory(dosPath({})));
    EXPECT_TRUE(m.drive().isDirectory(dosPath({"DIR"})));
    EXPECT_FALSE(m.drive().isDirectory(dosPath({"DIR", "A.DAT"})));
    EXPECT_FALSE(m.drive().isDirectory(dosPath({"NODIR"})));

    auto root = m.drive().list(dosPath({}));
    ASSERT_TRUE(root.ok());
    ASSERT_EQ(root.value.size(), 1u);
    EXPECT_EQ(root.value[0].name, "DIR");
    EXPECT_EQ(root.value[0].attributes, 0x10);
    EXPECT_EQ(root.value[0].date, 0x0A40);
    auto dir = m.drive().list(dosPath({"DIR"}));
    ASSERT_TRUE(dir.ok());
    // Three versions make one directory entry, with the size, time and date of the newest.
    ASSERT_EQ(dir.value.size(), 1u);
    EXPECT_EQ(dir.value[0].name, "A.DAT");
    EXPECT_EQ(dir.value[0].attributes, 0x20);
    EXPECT_EQ(dir.value[0].size, 6u);  // the newest version
    EXPECT_EQ(dir.value[0].time, 0x3000);
    EXPECT_EQ(dir.value[0].date, 0x0A63);
}

TEST_F(DosFilesTest, AnErasedVersionIsGoneAlsoForAnOpenHandle) {
    auto opened = m.drive().open(dosPath({"DIR", "A.DAT"}), 0);
    ASSERT_TRUE(opened.ok());
    // This erases directly in the store, beneath the drive, so the volume is told of the change
    // before the drive is used again.
    ASSERT_EQ(m.drive().volume().store().eradicate({"DIR", "A.DAT"}, true), volume::Code::Ok);
    m.drive().volume().changed();
    uint8_t buffer[8];
    auto r = opened.value->read(buffer);
    // The handle was opened before the erase, yet its read fails and does not return the old
    // bytes.
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.value, 0u);
    auto dir = m.drive().list(dosPath({"DIR"}));
    ASSERT_TRUE(dir.ok());
    EXPECT_TRUE(dir.value.empty());
}

TEST_F(DosFilesTest, LabelAndFreeSpace) {
    EXPECT_EQ(m.drive().volumeLabel(), "TESTVOL");
    auto free = m.drive().freeSpace();
    ASSERT_TRUE(free.ok());
    const pc::FreeSpace& f = free.value;
    EXPECT_EQ(f.bytesPerSector, 512);
    // Widened to 64 bits before multiplying, so the product cannot overflow a narrower type.
    uint64_t cluster = uint64_t{f.bytesPerSector} * f.sectorsPerCluster;
    EXPECT_EQ(f.totalClusters, optical_test::kCapacity / cluster);
    uint64_t freeBytes = m.drive().volume().store().freeBytes();
    // The division rounds down: a remainder smaller than one cluster is not reported as free.
    EXPECT_EQ(f.availableClusters, freeBytes / cluster);
}

}  // namespace
