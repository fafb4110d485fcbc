// What ERADICATE refuses before it asks anything: each check in its order with its
// message, and nothing sent to the driver or changed on the volume.
#include "eradicate/eradicate_machine.h"
#include "messages/message_numbers.h"

namespace eradicate_test {
namespace {

// One refused request: what the machine and the request are set up with, and what the screen and
// the recorded calls must show afterwards.
struct RefusalCase {
    const char* name;
    pc::DriverKind driver;
    const char* path;  // primaryPath as the parser or the dialog leaves it
    // Handed to request beside the path, and it outranks the path text: E:\DIR with 1 is refused
    // as a missing path, with 0 as a directory.
    uint8_t pathNotFound;
    int message;
    bool attributesRead;  // the directory test was reached
};

class RefusalTest : public EradicateMachine, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ShowsItsMessageOnlyAndSendsNothing) {
    const RefusalCase& c = GetParam();
    start(c.driver);
    request(c.path, kAllVersions, c.pathNotFound);
    // One key is enough, since a refusal stops at a single message box. A question asked first
    // would add a wait and break the counts below.
    m.keysOnWait({kNoEcho});
    eradicateFile();

    EXPECT_EQ(m.keysLeft(), 0u);
    // This has to be an assertion that ends the test, because the following lines index the first
    // recorded screen.
    ASSERT_EQ(m.screenAtWait.size(), 1u) << "one message box, nothing asked";
    EXPECT_TRUE(shows(rowText(m.screenAtWait[0], 1), c.message)) << rowText(m.screenAtWait[0], 1);
    // A result of 1 means the text is present and starts in column 1 of row 2; text that is absent
    // gives npos and fails too.
    EXPECT_EQ(rowText(m.screenAtWait[0], 2).find(messageText(kMsgPressAnyKey)), 1u);
    EXPECT_TRUE(spy->deviceControls.empty());
    // 4300h is DOS's call to read a file's attributes. The count shows how far the checks got: 0
    // when an earlier one refused, exactly 1 when the directory test was reached.
    EXPECT_EQ(std::count(spy->functions.begin(), spy->functions.end(), 0x4300),
              c.attributesRead ? 1 : 0);
    EXPECT_EQ(imageBytes(), imageBefore);
}

using pc::DriverKind;

// Several cases carry two faults at once, and the message shows which check comes first.
// E:\DIR\*.DAT[2] has a wild card and a specifier and gets the wild card message; C:\NODIR with
// the not-found flag gets the message about the drive, not the path.
INSTANTIATE_TEST_SUITE_P(
    InOrder, RefusalTest,
    testing::Values(
        // The two name tests need no driver and come before its check.
        RefusalCase{"starWithoutDriver", DriverKind::None, "E:\\DIR\\*.DAT", 0,
                    kMsgEradicateNoWildcards, false},
        RefusalCase{"questionMark", DriverKind::FileSystem, "E:\\DIR\\A?.DAT", 0,
                    kMsgEradicateNoWildcards, false},
        RefusalCase{"wildCardBeforeSpecifier", DriverKind::FileSystem, "E:\\DIR\\*.DAT[2]", 0,
                    kMsgEradicateNoWildcards, false},
        RefusalCase{"specifierWithoutDriver", DriverKind::None, "E:\\DIR\\A.DAT[2]", 0,
                    kMsgFileNotFound, false},
        RefusalCase{"latestSpecifier", DriverKind::FileSystem, "E:\\DIR\\A.DAT[.]", 0,
                    kMsgFileNotFound, false},
        // Then the driver, before the path.
        RefusalCase{"noDriver", DriverKind::None, "E:\\NODIR", 1, kMsgDriverMissing, false},
        RefusalCase{"otherDriver", DriverKind::OtherOptic, "E:\\DIR\\A.DAT", 0, kMsgDriverMissing,
                    false},
        RefusalCase{"hostDrive", DriverKind::FileSystem, "C:\\NODIR", 1, kMsgNotOpticalDrive,
                    false},
        RefusalCase{"missingDirectory", DriverKind::FileSystem, "E:\\NODIR", 1, kMsgPathNotFound,
                    false},
        // A missing directory is reported even where the cut path is a directory.
        RefusalCase{"missingBeforeDirectory", DriverKind::FileSystem, "E:\\DIR", 1,
                    kMsgPathNotFound, false},
        RefusalCase{"directory", DriverKind::FileSystem, "E:\\DIR", 0, kMsgCannotEradicateDirectory,
                    true},
        RefusalCase{"root", DriverKind::FileSystem, "E:\\", 0, kMsgCannotEradicateDirectory, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The directory test is DOS's attribute word: exactly 10h, from a call that succeeded.
struct AttributeCase {
    const char* name;
    uint16_t attributes;
    // DOS reports a failed call through the carry flag, so the attributes beside it must then be
    // ignored.
    bool carry;
    // The expected outcome: true for a refusal, false when the request gets as far as the
    // question.
    bool directory;
};

class AttributeTest : public EradicateMachine, public testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, OnlyAPlainDirectoryIsRefused) {
    const AttributeCase& c = GetParam();
    start();
    std::string asked;
    // Takes the place of DOS's answer for the attribute call alone; false for any other function
    // leaves that call to its usual handling.
    spy->answer = [&](pc::Cpu& cpu) {
        if (cpu.ax != 0x4300) return false;
        // DOS takes the name's address in DS:DX. A null result becomes an empty string, which
        // fails the comparison below instead of crashing.
        const uint8_t* name = pc::memory().at({cpu.dx, cpu.ds}, 1);
        asked = name ? reinterpret_cast<const char*>(name) : "";
        cpu.cx = c.attributes;
        // On failure AX holds DOS error 2, file not found; on success it keeps the value it came
        // with.
        cpu.ax = c.carry ? 2 : cpu.ax;
        cpu.carry = c.carry;
        return true;
    };
    request("E:\\B.DAT", kLatestVersion);
    // A refusal needs a key for its message box. Otherwise the question appears, and n declines
    // it, so that nothing is sent to the driver in either case.
    m.keysOnWait({c.directory ? kNoEcho : key('n')});
    eradicateFile();

    // Also proves that the call was made at all, since the string starts out empty.
    EXPECT_EQ(asked, "E:\\B.DAT");
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    const std::string row = rowText(m.screenAtWait[0], 1);
    EXPECT_TRUE(
        shows(row, c.directory ? kMsgCannotEradicateDirectory : kMsgEradicateLatestQuestion))
        << row;
    EXPECT_TRUE(spy->deviceControls.empty());
}

// A test of the directory bit alone would wrongly refuse 11h, 12h and 30h, which all contain 10h.
// The last case has the exact word 10h but a failed call, so the question must still come.
INSTANTIATE_TEST_SUITE_P(Words, AttributeTest,
                         testing::Values(AttributeCase{"directory", 0x10, false, true},
                                         AttributeCase{"readOnlyDirectory", 0x11, false, false},
                                         AttributeCase{"hiddenDirectory", 0x12, false, false},
                                         AttributeCase{"archivedDirectory", 0x30, false, false},
                                         AttributeCase{"file", 0x20, false, false},
                                         AttributeCase{"notFound", 0x10, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eradicate_test
