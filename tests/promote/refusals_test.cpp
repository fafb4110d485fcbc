// PROMOTE's refusals: the driver check, then the five tests in their order, each
// with its message and with nothing copied; and paths that would not fit their field.
#include <gtest/gtest.h>

#include <cstring>

#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/copy_version.h"
#include "optical/promote_file.h"
#include "promote/promote_machine.h"

namespace {

using promote_test::PromoteMachine;

struct RefusalCase {
    const char* name;
    pc::DriverKind driver;
    std::vector<std::string> words;  // after PROMOTE
    int message;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {
  protected:
    void SetUp() override {
        m.boot();
        m.makeDirectory({"DIR"});
        m.put({"DIR", "A.DAT"}, "first", 0x1000, 0x0A61);
        m.put({"DIR", "A.DAT"}, "second", 0x2000, 0x0A62);
        if (GetParam().driver != pc::DriverKind::FileSystem) m.boot(GetParam().driver);
        imageSize = std::filesystem::file_size(m.image());
    }
    PromoteMachine m;
    uintmax_t imageSize = 0;
};

TEST_P(RefusalTest, ShowsItsMessageAloneAndCopiesNothing) {
    const RefusalCase& c = GetParam();
    m.answerBoxes();
    const int ran = m.promote(c.words);
    ASSERT_EQ(ran, 1);
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(c.message)});
    // Nothing was opened, created, asked for or sent.
    for (uint8_t ah : {0x3C, 0x3D, 0x44}) EXPECT_TRUE(m.callsOf(ah).empty()) << int{ah};
    EXPECT_EQ(std::filesystem::file_size(m.image()), imageSize);
    if (c.driver != pc::DriverKind::FileSystem) return;
    EXPECT_EQ(m.versions({"DIR", "A.DAT"}).size(), 2u);
    EXPECT_TRUE(m.versions({"DIR", "B.DAT"}).empty());
}

constexpr auto kFs = pc::DriverKind::FileSystem;

