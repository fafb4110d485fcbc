// voltool as scripts use it: the built executable run in a directory of its own, with
// its output and exit code, and the images a test wrote checked clean at its end.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/host_files.h"
#include "support/test_machine.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"

namespace voltool_test {

using Outcome = testing_support::CommandOutcome;
constexpr auto slurp = &testing_support::readHostFile;
constexpr auto spit = &testing_support::writeHostFile;
constexpr auto quote = &testing_support::shellQuoted;

enum Code {
    kOk = 0,
    kRefused = 1,
    kUsage = 2,
    kTornTail = 3,
    kCorrupt = 4,
    kIo = 5,
    kUnfinished = 6,
    kErasedAfterSeal = 7,
    kRepaired = 8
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

// Offsets of the records of an image, with their types.
inline std::vector<std::pair<size_t, uint16_t>> recordsOf(const std::string& image) {
    std::vector<std::pair<size_t, uint16_t>> out;
    for (size_t at = 0; at + 40 <= image.size();) {
        auto u16 = [&](size_t i) {
            return static_cast<uint16_t>(uint8_t(image[i]) | uint8_t(image[i + 1]) << 8);
        };
        uint32_t length = u16(at + 16) | uint32_t{u16(at + 18)} << 16;
        out.emplace_back(at, u16(at + 28));
        at += 40 + length;
    }
    return out;
}

// `bytes` after an erasure of every version of `file` cut off before its zero fill, made
// through the store itself.
inline std::string withUnfinishedErasure(const std::string& bytes, const volume::Path& file) {
    auto disk = std::make_shared<volume_test::Disk>();
    disk->bytes.assign(bytes.begin(), bytes.end());
    volume::Error e;
    auto vol = volume_test::mountDisk(disk, e);
    disk->overwritesLeft = 0;
    EXPECT_EQ(vol->eradicate(file, true), volume::Error::Failed);
    return {disk->bytes.begin(), disk->bytes.end()};
}

}  // namespace voltool_test
