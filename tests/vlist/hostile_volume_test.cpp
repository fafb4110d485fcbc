// Whatever a volume holds, every listing line keeps to its 79 columns: values at the
// ends of their ranges, names that fill or overflow their field, incomplete versions,
// files that cannot be read, and an image that cannot be read at all.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "messages/catalogue.h"
#include "optical/listing_line.h"
#include "vlist/fake_volume.h"
#include "vlist/vlist_machine.h"

namespace {

using vlist_test::fakeDirectory;
using vlist_test::fakeFile;
using vlist_test::FakeVolume;
using vlist_test::full;
using vlist_test::VlistMachine;

constexpr uint16_t kAllBits = 0xFFFF;  // month 15, day 31, 2107; 31:63:62
constexpr uint16_t k0205pm = 0x70A0;
constexpr uint16_t kMarch7 = 0x0A67;

// ---- The line on its own ----

struct LineCase {
    const char* name;
    uint16_t country;
    char entryName[20];  // not necessarily terminated
    uint32_t size;
    uint16_t date, time;
    uint8_t status;
    uint16_t version, count;
    bool countForm;
    const char* line;
};

class ListingLineTest : public testing::TestWithParam<LineCase> {
  protected:
    void SetUp() override { m.boot(GetParam().country); }
    VlistMachine m;
};

TEST_P(ListingLineTest, EveryFieldStaysInItsColumns) {
    const LineCase& c = GetParam();
    ListingLine line;
    std::memset(line.text, '#', sizeof line.text);
    blankListingLine(line);
    putEntryName(line, c.entryName, sizeof c.entryName);
    putVersion(line, c.size, c.date, c.time, c.status, c.version, c.count, c.countForm);
    EXPECT_EQ(std::string(line.text), c.countForm ? std::string(c.line) : full(c.line));
    EXPECT_LE(std::strlen(line.text), 79u);
}

INSTANTIATE_TEST_SUITE_P(
    Extremes, ListingLineTest,
    testing::Values(
        // A size over 2 GiB is shown unsigned (signed it would read negative), and its
        // ten digits still end before the date column.
        LineCase{"largestSize", 1, "HUGE.DAT", 4294967295u, kMarch7, k0205pm, 0, 3, 3, true,
                 "HUGE     DAT 4294967295 3/07/85   2:05p   A      3      3 version(s)"},
        LineCase{"twoGiB", 1, "BIG.DAT", 2147483648u, kMarch7, k0205pm, 0, 1, 1, true,
                 "BIG      DAT 2147483648 3/07/85   2:05p   A      1      1 version(s)"},
        LineCase{"emptyFile", 1, "EMPTY", 0, kMarch7, k0205pm, 0, 1, 1, false,
                 "EMPTY               0   3/07/85   2:05p   A      1"},
        // Every field of the date and time words at its highest.
        LineCase{"dateAndTimeBitsAllSet", 1, "ABCDEFGH.XYZ", 4294967295u, kAllBits, kAllBits, 0xFF,
                 65535, 65535, true,
                 "ABCDEFGH XYZ 429496729515/31/07  19:63p   I  65535  65535 version(s)"},
        LineCase{"dateAndTimeBitsAllSetDayFirst", 49, "ABCDEFGH.XYZ", 1, kAllBits, kAllBits, 1,
                 65535, 65535, false, "ABCDEFGH XYZ        1  31.15.07  31.63    I  65535"},
        LineCase{"dateAndTimeBitsAllSetYearFirst", 46, "ABCDEFGH.XYZ", 1, kAllBits, kAllBits, 1,
                 65535, 65535, false, "ABCDEFGH XYZ        1  07-15-31  31.63    I  65535"},
        LineCase{"zeroWords", 1, "Z", 1, 0, 0, 0, 1, 1, false,
                 "Z                   1   0/00/80  12:00a   A      1"},
        LineCase{"lastYearOfTheCentury", 1, "Y", 1, (119 << 9) | (12 << 5) | 31, 0, 0, 1, 1, false,
                 "Y                   1  12/31/99  12:00a   A      1"},
        LineCase{"firstYearAfterTheCentury", 1, "Y", 1, (120 << 9) | (1 << 5) | 1, 0, 0, 1, 1,
                 false, "Y                   1   1/01/00  12:00a   A      1"},
        LineCase{"incompleteVersion", 1, "CUT.TXT", 5, kMarch7, k0205pm, 1, 2, 2, true,
                 "CUT      TXT        5   3/07/85   2:05p   I      2      2 version(s)"},
        // A name that fills all twenty bytes, terminator missing: cut at column 12.
        LineCase{"unterminatedName",
                 1,
                 {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                  'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'},
                 1,
                 kMarch7,
                 k0205pm,
                 0,
                 1,
                 1,
                 false,
                 "ABCDEFGHIJKLM       1   3/07/85   2:05p   A      1"},
        LineCase{"longExtension", 1, "A.BCDEFGHIJK", 1, kMarch7, k0205pm, 0, 1, 1, false,
                 "A        BCDE       1   3/07/85   2:05p   A      1"},
        LineCase{"severalDots", 1, "A.B.C", 1, kMarch7, k0205pm, 0, 1, 1, false,
                 "A        C          1   3/07/85   2:05p   A      1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingLineTest, DirectoryLineWithDateAndTimeBitsAllSet) {
    VlistMachine m;
    m.boot();
    ListingLine line;
    blankListingLine(line);
    putEntryName(line, "ABCDEFGH.XYZ", 20);
    putDirectory(line, kAllBits, kAllBits);
    EXPECT_EQ(std::string(line.text), full("ABCDEFGH XYZ <DIR>     15/31/07  19:63p"));
}

// A translated "version(s)" may be as long as a catalogue slot allows; the line is cut
// at 79 characters.
TEST(ListingLineTest, ALongTranslationOfVersionsIsCutAtTheLineEnd) {
    VlistMachine m;
    m.boot();
    char* slot = const_cast<char*>(messageText(53));
    std::string kept = slot;
    const std::string translated(73, 'v');
    std::memcpy(slot, translated.c_str(), translated.size() + 1);

    ListingLine line;
    blankListingLine(line);
    putEntryName(line, "REPORT.TXT", 20);
    putVersion(line, 812, kMarch7, k0205pm, 0, 3, 3, true);
    std::memcpy(slot, kept.c_str(), kept.size() + 1);

    EXPECT_EQ(std::string(line.text),
              "REPORT   TXT      812   3/07/85   2:05p   A      3      3 " + std::string(21, 'v'));
}

// ---- Through the driver ----

class HostileVolumeTest : public testing::Test {
  protected:
    // E: serves `files` (the image configured for E: is not used).
    void serve(std::vector<vlist_test::FakeFile> files) {
        m.boot();
        pc::machine().dos().mountDrive('E',
                                       std::make_unique<pc::optical::OpticalDrive>(
                                           'E', std::make_unique<FakeVolume>(std::move(files))));
    }
    std::string totals(int files) {
        return "       File(s) " + std::to_string(files) + "      " + m.freeBytes() + " bytes free";
    }
    const std::string heading = "\n   Volume in drive E is FAKE\nDirectory of E:\\\n\n";
    VlistMachine m;
};

volume::VersionInfo version(uint32_t size, uint16_t time, uint16_t date, uint8_t status = 0) {
    volume::VersionInfo v;
    v.size = size;
    v.time = time;
    v.date = date;
    v.status = status;
    return v;
}

TEST_F(HostileVolumeTest, ExtremeValuesFromTheDriverKeepTheLineLayout) {
    serve({fakeFile("ABCDEFGH.XYZ", version(4294967295u, kAllBits, kAllBits, 0xFF), 65535),
           fakeFile("BIG.DAT", version(2147483648u, 0, 0)),
           fakeDirectory("SUBDIREC.TRY", kAllBits, kAllBits),
           fakeFile("CUT", version(5, k0205pm, kMarch7, 1))});
    EXPECT_EQ(m.list("E:\\", /*countForm=*/true),
              heading + "ABCDEFGH XYZ 429496729515/31/07  19:63p   I  65535  65535 version(s)\n" +
                  "BIG      DAT 2147483648 0/00/80  12:00a   A      1      1 version(s)\n" +
                  full("SUBDIREC TRY <DIR>     15/31/07  19:63p") + "\n" +
                  "CUT                 5   3/07/85   2:05p   I      1      1 version(s)\n" +
                  totals(4));
}

TEST_F(HostileVolumeTest, AFileOf65535VersionsIsListedWhole) {
    serve({fakeFile("MANY.DAT", version(1, k0205pm, kMarch7), 65535),
           fakeFile("NEXT.DAT", version(2, k0205pm, kMarch7))});
    std::vector<std::string> lines = vlist_test::linesOf(m.list("E:\\", /*countForm=*/false));
    ASSERT_EQ(lines.size(), 4u + 65535 + 1 + 1);
    EXPECT_EQ(lines[4], full("MANY     DAT        1   3/07/85   2:05p   A  65535"));
    EXPECT_EQ(lines[4 + 65534], full("                    1   3/07/85   2:05p   A      1"));
    EXPECT_EQ(lines[4 + 65535], full("NEXT     DAT        2   3/07/85   2:05p   A      1"));
    // The number of lines needs more than 15 bits.
    EXPECT_EQ(lines.back(), totals(65536));
}

TEST_F(HostileVolumeTest, AFileWhoseVersionsCannotBeReadIsLeftOut) {
    vlist_test::FakeFile broken = fakeFile("BROKEN.DAT", version(1, k0205pm, kMarch7), 3);
    broken.unreadable = true;
    serve({fakeFile("FIRST.DAT", version(1, k0205pm, kMarch7)), broken,
           fakeFile("LAST.DAT", version(1, k0205pm, kMarch7))});
    for (bool countForm : {true, false}) {
        std::string listing = m.list("E:\\", countForm);
        EXPECT_EQ(listing.find("BROKEN"), std::string::npos) << listing;
        EXPECT_NE(listing.find("LAST     DAT"), std::string::npos) << listing;
        EXPECT_NE(listing.find(totals(2)), std::string::npos) << listing;
    }
}

// ---- A real image ----

TEST(ImageVolumeTest, AFileOf65535VersionsThroughTheDriver) {
    VlistMachine m;
    m.prepare(
        "MANY",
        [](volume::Volume& v) {
            for (int n = 0; n < 65535; ++n) VlistMachine::addVersion(v, {"MANY.DAT"}, 0);
            // No number is left for another version.
            std::unique_ptr<volume::VersionWriter> writer;
            EXPECT_EQ(v.createVersion({"MANY.DAT"}, 0, 0, writer), volume::Code::Full);
        },
        64 << 20);
    m.boot();
    const std::string heading = "\n   Volume in drive E is MANY\nDirectory of E:\\\n\n";
    const std::string totals = "      " + m.freeBytes() + " bytes free";
    EXPECT_EQ(m.list("E:\\", /*countForm=*/true),
              heading + "MANY     DAT        0   3/07/85   2:05p   A  65535  65535 version(s)\n" +
                  "       File(s) 1" + totals);

    std::vector<std::string> lines = vlist_test::linesOf(m.list("E:\\", /*countForm=*/false));
    ASSERT_EQ(lines.size(), 4u + 65535 + 1);
    for (int i = 0; i < 65535; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%5d", 65535 - i);
        std::string expected = full(std::string(i == 0 ? "MANY     DAT" : "            ") +
                                    "        0   3/07/85   2:05p   A  " + number);
        if (lines[4 + i] != expected) {
            ADD_FAILURE() << "line " << i << ": " << lines[4 + i];
            break;
        }
    }
    EXPECT_EQ(lines.back(), "       File(s) 65535" + totals);
}

TEST(ImageVolumeTest, ADirectoryOfMoreThan65536FilesIsListedWhole) {
    constexpr int kFiles = 70000;
    auto nameOf = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%07d", i);
        return std::string(name);
    };
    VlistMachine m;
    m.prepare(
        "BIG",
        [&](volume::Volume& v) {
            for (int i = 0; i < kFiles; ++i) VlistMachine::addVersion(v, {nameOf(i)}, 0);
        },
        64 << 20);
    m.boot();
    for (bool countForm : {true, false}) {
        std::vector<std::string> lines = vlist_test::linesOf(m.list("E:\\", countForm));
        ASSERT_EQ(lines.size(), 4u + kFiles + 1) << countForm;
        for (int i = 0; i < kFiles; ++i) {
            if (lines[4 + i].rfind(nameOf(i), 0) != 0) {
                ADD_FAILURE() << "line " << i << ": " << lines[4 + i];
                break;
            }
        }
        EXPECT_EQ(lines.back().rfind("       File(s) " + std::to_string(kFiles), 0), 0u)
            << lines.back();
    }
}

// An image whose committed records fail their checks is served read-only as far as it
// verifies: the listing shows what came before the damage, and the image is unchanged.
TEST(ImageVolumeTest, ADamagedImageIsListedAsFarAsItVerifiesAndLosesNothing) {
    VlistMachine m;
    m.prepare("DAMAGED", [](volume::Volume& v) {
        for (const char* name : {"ONE.DAT", "TWO.DAT", "THREE.DAT"})
            VlistMachine::addVersion(v, {name}, 4000);
    });
    std::string bytes;
    {
        std::ifstream in(m.image(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 8000u);
    bytes[bytes.size() / 2] ^= 0x5A;  // inside the data of a version
    std::ofstream(m.image(), std::ios::binary | std::ios::trunc) << bytes;

    m.boot();
    for (const char* path : {"E:\\", "E:\\ONE.DAT"}) {
        for (bool countForm : {true, false}) {
            std::string listing = m.list(path, countForm);
            EXPECT_EQ(listing.rfind("\n   Volume in drive E is DAMAGED", 0), 0u) << listing;
            EXPECT_NE(listing.find("ONE      DAT     4000   3/07/85   2:05p   A      1"),
                      std::string::npos)
                << listing;
        }
    }
    std::ifstream in(m.image(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

}  // namespace
