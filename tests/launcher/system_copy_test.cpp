// The installed executable is told from any copy by its path, links resolved.
#include "system_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_machine.h"

namespace {

// Builds a temporary bin/util7d40 and a link usr-bin to bin, then asks installedProgram to compare
// an already resolved path with several installed paths, expecting a match only where both lead to
// the same existing file.
TEST(SystemCopy, OnlyTheInstalledPathIsTheSystemsProgram) {
    testing_support::TempDir dir;
    const auto installed = dir.path() / "bin" / "util7d40";
    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "program";
    std::filesystem::create_symlink("bin", dir.path() / "usr-bin");
    const std::string real = std::filesystem::canonical(installed).string();
    EXPECT_TRUE(installedProgram(real, installed.string()));
    EXPECT_TRUE(installedProgram(real, (dir.path() / "usr-bin" / "util7d40").string()));
    EXPECT_FALSE(installedProgram((dir.path() / "util7d40").string(), installed.string()));
    // An installed path that names no file must give false.
    EXPECT_FALSE(installedProgram(real, (dir.path() / "bin" / "missing").string()));
}

}  // namespace
