// OPINIT's operation: its checks in order, the request as the driver receives it, the
// progress box while the driver works, and what the driver answers.
#include "messages/message_numbers.h"
#include "opinit/opinit_machine.h"
#include "screen/cursor.h"
#include "support/program_arguments.h"

namespace opinit_test {
namespace {

// The label field: `label`'s characters, then zeros to 20 bytes.
std::vector<uint8_t> labelField(const std::string& label) {
    std::vector<uint8_t> field(label.begin(), label.end());
    field.resize(20, 0);
    return field;
}

void expectRequest(const testing_support::DeviceControlCall& sent, const std::string& label) {
    EXPECT_EQ(sent.ax, 0x4405);
    EXPECT_EQ(sent.drive, 5);  // E
    EXPECT_EQ(sent.length, 46);
    ASSERT_EQ(sent.packet.size(), 46u);
    EXPECT_EQ(sent.packet[0], 2);  // requestCode
    EXPECT_EQ(sent.packet[1], 0);
    EXPECT_EQ(sent.packet[2] | sent.packet[3] << 8, kInitTime);
    EXPECT_EQ(sent.packet[4] | sent.packet[5] << 8, kInitDate);
    EXPECT_EQ(std::vector<uint8_t>(sent.packet.begin() + 6, sent.packet.begin() + 26), kMedium);
    EXPECT_EQ(std::vector<uint8_t>(sent.packet.begin() + 26, sent.packet.end()), labelField(label));
}

class InitialiseTest : public OpinitMachine, public testing::WithParamInterface<const char*> {};

TEST_P(InitialiseTest, SendsTheRequestUnderTheProgressBoxThenSaysSo) {
    const std::string label = GetParam();
    start();
    request("E:", label.c_str());
    m.keysOnWait({kNoEcho});
    initializeVolume();

    EXPECT_EQ(m.keysLeft(), 0u);
    ASSERT_EQ(spy->deviceControls.size(), 1u);
    expectRequest(spy->deviceControls[0], label);
    EXPECT_FALSE(spy->deviceControls[0].failed);

    // While the driver works: "Initializing..." centred on row 1 of the frame, row 2 empty.
    ASSERT_EQ(shownWhenSent.size(), 1u);
    const std::vector<uint16_t>& working = shownWhenSent[0];
    EXPECT_EQ(rowText(working, 0).substr(0, 2), "\xC9\xCD");
    EXPECT_EQ(rowText(working, 1),
              "\xBA" + std::string(31, ' ') + "Initializing..." + std::string(32, ' ') + "\xBA");
    EXPECT_EQ(rowText(working, 2), "\xBA" + std::string(78, ' ') + "\xBA");
    EXPECT_EQ(working[81 + 31] >> 8, kNormalAttribute);

    // Then the same text in a message box, which waits for a key.
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    EXPECT_EQ(rowText(m.screenAtWait[0], 1), rowText(working, 1));
    EXPECT_EQ(rowText(m.screenAtWait[0], 2).find(messageText(kMsgPressAnyKey)), 1u);

    Recorded volume = recorded();
    EXPECT_TRUE(volume.initialised);
    EXPECT_EQ(volume.label, label);
    EXPECT_EQ(volume.time, kInitTime);
    EXPECT_EQ(volume.date, kInitDate);
}

INSTANTIATE_TEST_SUITE_P(Labels, InitialiseTest,
                         testing::Values("ARCHIVE01", "", "B", "ELEVEN CHRS"),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != ' ') name += *c;
                             return name.empty() ? std::string("noLabel") : name;
                         });

// No cursor blinks in the progress box while the driver works.
TEST_F(OpinitMachine, TheCursorIsHiddenWhenTheRequestGoesOut) {
    start();
    setCursor(0, visibleCursorShape());
    std::vector<uint16_t> shapesWhenSent;
    spy->onDeviceControl = [&](const testing_support::DeviceControlCall&) {
        shapesWhenSent.push_back(pc::machine().bios().cursorShape());
    };
    request("E:", "ARCHIVE01");
    m.keysOnWait({kNoEcho});
    initializeVolume();
    EXPECT_EQ(shapesWhenSent, std::vector<uint16_t>{kHiddenCursorShape});
}

