// PROMOTE onto an existing host file, run as a script runs it, while the host fails it:
// killed in the middle of the copy, a full disk, a sync that fails. The old file stays
// whole unless the new one is complete, and nothing is left beside it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/fault_shim.h"
#include "support/host_files.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostFault;
using testing_support::readHostFile;

constexpr const char* kFull = "Write error: The disk volume is full.";

struct FaultCase {
    const char* name = "";
    HostFault fault{};       // on C:'s directory
    bool filesOnly = false;  // the calls on the directory itself do not count
    int exitCode = 0;        // 137: killed
    const char* says = "";   // on standard error; "" for nothing in particular
    bool replaced = false;   // OUT.BIN holds the version now, else its old bytes
    size_t strays = 0;       // hidden files beside it after the run
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class HostTarget : public testing::TestWithParam<FaultCase> {
  protected:
    void SetUp() override {
        // A version of 3 MB on E:, copied in blocks of at most 64512 bytes; on C: the
        // OUT.BIN it replaces.
        std::string big;
        for (int i = 0; big.size() < (3u << 20); ++i) big += "block " + std::to_string(i) + ";";
        testing_support::writeHostFile(dir_.path() / "big.bin", big);
        testing_support::writeHostFile(dir_.path() / "machine.cfg",
                                       "drive C = c\noptical E = e.img\n");
        fs::create_directory(dir_.path() / "c");
        testing_support::writeHostFile(dir_.path() / "c" / "out.bin", kOld);
        for (std::vector<std::string> words :
             {std::vector<std::string>{testing_support::kBuiltVoltool, "create", "e.img", "--label",
                                       "HOSTS"},
              {testing_support::kBuiltVoltool, "put", "e.img", "big.bin", "\\BIG.BIN"}})
            ASSERT_EQ(testing_support::runCommandIn(dir_.path(), words).code, 0);
    }

    // The program with the fault's environment, or none.
    testing_support::CommandOutcome run(const std::vector<std::string>& arguments,
                                        const HostFault* fault = nullptr, bool filesOnly = false) {
        std::vector<std::string> words = {"env", "UTIL_MACHINE=machine.cfg", "LANG=C.UTF-8"};
        if (fault) {
            const std::string path = (dir_.path() / "c").string() + (filesOnly ? "/" : "");
            for (const std::string& w : testing_support::faultEnvironment(path, *fault))
                words.push_back(w);
        }
        words.push_back(testing_support::kBuiltProgram);
        words.insert(words.end(), arguments.begin(), arguments.end());
        return testing_support::runCommandIn(dir_.path(), words);
    }
    std::set<std::string> besideOut() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path() / "c"))
            if (entry.path().filename() != "out.bin") names.insert(entry.path().filename());
        return names;
    }

    const std::string kOld = "the old OUT.BIN, whole\n";
    testing_support::TempDir dir_;
};

TEST_P(HostTarget, TheOldFileStaysUnlessTheNewOneIsWhole) {
    const FaultCase& c = GetParam();
    auto outcome = run({"PROMOTE", "E:\\BIG.BIN", "C:\\OUT.BIN", "/NOSHR"},
                       c.fault.calls.empty() ? nullptr : &c.fault, c.filesOnly);
    EXPECT_EQ(outcome.code, c.exitCode) << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    const std::string out = readHostFile(dir_.path() / "c" / "out.bin");
    // Compared whole, but told by their sizes: a fragment may be megabytes.
    const std::string expected = c.replaced ? readHostFile(dir_.path() / "big.bin") : kOld;
    EXPECT_TRUE(out == expected) << out.size() << " bytes, not " << expected.size();
    EXPECT_EQ(besideOut().size(), c.strays);

    // The next start removes what a killed run could not help leaving.
    auto next = run({"VLIST", "E:\\"});
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_TRUE(besideOut().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostTarget,
    testing::Values(
        FaultCase{.name = "none", .replaced = true},
        FaultCase{.name = "killedMidCopy",
                  .fault = {.calls = "write", .after = 10, .error = "KILL"},
                  .exitCode = 137},
        // Without unnamed files the staged copy has a hidden name until its close.
        FaultCase{.name = "killedWithoutUnnamedFiles",
                  .fault = {.calls = "write", .after = 10, .error = "KILL", .noUnnamedFiles = true},
                  .exitCode = 137,
                  .strays = 1},
        FaultCase{.name = "diskFull",
                  .fault = {.calls = "write", .after = 10, .error = "ENOSPC"},
                  .exitCode = 255,
                  .says = kFull},
        FaultCase{
            .name = "diskFullWithoutUnnamedFiles",
            .fault = {.calls = "write", .after = 10, .error = "ENOSPC", .noUnnamedFiles = true},
            .exitCode = 255,
            .says = kFull},
        // The copy's sync before it takes the old file's place: the close fails, and the
        // box says so.
        FaultCase{.name = "copySyncFails",
                  .fault = {.calls = "fsync", .error = "EIO"},
                  .filesOnly = true,
                  .exitCode = 255,
                  .says = "Critical error"},
        FaultCase{.name = "copySyncFindsTheDiskFull",
                  .fault = {.calls = "fsync", .error = "ENOSPC"},
                  .filesOnly = true,
                  .exitCode = 255,
                  .says = kFull},
        FaultCase{.name = "copySyncFailsWithoutUnnamedFiles",
                  .fault = {.calls = "fsync", .error = "EIO", .noUnnamedFiles = true},
                  .filesOnly = true,
                  .exitCode = 255,
                  .says = "Critical error"},
        // The directory's sync after the rename: the new file is in place, and the close
        // fails all the same, since the rename may not last.
        FaultCase{.name = "directorySyncFails",
                  .fault = {.calls = "fsync", .after = 1, .error = "EIO"},
                  .exitCode = 255,
                  .says = "Critical error",
                  .replaced = true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