INSTANTIATE_TEST_SUITE_P(
    Order, RefusalTest,
    testing::Values(
        // 1. The driver check, before everything else.
        RefusalCase{"noDriver",
                    pc::DriverKind::None,
                    {"E:\\DIR\\A.DAT", "E:\\DIR\\B.DAT"},
                    kMsgDriverMissing},
        RefusalCase{"otherDriver",
                    pc::DriverKind::OtherOptic,
                    {"E:\\DIR\\A.DAT", "E:\\DIR\\B.DAT"},
                    kMsgDriverMissing},
        RefusalCase{
            "sourceOnAHostDrive", kFs, {"C:\\A.DAT", "E:\\DIR\\B.DAT"}, kMsgNotOpticalDrive},
        RefusalCase{"noDriverBeatsEveryOtherTest",
                    pc::DriverKind::None,
                    {"E:\\NODIR\\A*.DAT[0]", "E:\\DIR\\B?.DAT"},
                    kMsgDriverMissing},
        // 2. A missing directory, of the source or of the target.
        RefusalCase{"sourceDirectoryMissing",
                    kFs,
                    {"E:\\NODIR\\A.DAT", "E:\\DIR\\B.DAT"},
                    kMsgPathNotFound},
        RefusalCase{"targetDirectoryMissing",
                    kFs,
                    {"E:\\DIR\\A.DAT", "E:\\NODIR\\B.DAT"},
                    kMsgPathNotFound},
        RefusalCase{"missingDirectoryBeatsWildCards",
                    kFs,
                    {"E:\\NODIR\\A*.DAT", "E:\\DIR\\B[2]"},
                    kMsgPathNotFound},
        // 3. Wild cards in either path.
        RefusalCase{
            "starInTheSource", kFs, {"E:\\DIR\\*.DAT", "E:\\DIR\\B.DAT"}, kMsgPromoteNoWildcards},
        RefusalCase{"questionMarkInTheSource",
                    kFs,
                    {"E:\\DIR\\?.DAT", "E:\\DIR\\B.DAT"},
                    kMsgPromoteNoWildcards},
        RefusalCase{"wildCardInTheTarget",
                    kFs,
                    {"E:\\DIR\\A.DAT", "E:\\DIR\\B?.DAT"},
                    kMsgPromoteNoWildcards},
        RefusalCase{"wildCardBeatsATargetVersion",
                    kFs,
                    {"E:\\DIR\\A.DAT", "E:\\DIR\\*.DAT[2]"},
                    kMsgPromoteNoWildcards},
        // 4. A version specifier on the target.
        RefusalCase{"targetVersion",
                    kFs,
                    {"E:\\DIR\\A.DAT", "E:\\DIR\\B.DAT[2]"},
                    kMsgPromoteNoTargetVersion},
        RefusalCase{"targetLatest",
                    kFs,
                    {"E:\\DIR\\A.DAT", "E:\\DIR\\B.DAT[.]"},
                    kMsgPromoteNoTargetVersion},
        RefusalCase{"targetVersionBeatsAllOntoItself",
                    kFs,
                    {"E:\\DIR\\A.DAT[*]", "E:\\DIR\\A.DAT[2]"},
                    kMsgPromoteNoTargetVersion},
        // 5. Every version of a file onto itself.
        RefusalCase{"allVersionsOntoItself",
                    kFs,
                    {"E:\\DIR\\A.DAT[*]", "E:\\DIR\\A.DAT"},
                    kMsgInvalidFilenameParameter},
        RefusalCase{"allVersionsOntoItselfByAnotherRoad",
                    kFs,
                    {"E:\\DIR\\A.DAT[*]", "E:\\DIR\\..\\DIR\\A.DAT"},
                    kMsgInvalidFilenameParameter},
        // DOS cuts every name to 8.3: these spellings are the source itself too.
        RefusalCase{"allVersionsOntoALongerExtension",
                    kFs,
                    {"E:\\DIR\\A.DAT[*]", "E:\\DIR\\A.DATX"},
                    kMsgInvalidFilenameParameter},
        RefusalCase{"allVersionsOfALongerExtensionOntoItself",
                    kFs,
                    {"E:\\DIR\\A.DATA[*]", "E:\\dir\\a.dat"},
                    kMsgInvalidFilenameParameter},
        RefusalCase{"allVersionsOntoALongerDirectoryName",
                    kFs,
                    {"E:\\DIR\\A.DAT[*]", "E:\\DIR.\\A.DAT."},
                    kMsgInvalidFilenameParameter},
        // 6. Version 0, after the driver check.
        RefusalCase{"versionZero",
                    kFs,
                    {"E:\\DIR\\A.DAT[0]", "E:\\DIR\\B.DAT"},
                    kMsgInvalidFilenameParameter},
        RefusalCase{"versionZeroWithZeros",
                    kFs,
                    {"E:\\DIR\\A.DAT[00000]", "E:\\DIR\\B.DAT"},
                    kMsgInvalidFilenameParameter}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver check runs first: without the driver, only its message, whatever else
// is wrong; with it, the refusal of the request itself.
TEST(RefusalOrderTest, VersionZeroOntoItselfIsRefusedAfterTheDriverCheck) {
    PromoteMachine m;
    m.boot(pc::DriverKind::None);
    m.answerBoxes();
    m.promote({"E:\\A.DAT[0]", "E:\\A.DAT"});
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgDriverMissing)});
    m.boot();
    m.answerBoxes();
    m.promote({"E:\\A.DAT[0]", "E:\\A.DAT"});
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgInvalidFilenameParameter)});
}

// A refusal is a message box, then the operation ends: one key, nothing more.
TEST(RefusalOrderTest, EachRefusalWaitsForOneKey) {
    PromoteMachine m;
    m.boot();
    m.answerBoxes(3);
    m.promote({"E:\\A.DAT", "E:\\B.DAT[1]"});
    EXPECT_EQ(m.keysLeft(), 2u);
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    EXPECT_EQ(promote_test::rowText(m.screenAtWait[0], 2).find(promote_test::kPressAnyKey), 1u);
}

// ---- Paths that would not fit their field ----

class LongPathTest : public testing::Test {
  protected:
    void SetUp() override {
        m.boot();
        m.put({"A.DAT"}, "version one", 0x1000, 0x0A61);
        m.answerBoxes();
        resetRequestState();
        RequestState& r = requestState();
        r.drive[0] = 'E';
        r.drive[1] = ':';
        std::strcpy(r.secondaryPath, "E:\\B.DAT");
        r.shareData = 0;
        r.keepDate = 1;
    }
    // A source text of `length` characters (17 or more): E:\, directories, a file name.
    static std::string longPath(size_t length) {
        std::string path = "E:\\";
        while (length - path.size() > 12) path += "DIRNAME\\";
        path += std::string(length - path.size() - 4, 'X') + ".DAT";
        return path;
    }
    PromoteMachine m;
};