// A shorter label never carries the end of an earlier one.
TEST_F(OpinitMachine, TwoInitialisationsInOneRun) {
    start();
    m.keysOnWait({kNoEcho, kNoEcho});
    request("E:", "ARCHIVE01");
    initializeVolume();
    request("E:", "B");
    initializeVolume();

    ASSERT_EQ(spy->deviceControls.size(), 2u);
    expectRequest(spy->deviceControls[0], "ARCHIVE01");
    expectRequest(spy->deviceControls[1], "B");
    EXPECT_FALSE(spy->deviceControls[1].failed);  // an empty volume may be labelled again
    EXPECT_EQ(recorded().label, "B");
}

struct RefusalCase {
    const char* name;
    pc::DriverKind driver;
    const char* drive;
    const char* label;
    int message;
};

class RefusalTest : public OpinitMachine, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ShowsItsMessageOnlyAndSendsNothing) {
    const RefusalCase& c = GetParam();
    start(c.driver);
    request(c.drive, c.label);
    m.keysOnWait({kNoEcho});
    initializeVolume();

    EXPECT_EQ(m.keysLeft(), 0u);
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    EXPECT_TRUE(shows(rowText(m.screenAtWait[0], 1), c.message)) << rowText(m.screenAtWait[0], 1);
    EXPECT_TRUE(spy->deviceControls.empty());
    EXPECT_TRUE(shownWhenSent.empty());
    EXPECT_STREQ(requestState().volumeLabel, c.label);
}

using pc::DriverKind;

