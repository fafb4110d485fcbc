// Erasure is real: after a Yes, no byte of an erased version's data is left in the image
// file unless a version that still lives shares it, and the image passes the host tool's
// check. Run from the command line, as a user runs it.
#include "control/command_line.h"
#include "eradicate/eradicate_machine.h"
#include "messages/message_numbers.h"
#include "pc/optical/optical_drive.h"
#include "screen/screen_touched.h"
#include "support/program_arguments.h"
#include "tests/volume/fault_storage.h"

namespace eradicate_test {
namespace {

using testing_support::ProgramArguments;

constexpr const char* kProgramPath = "P:\\UTIL7D40";

struct ErasureCase {
    const char* name;
    std::vector<const char*> arguments;
    std::vector<const char*> gone;  // texts no longer in the image
    std::vector<const char*> kept;
    uint64_t erased;  // versions the check counts as erased
};

class ErasureTest : public EradicateMachine, public testing::WithParamInterface<ErasureCase> {};

TEST_P(ErasureTest, ErasedDataLeavesTheImageAndTheUsersScreenComesBack) {
    const ErasureCase& c = GetParam();
    start();
    for (const char* text : c.gone) ASSERT_TRUE(imageHolds(text)) << text;
    // The user's screen before the run.
    const uint16_t segment = pc::machine().bios().screenSegment();
    for (int i = 0; i < 9; ++i)
        pc::memory().write16(pc::linearOf({static_cast<uint16_t>(2 * (80 + i)), segment}),
                             static_cast<uint16_t>(0x0700 | "C:\\>erase"[i]));
    const std::vector<uint16_t> userScreen = vlist_test::VlistMachine::shownCells();
    m.keysOnWait({key('y')});

    ProgramArguments arguments(c.arguments);
    runProgram(arguments.count(), arguments.words());

    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_EQ(vlist_test::VlistMachine::shownCells(), userScreen);
    for (const char* text : c.gone) EXPECT_FALSE(imageHolds(text)) << text;
    for (const char* text : c.kept) EXPECT_TRUE(imageHolds(text)) << text;
    EXPECT_EQ(m.drive().volume().store().label(), "ERASE");

    volume::CheckReport report = checkImage();
    EXPECT_EQ(report.state, volume::ImageState::Clean) << report.faultReason;
    EXPECT_FALSE(report.erasureUnfinished);
    EXPECT_EQ(report.erased, c.erased);
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, ErasureTest,
    testing::Values(
        ErasureCase{"latest",
                    {kProgramPath, "eradicate", "e:\\dir\\a.dat"},
                    {kThird},
                    {kFirst, kSecond, kOther},
                    1},
        // The first version's data lives on in KEEP.DAT, which shares it.
        ErasureCase{"all",
                    {kProgramPath, "ERADICATE", "E:\\DIR\\A.DAT", "/ALL"},
                    {kSecond, kThird},
                    {kFirst, kOther},
                    3},
        ErasureCase{
            "lastSharer", {kProgramPath, "ERADICATE", "E:\\DIR\\KEEP.DAT"}, {}, {kFirst}, 1},
        ErasureCase{
            "otherFile", {kProgramPath, "eradicate", "e:\\b.dat", "/all"}, {kOther}, {kFirst}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EradicateMachine, SharedDataGoesWithTheLastVersionThatUsesIt) {
    start();
    request("E:\\DIR\\A.DAT", kAllVersions);
    m.keysOnWait({key('y'), key('y')});
    eradicateFile();
    EXPECT_TRUE(imageHolds(kFirst));
    request("E:\\DIR\\KEEP.DAT", kLatestVersion);
    eradicateFile();
    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_FALSE(imageHolds(kFirst));
    EXPECT_TRUE(imageHolds(kOther));
}

// A version specifier makes the line no command: the interactive mode would start, and
// nothing is asked or erased.
TEST_F(EradicateMachine, ASpecifierOnTheCommandLineErasesNothing) {
    start();
    for (const char* path : {"E:\\DIR\\A.DAT[3]", "E:\\DIR\\A.DAT[.]", "E:\\NODIR\\A.DAT[1]"}) {
        SCOPED_TRACE(path);
        for (bool all : {false, true}) {
            std::vector<const char*> words = {kProgramPath, "ERADICATE", path};
            if (all) words.push_back("/ALL");
            ProgramArguments arguments(words);
            screenTouched = 0;
            EXPECT_EQ(parseCommandLine(arguments.count(), arguments.words()), 0);
            EXPECT_EQ(screenTouched, 0);
        }
    }
    EXPECT_TRUE(m.screenAtWait.empty());
    EXPECT_TRUE(spy->deviceControls.empty());
    EXPECT_EQ(imageBytes(), imageBefore);
}

// The erasure is committed, then its zero fill fails (an I/O error, a full host disk):
// the versions are gone, yet their bytes are still in the image, so the request fails
// and the program's box says why; the next start finishes the fill.
struct FillFault {
    const char* name;
    int error;  // of the zero fill
    int shown;  // the box's message
};

void PrintTo(const FillFault& c, std::ostream* os) {
    *os << c.name;
}

class FailedFillTest : public EradicateMachine, public testing::WithParamInterface<FillFault> {};

TEST_P(FailedFillTest, AnErasureWhoseZeroFillFailedIsToldInABox) {
    const FillFault& c = GetParam();
    start();
    auto disk = std::make_shared<volume_test::Disk>();
    const std::string bytes = imageBytes();
    disk->bytes.assign(bytes.begin(), bytes.end());
    auto diskHolds = [&](const char* text) {
        return std::string(disk->bytes.begin(), disk->bytes.end()).find(text) != std::string::npos;
    };
    volume::Status error;
    pc::machine().dos().mountDrive(
        'E', std::make_unique<pc::optical::OpticalDrive>('E', volume_test::mountDisk(disk, error)));
    disk->overwritesLeft = 0;
    disk->overwriteError = c.error;
    m.keysOnWait({key('y'), kNoEcho});

    ProgramArguments arguments({kProgramPath, "ERADICATE", "E:\\B.DAT", "/ALL"});
    runProgram(arguments.count(), arguments.words());

    EXPECT_EQ(m.keysLeft(), 0u) << "a box waited after the question";
    std::vector<std::string> rows = promptsShown();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(shows(rows[1], c.shown)) << rows[1];
    disk->clearFaults();
    EXPECT_TRUE(diskHolds(kOther)) << "the fill failed";
    std::string found;
    auto after = volume_test::mountDisk(disk, error, 0, &found);
    ASSERT_TRUE(after);
    std::vector<volume::VersionInfo> left;
    EXPECT_EQ(after->versions({"B.DAT"}, left), volume::Code::NotFound);
    EXPECT_NE(found.find("erasure was finished"), std::string::npos) << found;
    EXPECT_FALSE(diskHolds(kOther));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedFillTest,
                         testing::Values(FillFault{"ioError", EIO, kMsgDriveNotReady},
                                         FillFault{"hostDiskFull", ENOSPC,
                                                   kMsgWriteErrorVolumeFull}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eradicate_test
