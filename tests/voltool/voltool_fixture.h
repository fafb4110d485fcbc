// voltool run as scripts run it: the built executable, its output and its exit codes,
// in a scratch directory whose images are checked clean after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/test_machine.h"

namespace voltool_tests {

using Outcome = testing_support::CommandOutcome;

inline std::string slurp(const std::filesystem::path& path) {
    return testing_support::readHostFile(path);
}
inline void spit(const std::filesystem::path& path, const std::string& bytes) {
    testing_support::writeHostFile(path, bytes);
}
inline std::string quote(const std::string& s) {
    return testing_support::shellQuoted(s);
}

enum Code {
    kOk = 0,
    kRefused = 1,
    kUsage = 2,
    kTornTail = 3,
    kCorrupt = 4,
    kIo = 5,
    kUnfinished = 6
};

class Voltool : public ::testing::Test {
  protected:
    void TearDown() override {
        // Every image a test wrote, and did not damage on purpose, checks clean.
        for (const auto& image : written) {
            Outcome r = tool({"check", image});
            EXPECT_EQ(r.code, kOk) << image << ": " << r.err;
        }
    }

    Outcome tool(const std::vector<std::string>& args) {
        std::string command = quote(UTIL_BINARY_DIR "/voltool");
        for (const auto& a : args) command += " " + quote(a);
        return shell(command);
    }
    // Runs a shell command, capturing its output.
    Outcome shell(std::string command) {
        auto out = dir.path() / "stdout", err = dir.path() / "stderr";
        command += " >" + quote(out.string()) + " 2>" + quote(err.string());
        int status = std::system(command.c_str());
        Outcome r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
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

}  // namespace voltool_tests
