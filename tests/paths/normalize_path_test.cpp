// Paths as typed, brought into DOS's full form against two host drives.
#include <string>

#include "control/program.h"
#include "optical/paths.h"
#include "path_fixture.h"
#include "pc/machine.h"
#include "support/program_arguments.h"

namespace {

using path_testing::dosCurrentDirectory;
using path_testing::TwoDrives;

struct PathCase {
    const char* typed;
    const char* onE;  // E:'s current directory ("" the root)
    const char* onC;  // C:'s
    const char* full;
    int pathNotFound;
    int wholeDirectory;
};

const PathCase kPathCases[] = {
    // A drive letter alone, with or without its colon: that drive's current directory.
    {"E", "DIR", "", "E:\\DIR\\", 0, 1},
    {"E:", "DIR", "", "E:\\DIR\\", 0, 1},
    {"E:", "", "", "E:\\", 0, 1},
    // Drive-relative names continue from the drive's current directory.
    {"E:X.DAT", "DIR", "", "E:\\DIR\\X.DAT", 0, 0},
    {"E:X.DAT", "", "", "E:\\X.DAT", 0, 0},
    {"E:SUB", "DIR", "", "E:\\DIR\\SUB", 0, 1},
    {"E:..\\TOP.DAT", "DIR", "", "E:\\TOP.DAT", 0, 0},
    // Root-relative and relative texts take the current drive.
    {"\\", "DIR", "CUR", "C:\\", 0, 1},
    {"", "DIR", "CUR", "C:\\CUR\\", 0, 1},
    {"", "DIR", "", "C:\\", 0, 1},
    {"FILE", "", "CUR", "C:\\CUR\\FILE", 0, 0},
    {"FILE", "", "", "C:\\FILE", 0, 0},
    {"\\CUR\\FILE", "", "", "C:\\CUR\\FILE", 0, 0},
    {"\\CUR", "", "", "C:\\CUR", 0, 1},
    // Absolute paths: the directory in DOS's form, the leaf kept when it is no directory.
    {"E:\\", "DIR", "", "E:\\", 0, 1},
    {"E:\\DIR\\..\\FILE", "", "", "E:\\FILE", 0, 0},
    {"E:\\DIR\\SUB", "", "", "E:\\DIR\\SUB", 0, 1},
    {"E:\\DIR\\*.*", "", "", "E:\\DIR\\*.*", 0, 0},
    {"E:\\DIR\\X.DAT", "", "", "E:\\DIR\\X.DAT", 0, 0},
    {"E:\\DIR\\X.DAT[3]", "", "", "E:\\DIR\\X.DAT[3]", 0, 0},
    {"E:\\DIR\\.", "", "", "E:\\DIR", 0, 1},
    {"E:\\DIR\\..", "", "", "E:\\", 0, 1},
    {"E:\\DIR\\", "", "", "E:\\DIR\\", 0, 1},
    {"E:\\DIR\\.HIDDEN", "", "", "E:\\DIR", 0, 1},
    {"   E:\\DIR\\SUB", "", "", "E:\\DIR\\SUB", 0, 1},
    // A directory part that does not exist: the text stays cut at its last backslash.
    {"E:\\NODIR\\FILE", "DIR", "", "E:\\NODIR", 1, 1},
    {"E:\\DIR\\X.DAT\\Y", "DIR", "", "E:\\DIR\\X.DAT", 1, 1},
    {"NODIR\\FILE", "", "CUR", "C:\\CUR\\NODIR", 1, 1},
    {"Q:\\X", "", "", "Q:\\", 1, 1},
    // Only a drive and a colon before the backslash make a text absolute; anything else
    // there is a relative name, completed from the current drive.
    {"C.\\..\\..", "", "CUR", "C:\\", 0, 1},
    {"C.\\..", "", "CUR", "C:\\CUR\\C.", 1, 1},
    {"AB\\C", "", "", "C:\\AB", 1, 1},
    {"E.\\X.DAT", "DIR", "CUR", "C:\\CUR\\E.", 1, 1},
    // A drive DOS does not know: a drive-relative text stays as typed, no flag set.
    {"Q:X", "", "", "Q:X", 0, 1},
    {"Q", "", "", "Q:", 0, 1},
    // Accented letters are folded as DOS folds file names.
    {"E:\\DIR\\\x82T\x82", "", "", "E:\\DIR\\ETE", 0, 0},
    {"E:\\DIR\\\xA4\x81\x87", "", "", "E:\\DIR\\\xA5\x9A\x80", 0, 0},
};

TEST_F(TwoDrives, NormalizePathForms) {
    for (const PathCase& c : kPathCases) {
        standAt(c.onE, c.onC);
        resetRequestState();
        RequestState& request = requestState();
        std::snprintf(request.primaryPath, kPathSize, "%s", c.typed);
        normalizePath(request.primaryPath);
        EXPECT_EQ(std::string(request.primaryPath), c.full) << "typed: " << c.typed;
        EXPECT_EQ(request.pathNotFound, c.pathNotFound) << "typed: " << c.typed;
        EXPECT_EQ(request.wholeDirectory, c.wholeDirectory) << "typed: " << c.typed;
        // Both drives stand where they stood.
        EXPECT_EQ(dosCurrentDirectory('E'), std::string("E:\\") + c.onE) << "typed: " << c.typed;
        EXPECT_EQ(dosCurrentDirectory('C'), std::string("C:\\") + c.onC) << "typed: " << c.typed;
    }
}

// The whole command as typed: a relative name whose third character is a backslash
// neither passes for a drive nor moves a drive's current directory.
TEST_F(TwoDrives, CommandLineWithDotBackslashLeavesEveryDriveWhereItStood) {
    standAt("DIR", "CUR");
    testing_support::ProgramArguments arguments({"P:\\UTIL7D40", "VLIST", "C.\\..\\.."});
    try {
        runProgram(arguments.count(), arguments.words());
    } catch (const pc::ProgramExit&) {
        // C: is no optical drive: the refusal waits for a key that never comes.
    }
    EXPECT_EQ(std::string(requestState().primaryPath).substr(0, 3), "C:\\");
    EXPECT_EQ(dosCurrentDirectory('C'), "C:\\CUR");
    EXPECT_EQ(dosCurrentDirectory('E'), "E:\\DIR");
}

TEST_F(TwoDrives, FlagsAreOnlyEverSetOrOnlyEverCleared) {
    RequestState& request = requestState();
    request.pathNotFound = 1;
    request.wholeDirectory = 0;
    std::snprintf(request.primaryPath, kPathSize, "E:\\DIR\\SUB");
    normalizePath(request.primaryPath);
    EXPECT_EQ(std::string(request.primaryPath), "E:\\DIR\\SUB");
    EXPECT_EQ(request.pathNotFound, 1);
    EXPECT_EQ(request.wholeDirectory, 0);
}

TEST_F(TwoDrives, OverLongResultsAreRefusedNotCut) {
    struct LongCase {
        std::string typed;
        const char* onE;
        const char* onC;
        std::string full;
        int pathNotFound;
    };
    const LongCase cases[] = {
        // C:\CUR\ and 125 characters, C: and 127, E:\DIR\ and 125: too long, so only
        // the drive is left and the path counts as not found.
        {std::string(125, 'A'), "", "CUR", "C:", 1},
        {"\\" + std::string(126, 'B'), "", "", "C:", 1},
        {"E:" + std::string(125, 'C'), "DIR", "", "E:", 1},
        {"E:" + std::string(125, 'C'), "", "", "E:", 1},
        // Exactly 127 characters in the end still fit.
        {"E:" + std::string(124, 'D'), "", "", "E:\\" + std::string(124, 'D'), 0},
        {std::string(124, 'F'), "", "", "C:\\" + std::string(124, 'F'), 0},
    };
    for (const LongCase& c : cases) {
        standAt(c.onE, c.onC);
        resetRequestState();
        RequestState& request = requestState();
        std::memset(request.secondaryPath, 'Z', kPathSize - 1);
        request.secondaryPath[kPathSize - 1] = 0;
        std::snprintf(request.primaryPath, kPathSize, "%s", c.typed.c_str());
        normalizePath(request.primaryPath);
        EXPECT_EQ(std::string(request.primaryPath), c.full) << c.typed;
        EXPECT_EQ(request.pathNotFound, c.pathNotFound) << c.typed;
        // Nothing ran past the buffer into the next one.
        EXPECT_EQ(std::string(request.secondaryPath), std::string(kPathSize - 1, 'Z'));
        EXPECT_EQ(dosCurrentDirectory('E'), std::string("E:\\") + c.onE);
        EXPECT_EQ(dosCurrentDirectory('C'), std::string("C:\\") + c.onC);
    }
}

TEST_F(TwoDrives, FullBufferWithoutTerminatorStaysInside) {
    RequestState& request = requestState();
    std::memset(request.primaryPath, 'A', kPathSize);
    std::memset(request.secondaryPath, 'Z', kPathSize - 1);
    request.secondaryPath[kPathSize - 1] = 0;
    normalizePath(request.primaryPath);
    EXPECT_EQ(std::string(request.primaryPath), "C:");
    EXPECT_EQ(request.pathNotFound, 1);
    EXPECT_EQ(std::string(request.secondaryPath), std::string(kPathSize - 1, 'Z'));
}

}  // namespace