INSTANTIATE_TEST_SUITE_P(
    InOrder, RefusalTest,
    testing::Values(
        // Without the driver its message comes first; the label is not examined.
        RefusalCase{"noDriver", DriverKind::None, "E:", "MY.DISK", kMsgDriverMissing},
        RefusalCase{"otherDriver", DriverKind::OtherOptic, "E:", "MY.DISK", kMsgDriverMissing},
        RefusalCase{"hostDrive", DriverKind::FileSystem, "C:", "MY.DISK", kMsgNotOpticalDrive},
        RefusalCase{"noSuchDrive", DriverKind::FileSystem, "Q:", "", kMsgNotOpticalDrive},
        RefusalCase{"dotInLabel", DriverKind::FileSystem, "E:", "MY.DISK", kMsgIllegalLabel},
        RefusalCase{"dotAlone", DriverKind::FileSystem, "E:", ".", kMsgIllegalLabel}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver refuses a volume that holds anything: the user sees why, nothing is lost.
struct HeldCase {
    const char* name;
    std::function<void(volume::Volume&)> fill;
};

class HeldDataTest : public OpinitMachine, public testing::WithParamInterface<HeldCase> {};

TEST_P(HeldDataTest, IsRefusedWithAccessDeniedAndKept) {
    m.prepare("KEEP", GetParam().fill);
    start();
    const std::vector<volume::EntryInfo> before = [&] {
        std::vector<volume::EntryInfo> entries;
        (void)m.drive().volume().store().list({}, entries);
        return entries;
    }();
    request("E:", "NEW");
    m.keysOnWait({kNoEcho});
    initializeVolume();

    ASSERT_EQ(spy->deviceControls.size(), 1u);
    EXPECT_TRUE(spy->deviceControls[0].failed);
    EXPECT_EQ(shownWhenSent.size(), 1u);
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    EXPECT_TRUE(shows(rowText(m.screenAtWait[0], 1), kMsgAccessDenied))
        << rowText(m.screenAtWait[0], 1);
    std::vector<volume::EntryInfo> after;
    ASSERT_EQ(m.drive().volume().store().list({}, after), volume::Code::Ok);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(recorded().label, "KEEP");
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, HeldDataTest,
    testing::Values(HeldCase{"aFile",
                             [](volume::Volume& v) {
                                 vlist_test::VlistMachine::addVersion(v, {"A.DAT"}, 5);
                             }},
                    HeldCase{"anEmptyDirectory",
                             [](volume::Volume& v) {
                                 ASSERT_EQ(v.makeDirectory({"DIR"}, 0, 0x21), volume::Code::Ok);
                             }},
                    // A write cut off: the version stays, incomplete, and counts as data.
                    HeldCase{"anIncompleteVersion",
                             [](volume::Volume& v) {
                                 std::unique_ptr<volume::VersionWriter> writer;
                                 ASSERT_EQ(v.createVersion({"CUT.DAT"}, 0, 0x21, writer),
                                           volume::Code::Ok);
                                 volume::Status error;
                                 writer->write(std::vector<uint8_t>(3, 'c'), error);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpinitMachine, ALabelTheDriverCannotTakeGetsTheCriticalErrorText) {
    start();
    request("E:", "A*B");
    m.keysOnWait({kNoEcho});
    initializeVolume();
    ASSERT_EQ(m.screenAtWait.size(), 1u);
    const std::string text = std::string(messageText(kMsgCriticalError)) + " 13";  // invalid data
    EXPECT_EQ(rowText(m.screenAtWait[0], 1).find(text), 1 + (77 - text.size()) / 2);
    EXPECT_FALSE(recorded().initialised);
}

// From the command line, as the user types it: the screen comes back afterwards.
TEST_F(OpinitMachine, CommandLineInitialisesAndGivesTheScreenBack) {
    start();
    const uint16_t segment = pc::machine().bios().screenSegment();
    for (int i = 0; i < 8; ++i)
        pc::memory().write16(pc::linearOf({static_cast<uint16_t>(2 * (80 + i)), segment}),
                             static_cast<uint16_t>(0x0700 | "C:\\>init"[i]));
    const std::vector<uint16_t> userScreen = vlist_test::VlistMachine::shownCells();
    m.keysOnWait({key('x')});
    testing_support::ProgramArguments arguments({"P:\\UTIL7D40", "opinit", "e:", "/v", "mylabel"});
    runProgram(arguments.count(), arguments.words());

    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_EQ(vlist_test::VlistMachine::shownCells(), userScreen);
    ASSERT_EQ(spy->deviceControls.size(), 1u);
    expectRequest(spy->deviceControls[0], "MYLABEL");
    EXPECT_EQ(recorded().label, "MYLABEL");
}

// Input that ends at the box saying the volume was initialised (a script, </dev/null)
// ends the run as the command does, with exit code 0: a script can tell it from a
// refusal, whose box still ends the run as a failure.
TEST_F(OpinitMachine, InputEndingAtTheSuccessBoxEndsWithTheCommandsExitCode) {
    struct Case {
        const char* label;
        int exitCode;
        bool initialised;
    };
    // The refusal first: the image is still blank for the success.
    for (const Case& c :
         {Case{.label = "MY.LABEL", .exitCode = pc::kInputEndedExit, .initialised = false},
          Case{.label = "MYLABEL", .exitCode = 0, .initialised = true}}) {
        SCOPED_TRACE(c.label);
        start();
        pc::machine().keyboard().setSource([](bool) { return false; });
        testing_support::ProgramArguments arguments(
            {"P:\\UTIL7D40", "opinit", "e:", "/v", c.label});
        int code = -1;
        try {
            runProgram(arguments.count(), arguments.words());
        } catch (const pc::ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.exitCode);
        const std::string& errors = pc::machine().capturedErr;
        EXPECT_EQ(errors.find("Input ended") == std::string::npos, c.initialised) << errors;
        EXPECT_EQ(recorded().initialised, c.initialised);
    }
}

}  // namespace
}  // namespace opinit_test
