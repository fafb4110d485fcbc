// A file's new bytes staged beside its name and put in place whole: replacing a file
// (the emulated DOS's create over one) or under a name nothing has (an export, a new
// image), either way where the file system makes files without a name and where it does
// not; what a killed run left under a staged name is swept, never what another runs.
#include "common/staged_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using common::StagedFile;
using Naming = StagedFile::Naming;
using testing_support::readHostFile;
using testing_support::TempDir;
using testing_support::writeHostFile;

const std::string kOld = "the old file, whole";

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

common::UniqueFd directoryOf(const TempDir& dir) {
    return common::UniqueFd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Where the file system cannot make a file without a name, the staged file has a hidden
// one until its close: the next start removes what a killed run left so, and never one
// that a running program still writes.
TEST(StagedNames, OnlyThoseOfEndedProgramsAreSwept) {
    TempDir dir;
    writeHostFile(dir.path() / "out.bin", kOld);
    struct stat like {};
    ::stat((dir.path() / "out.bin").c_str(), &like);
    StagedFile::setNaming(Naming::NamedOnly);
    auto stage = [&](common::UniqueFd& fd) {
        return StagedFile::begin(directoryOf(dir), "out.bin", like.st_mode & 07777, fd, &like);
    };
    common::UniqueFd liveFd;
    auto live = stage(liveFd);  // this one's program still runs
    StagedFile::setNaming(Naming::UnnamedWhereSupported);
    ASSERT_TRUE(live);
    const std::string liveName = live->stagedName();
    EXPECT_TRUE(common::isStagedName(liveName)) << liveName;
    struct stat whileStaged {};
    ::stat((dir.path() / liveName).c_str(), &whileStaged);
    EXPECT_EQ(whileStaged.st_mode & 07777, 0600u) << "private until it is put in place";
    // Left by ended programs: a staged file, and one whose lock another holds; one whose
    // program runs (init); files of like names that no staged file has.
    const std::string ended = ".out.bin.staged-999999999-0123abcd";
    const std::string held = ".out.bin.staged-999999998-0123abcd";
    const std::string running = ".out.bin.staged-1-0123abcd";
    const std::vector<std::string> others = {
        ".out.bin.staged-x-0123abcd",         ".out.bin.staged-999999999-0123abc",
        "out.bin.staged-999999999-0123abcd",  ".staged-999999999-0123abcd",
        ".out.bin.staged-999999999-0123ABCD", ".out.bin.staged-9999999999-0123abcd"};
    for (const std::string& name : others) writeHostFile(dir.path() / name, "a user's");
    for (const std::string& name : {ended, held, running}) writeHostFile(dir.path() / name, "half");
    common::UniqueFd holder(::open((dir.path() / held).c_str(), O_RDONLY));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);

    common::sweepStagedFiles(common::UniqueFd(::open(dir.path().c_str(), O_RDONLY)).get());
    std::set<std::string> kept(others.begin(), others.end());
    kept.insert({liveName, held, running, "out.bin"});
    EXPECT_EQ(namesIn(dir.path()), kept);
    for (const std::string& name : others) EXPECT_FALSE(common::isStagedName(name)) << name;
    EXPECT_TRUE(common::isStagedName(ended));
    EXPECT_TRUE(common::isStagedName(running));

    ASSERT_EQ(::write(liveFd.get(), "whole", 5), 5);
    EXPECT_EQ(live->putInPlace(liveFd.get()), 0);
    EXPECT_EQ(readHostFile(dir.path() / "out.bin"), "whole");
    EXPECT_FALSE(fs::exists(dir.path() / liveName));
    EXPECT_TRUE(live->stagedName().empty());
    struct stat placed {};
    ::stat((dir.path() / "out.bin").c_str(), &placed);
    EXPECT_EQ(placed.st_mode & 07777, like.st_mode & 07777) << "the old file's permissions";

    // Given up, a staged file is gone.
    StagedFile::setNaming(Naming::NamedOnly);
    common::UniqueFd droppedFd;
    auto dropped = stage(droppedFd);
    StagedFile::setNaming(Naming::UnnamedWhereSupported);
    ASSERT_TRUE(dropped);
    const std::string droppedName = dropped->stagedName();
    dropped->drop();
    EXPECT_FALSE(fs::exists(dir.path() / droppedName));
    EXPECT_TRUE(dropped->stagedName().empty());
    EXPECT_EQ(readHostFile(dir.path() / "out.bin"), "whole");
}

// A new file is given its name only when whole, never over one that took the name
// meanwhile, and with the permissions asked; what failed leaves nothing.
class NewFile : public testing::TestWithParam<Naming> {
  protected:
    void SetUp() override { StagedFile::setNaming(GetParam()); }
    void TearDown() override { StagedFile::setNaming(Naming::UnnamedWhereSupported); }
    TempDir dir;
};

TEST_P(NewFile, IsNamedWhenWholeAndNeverOverAnother) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        fs::remove(dir.path() / "new.iso");
        common::UniqueFd fd;
        auto staged = StagedFile::begin(directoryOf(dir), "new.iso", 0640, fd);
        ASSERT_TRUE(staged);
        ASSERT_EQ(::write(fd.get(), "whole", 5), 5);
        EXPECT_FALSE(fs::exists(dir.path() / "new.iso")) << "no name until it is whole";
        EXPECT_EQ(namesIn(dir.path()).size(), GetParam() == Naming::NamedOnly ? 1u : 0u);
        EXPECT_EQ(staged->putNew(fd.get(), sync), 0);
        EXPECT_EQ(readHostFile(dir.path() / "new.iso"), "whole");
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"new.iso"});
        struct stat st {};
        ::stat((dir.path() / "new.iso").c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    // Another program made the name meanwhile: its file stays, and nothing else is left.
    common::UniqueFd fd;
    auto staged = StagedFile::begin(directoryOf(dir), "taken.iso", 0644, fd);
    ASSERT_TRUE(staged);
    ASSERT_EQ(::write(fd.get(), "mine", 4), 4);
    writeHostFile(dir.path() / "taken.iso", "theirs");
    EXPECT_EQ(staged->putNew(fd.get(), true), EEXIST);
    EXPECT_EQ(readHostFile(dir.path() / "taken.iso"), "theirs");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"new.iso", "taken.iso"}));
    // Given up, nothing is left.
    common::UniqueFd dropped;
    auto given = StagedFile::begin(directoryOf(dir), "gone.iso", 0644, dropped);
    ASSERT_TRUE(given);
    given->drop();
    dropped.reset();
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"new.iso", "taken.iso"}));
}

INSTANTIATE_TEST_SUITE_P(Namings, NewFile,
                         testing::Values(Naming::UnnamedWhereSupported, Naming::NamedOnly),
                         [](const auto& info) {
                             return info.param == Naming::NamedOnly ? "NamedOnly" : "Unnamed";
                         });

}  // namespace
