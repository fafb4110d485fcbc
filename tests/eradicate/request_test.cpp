// The question, the answers and the erase request as the driver receives it.
#include "eradicate/eradicate_machine.h"
#include "messages/message_numbers.h"
#include "platform/far_memory.h"
#include "screen/screen_touched.h"

namespace eradicate_test {
namespace {

struct PacketCase {
    const char* name;
    const char* path;
    char versionMode;
    uint8_t scope;
    const char* text;
    uint16_t length;
    int question;
    std::vector<uint16_t> left;  // A.DAT's versions afterwards
};

class PacketTest : public EradicateMachine, public testing::WithParamInterface<PacketCase> {};

TEST_P(PacketTest, AsksThenSendsTheRequestFieldByField) {
    const PacketCase& c = GetParam();
    start();
    request(c.path, c.versionMode);
    screenTouched = 0;
    m.keysOnWait({key('y')});
    eradicateFile();

    EXPECT_EQ(m.keysLeft(), 0u);
    ASSERT_EQ(m.screenAtWait.size(), 1u) << "success shows nothing";
    const std::vector<uint16_t>& asked = m.screenAtWait[0];
    EXPECT_TRUE(shows(rowText(asked, 1), c.question)) << rowText(asked, 1);
    EXPECT_EQ(rowText(asked, 2).substr(0, 4), "\xBA[ ]");  // a one-letter answer field
    EXPECT_EQ(touchedAtRead, std::vector<uint8_t>{1}) << "screenTouched set before the question";

    ASSERT_EQ(spy->deviceControls.size(), 1u);
    const testing_support::DeviceControlCall& sent = spy->deviceControls[0];
    EXPECT_EQ(sent.ax, 0x4405);
    EXPECT_EQ(sent.drive, 5);  // E
    EXPECT_EQ(sent.length, 10);
    ASSERT_EQ(sent.packet.size(), 10u);
    EXPECT_EQ(sent.packet[0], 1);  // requestCode
    EXPECT_EQ(sent.packet[1], c.scope);
    EXPECT_EQ(sent.packet[2], 0);
    EXPECT_EQ(sent.packet[3], 0);
    // pathPointer: the path's own text from its third character on.
    const platform::FarAddress text = platform::farOf(requestState().primaryPath + 2);
    EXPECT_EQ(sent.packet[4] | sent.packet[5] << 8, text.offset);
    EXPECT_EQ(sent.packet[6] | sent.packet[7] << 8, text.segment);
    EXPECT_EQ(testing_support::DosCallSpy::textAt(&sent.packet[4]), c.text);
    EXPECT_EQ(sent.packet[8] | sent.packet[9] << 8, c.length);  // pathLength
    EXPECT_FALSE(sent.failed);
    EXPECT_EQ(versions({"DIR", "A.DAT"}), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, PacketTest,
    testing::Values(
        // A command line without /ALL leaves the mode at zero: the latest version.
        PacketCase{"commandLineLatest",
                   "E:\\DIR\\A.DAT",
                   0,
                   2,
                   "\\DIR\\A.DAT",
                   10,
                   kMsgEradicateLatestQuestion,
                   {2, 1}},
        PacketCase{"menuLatest",
                   "E:\\DIR\\A.DAT",
                   kLatestVersion,
                   2,
                   "\\DIR\\A.DAT",
                   10,
                   kMsgEradicateLatestQuestion,
                   {2, 1}},
        PacketCase{"all",
                   "E:\\DIR\\A.DAT",
                   kAllVersions,
                   3,
                   "\\DIR\\A.DAT",
                   10,
                   kMsgEradicateAllQuestion,
                   {}},
        PacketCase{"rootFile",
                   "E:\\B.DAT",
                   kLatestVersion,
                   2,
                   "\\B.DAT",
                   6,
                   kMsgEradicateLatestQuestion,
                   {3, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::vector<uint16_t> keys;
    bool erased;
};

class AnswerTest : public EradicateMachine, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, YesErasesNoEndsSilentlyOtherKeysAreIgnored) {
    const AnswerCase& c = GetParam();
    start();
    request("E:\\DIR\\A.DAT", kAllVersions);
    m.keysOnWait(c.keys);
    eradicateFile();

    EXPECT_EQ(m.keysLeft(), 0u);
    // One wait per key typed at the question: no message box follows either answer.
    EXPECT_EQ(m.screenAtWait.size(), c.keys.size());
    for (const std::string& row : promptsShown()) EXPECT_TRUE(shows(row, kMsgEradicateAllQuestion));
    EXPECT_EQ(spy->deviceControls.size(), c.erased ? 1u : 0u);
    const std::vector<uint16_t> left =
        c.erased ? std::vector<uint16_t>{} : std::vector<uint16_t>{3, 2, 1};
    EXPECT_EQ(versions({"DIR", "A.DAT"}), left);
    if (!c.erased) {
        EXPECT_EQ(imageBytes(), imageBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AnswerTest,
    testing::Values(AnswerCase{"lowerY", {key('y')}, true}, AnswerCase{"upperY", {key('Y')}, true},
                    AnswerCase{"lowerN", {key('n')}, false},
                    AnswerCase{"upperN", {key('N')}, false},
                    AnswerCase{"othersThenYes", {key('x'), kEsc, key('1'), kEnter, key('y')}, true},
                    AnswerCase{"othersThenNo", {key('q'), kDown, key(' '), key('N')}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver's refusal arrives as a failed request and is shown with its DOS error.
struct DriverRefusalCase {
    const char* name;
    const char* path;
    bool initialised;
    int message;
};

class DriverRefusalTest : public EradicateMachine,
                          public testing::WithParamInterface<DriverRefusalCase> {};

TEST_P(DriverRefusalTest, ShowsTheDosErrorAfterTheYes) {
    const DriverRefusalCase& c = GetParam();
    if (c.initialised) {
        start();
    } else {
        // A volume never initialised: DOS can still be asked, the driver is not ready.
        m.boot();
        resetRequestState();
        spy.emplace();
    }
    request(c.path, kLatestVersion);
    m.keysOnWait({key('y'), kNoEcho});
    eradicateFile();

    EXPECT_EQ(m.keysLeft(), 0u);
    ASSERT_EQ(m.screenAtWait.size(), 2u);
    EXPECT_TRUE(shows(rowText(m.screenAtWait[1], 1), c.message)) << rowText(m.screenAtWait[1], 1);
    ASSERT_EQ(spy->deviceControls.size(), 1u);
    EXPECT_TRUE(spy->deviceControls[0].failed);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DriverRefusalTest,
    testing::Values(
        // A file that is not there passes every check of the program's own.
        DriverRefusalCase{"missingFile", "E:\\DIR\\NONE.DAT", true, kMsgFileNotFound},
        DriverRefusalCase{"notInitialised", "E:\\A.DAT", false, kMsgDriveNotReady}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eradicate_test
