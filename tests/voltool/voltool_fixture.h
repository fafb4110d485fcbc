// voltool as scripts use it: the built executable run in a directory of its own, with
// its output and exit code, and the images a test wrote checked clean at its end.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/host_files.h"
#include "support/test_machine.h"
#include "tests/voltool/tool_run.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"

namespace voltool_test {

class Voltool : public ::testing::Test {
  protected:
    void TearDown() override {
        // Every image a test wrote, and did not damage on purpose, checks clean.
        for (const auto& image : written) {
            Outcome r = tool({"check", image});
            EXPECT_EQ(r.code, kOk) << image << ": " << r.err;
        }
    }

    Outcome tool(const std::vector<std::string>& args) { return shell(toolCommand(args)); }
    // Runs a shell command, capturing its output.
    Outcome shell(std::string command) { return runShell(std::move(command), dir.path()); }
    // A file in the test directory holding `bytes`.
    std::string host(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / name;
        spit(path, bytes);
        return path.string();
    }
    std::string image(const std::string& name = "v.img") {
        std::string path = (dir.path() / name).string();
        written.push_back(path);
        return path;
    }
    std::string fresh(const std::string& name = "v.img") {
        std::string path = image(name);
        Outcome r = tool({"create", path, "--label", "TEST"});
        EXPECT_EQ(r.code, kOk) << r.err;
        return path;
    }

    testing_support::TempDir dir;
    std::vector<std::string> written;
};

// `bytes` after an erasure of every version of `file` cut off before its zero fill, made
// through the store itself.
inline std::string withUnfinishedErasure(const std::string& bytes, const volume::Path& file) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes.assign(bytes.begin(), bytes.end());
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e);
    disk->overwritesLeft = 0;
    EXPECT_EQ(vol->eradicate(file, true), volume::Code::Failed);  // done, the fill left
    return {disk->bytes.begin(), disk->bytes.end()};
}

}  // namespace voltool_test
