// Whole listings compared byte for byte.
#include <gtest/gtest.h>

#include "vlist/vlist_machine.h"

namespace {

using vlist_test::full;

constexpr uint16_t k0205pm = 0x70A0;  // 14:05:00
constexpr uint16_t k0933am = 0x4C20;  // 9:33:00
constexpr uint16_t k0900am = 0x4800;  // 9:00:00
constexpr uint16_t kMarch7 = 0x0A67;  // 7 March 1985
constexpr uint16_t kMarch1 = 0x0A61;  // 1 March 1985
constexpr uint16_t kJan1 = 0x0021;    // 1 January 1980

class ListingGoldenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (fillOnSetUp) fill(1);
    }
    bool fillOnSetUp = true;

    // A directory, a file of three versions and a file whose only version was cut off.
    void fill(uint16_t country) {
        m.boot(country);
        m.initialise("TESTVOL");
        m.makeDirectory({"DIR"}, k0205pm, kMarch7);
        m.write({"REPORT.TXT"}, 100, k0900am, kMarch1);
        m.write({"REPORT.TXT"}, 500, k0933am, kMarch1);
        m.write({"REPORT.TXT"}, 812, k0205pm, kMarch7);
        m.write({"README"}, 5, 0, kJan1, /*close=*/false);
    }
    std::string totals(int files) {
        return "       File(s) " + std::to_string(files) + "      " + m.freeBytes() + " bytes free";
    }

    vlist_test::VlistMachine m;
};

const char* const kHeading =
    "\n   Volume in drive E is TESTVOL\n"
    "Directory of E:\\\n\n";

TEST_F(ListingGoldenTest, CountFormShowsTheNewestVersionAndTheCount) {
    std::string expected =
        std::string(kHeading) + full("DIR          <DIR>      3/07/85   2:05p") + "\n" +
        "REPORT   TXT      812   3/07/85   2:05p   A      3      3 version(s)\n" +
        "README              5   1/01/80  12:00a   I      1      1 version(s)\n" + totals(3);
    EXPECT_EQ(m.list("E:\\", true), expected);
}

TEST_F(ListingGoldenTest, AllVersionsFormNamesAFileOnItsFirstLineOnly) {
    std::string expected = std::string(kHeading) + full("DIR          <DIR>      3/07/85   2:05p") +
                           "\n" + full("REPORT   TXT      812   3/07/85   2:05p   A      3") +
                           "\n" + full("                  500   3/01/85   9:33a   A      2") +
                           "\n" + full("                  100   3/01/85   9:00a   A      1") +
                           "\n" + full("README              5   1/01/80  12:00a   I      1") +
                           "\n" + totals(5);
    EXPECT_EQ(m.list("E:\\", false), expected);
}

TEST_F(ListingGoldenTest, TheExampleLineIsSixtyEightCharactersLong) {
    std::string listing = m.list("E:\\REPORT.TXT", true);
    const std::string line = "REPORT   TXT      812   3/07/85   2:05p   A      3      3 version(s)";
    EXPECT_EQ(line.size(), 68u);
    EXPECT_EQ(listing, std::string(kHeading) + line + "\n" + totals(1));
}

TEST_F(ListingGoldenTest, ANameWithoutExtensionMatchesOnlyThatName) {
    // E:\REPORT (no '.') searches REPORT.*; E:\README.* is not REPORT.
    std::string listing = m.list("E:\\REPORT", true);
    EXPECT_NE(listing.find("REPORT   TXT"), std::string::npos);
    EXPECT_EQ(listing.find("README"), std::string::npos);
}

TEST_F(ListingGoldenTest, NoMatchSaysFileNotFound) {
    EXPECT_EQ(m.list("E:\\NOSUCH.TXT", true),
              std::string(kHeading) + "File not found.\n\n" + totals(0));
}

TEST_F(ListingGoldenTest, AMissingDirectoryIsAnInvalidDirectory) {
    EXPECT_EQ(m.list("E:\\NODIR\\X.TXT", true),
              "\n   Volume in drive E is TESTVOL\nInvalid directory\n");
}

TEST_F(ListingGoldenTest, ADirectoryIsListedWithItsOwnHeading) {
    m.write({"DIR", "INSIDE.DAT"}, 7, k0205pm, kMarch7);
    EXPECT_EQ(m.list("E:\\DIR", true),
              "\n   Volume in drive E is TESTVOL\nDirectory of E:\\DIR\n\n"
              "INSIDE   DAT        7   3/07/85   2:05p   A      1      1 version(s)\n" +
                  totals(1));
}

// DOS tells free space in three 16-bit words; the totals line multiplies them in 32
// bits, which wrapped a 5 GiB volume's free space to 1 GiB.
TEST(LargeVolumeListingTest, FreeSpaceBeyondWhatDosTellsShowsTwoGigabytes) {
    vlist_test::VlistMachine m;
    m.prepare(
        "BIG", [](volume::Volume&) {}, uint64_t{5} << 30);
    m.boot();
    const std::string listing = m.list("E:\\", true);
    EXPECT_NE(listing.find("       File(s) 0      2147450880 bytes free"), std::string::npos)
        << listing;
}

struct CountryCase {
    uint16_t country;
    const char* line;
};

class CountryListingTest : public ListingGoldenTest,
                           public ::testing::WithParamInterface<CountryCase> {
  protected:
    void SetUp() override { fillOnSetUp = false; }
};

TEST_P(CountryListingTest, DatesAndTimesFollowTheCountry) {
    fill(GetParam().country);
    EXPECT_EQ(m.list("E:\\REPORT.TXT", true),
              std::string(kHeading) + GetParam().line + "\n" + totals(1));
}

INSTANTIATE_TEST_SUITE_P(
    Countries, CountryListingTest,
    ::testing::Values(
        CountryCase{1, "REPORT   TXT      812   3/07/85   2:05p   A      3      3 version(s)"},
        CountryCase{49, "REPORT   TXT      812   7.03.85  14.05    A      3      3 version(s)"},
        CountryCase{46, "REPORT   TXT      812  85-03-7   14.05    A      3      3 version(s)"}));

}  // namespace