TEST_F(LongPathTest, ANumberedSuffixThatWouldNotFitIsRefusedNotCut) {
    std::string path = longPath(123);
    ASSERT_EQ(path.size(), 123u);
    RequestState& r = requestState();
    std::strcpy(r.primaryPath, path.c_str());
    r.versionMode = kNumberedVersion;
    r.versionNumber = 12345;  // "[12345]" takes the text to 130 characters
    promoteFile();
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgInvalidFilenameParameter)});
    EXPECT_EQ(std::string(r.primaryPath), path);  // nothing appended, nothing cut
    EXPECT_TRUE(m.callsOf(0x3D).empty());
    EXPECT_TRUE(m.callsOf(0x44).empty());
}

TEST_F(LongPathTest, TheLatestSuffixThatWouldNotFitIsRefusedNotCut) {
    std::string path = longPath(125);
    RequestState& r = requestState();
    std::strcpy(r.primaryPath, path.c_str());
    r.versionMode = kLatestVersion;
    promoteFile();
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgInvalidFilenameParameter)});
    EXPECT_EQ(std::string(r.primaryPath), path);
    EXPECT_TRUE(m.callsOf(0x3D).empty());
}

TEST_F(LongPathTest, ASuffixThatJustFitsIsUsed) {
    RequestState& r = requestState();
    std::strcpy(r.primaryPath, "E:\\A.DAT");
    r.versionMode = kNumberedVersion;
    r.versionNumber = 1;
    promoteFile();
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_EQ(m.read({"B.DAT"}), "version one");

    // 124 characters and "[1]" make 127, the most a field holds with its terminator;
    // the text reaches DOS whole (and DOS, finding no such directory, says so).
    std::string path = longPath(124);
    std::strcpy(r.primaryPath, path.c_str());
    m.calls.clear();
    promoteFile();
    ASSERT_EQ(m.callsOf(0x3D).size(), 1u);
    EXPECT_EQ(m.callsOf(0x3D)[0].text, path + "[1]");
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgPathNotFound)});
}

TEST_F(LongPathTest, AllVersionsOntoItselfIsFoundIgnoringTheCaseOfLetters) {
    RequestState& r = requestState();
    std::strcpy(r.primaryPath, "E:\\A.DAT");
    std::strcpy(r.secondaryPath, "e:\\a.Dat");
    r.versionMode = kAllVersions;
    promoteFile();
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgInvalidFilenameParameter)});
    EXPECT_TRUE(m.callsOf(0x44).empty());
}

// copyVersion itself takes no text longer than its field.
TEST_F(LongPathTest, CopyVersionRefusesATextLongerThanItsField) {
    std::string path = longPath(125) + "[100]";
    EXPECT_EQ(copyVersion(path.c_str(), "E:\\B.DAT"), 1);
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgInvalidFilenameParameter)});
    EXPECT_TRUE(m.callsOf(0x3D).empty());
}

// The field's edge: 127 characters and the terminator fill it and reach DOS (which finds
// no such directory); 128 leave no room for the terminator and are refused.
TEST_F(LongPathTest, CopyVersionTakesTextsUpToItsFieldLessTheTerminator) {
    constexpr uint16_t kKeyX = 0x2D78;
    struct Case {
        size_t length;
        int message;
        size_t opens;
    };
    for (const Case& c :
         {Case{.length = 127, .message = kMsgPathNotFound, .opens = 1},
          Case{.length = 128, .message = kMsgInvalidFilenameParameter, .opens = 0}}) {
        SCOPED_TRACE(c.length);
        const std::string path = longPath(c.length);
        ASSERT_EQ(path.size(), c.length);
        m.keysOnWait({kKeyX});  // a character key: nothing is left for the next box
        m.calls.clear();
        EXPECT_EQ(copyVersion(path.c_str(), "E:\\B.DAT"), 1);
        EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(c.message)});
        ASSERT_EQ(m.callsOf(0x3D).size(), c.opens);
        if (c.opens) {
            EXPECT_EQ(m.callsOf(0x3D)[0].text, path);
        }
    }
}

}  // namespace
