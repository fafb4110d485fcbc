// The packaged executable is told from any other by the package's file list.
#include "system_copy.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_machine.h"

namespace {

TEST(SystemCopy, OnlyAFileThePackageListsIsTheSystemsProgram) {
    testing_support::TempDir dir;
    const std::string list = (dir.path() / "util7d40.list").string();
    std::ofstream(list) << "/.\n/usr\n/usr/bin\n/usr/bin/util7d40\n/usr/bin/voltool\n";
    EXPECT_TRUE(packagedFile("/usr/bin/util7d40", list));
    EXPECT_FALSE(packagedFile("/home/me/util7d40", list));
    EXPECT_FALSE(packagedFile("/usr/bin", list + ".missing"));
    EXPECT_FALSE(packagedFile("/usr/bin/util7d", list));
}

}  // namespace
