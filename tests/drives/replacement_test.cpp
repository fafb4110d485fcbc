// A DOS create over an existing host file replaces it whole or not at all: the old file
// stays until the close puts the new one in its place, a run killed before that leaves
// the old file and nothing else, and a write that failed keeps the old file for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "pc/drives/beneath.h"
#include "pc/drives/host_drive.h"
#include "pc/drives/staged_replacement.h"
#include "support/host_files.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using pc::DosError;
using testing_support::readHostFile;
using testing_support::TempDir;
using testing_support::writeHostFile;

const std::string kOld = "the old file, whole: " + std::string(4000, 'o');

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

pc::DosPath dosPath(std::vector<std::string> components) {
    return pc::DosPath{std::move(components), ""};
}

// Every name in a host directory, hidden ones too.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

class Replacement : public testing::Test {
  protected:
    void SetUp() override {
        writeHostFile(dir.path() / "out.bin", kOld);
        ::chmod((dir.path() / "out.bin").c_str(), 0640);
        drive = mount();
    }
    std::unique_ptr<pc::HostDrive> mount() {
        std::string error;
        auto d = pc::HostDrive::mount(dir.path().string(), error);
        EXPECT_TRUE(d) << error;
        return d;
    }
    std::string old() { return readHostFile(dir.path() / "out.bin"); }

    // A child process that does `write` and is killed with SIGKILL as it waits after it;
    // the parent goes on once the child has been reaped.
    static void killedAfter(const std::function<void()>& write) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            write();
            (void)!::write(ready[1], "w", 1);
            for (;;) ::pause();
        }
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        ::close(ready[0]);
        ::close(ready[1]);
    }

    TempDir dir;
    std::unique_ptr<pc::HostDrive> drive;
};

TEST_F(Replacement, TheOldFileStaysWholeUntilTheCloseThenTheNewOneIsInItsPlace) {
    struct stat before {};
    ::stat((dir.path() / "out.bin").c_str(), &before);
    auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
    ASSERT_TRUE(f.ok()) << static_cast<int>(f.error);
    EXPECT_EQ(f.value->write(bytesOf("new bytes")).value, 9u);
    EXPECT_EQ(old(), kOld);
    // The new bytes have no name: DOS and the host see only the old file.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
    ASSERT_TRUE(f.value->seek(0, 0).ok());
    uint8_t back[9];
    EXPECT_EQ(f.value->read(back).value, 9u) << "the handle reads what it wrote";
    EXPECT_EQ(f.value->close(), DosError::None);

    EXPECT_EQ(old(), "new bytes");
    struct stat after {};
    ::stat((dir.path() / "out.bin").c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u) << "the file keeps its permissions";
    EXPECT_NE(after.st_ino, before.st_ino) << "put in place by a rename";
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
}

// A create empties the file, as DOS's does, also when nothing is written before the close.
TEST_F(Replacement, ACreateClosedAtOnceLeavesAnEmptyFile) {
    auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(old(), kOld);
    EXPECT_EQ(f.value->close(), DosError::None);
    EXPECT_EQ(old(), "");
}

// A write that fails (here a file-size limit, which the host reports as a full disk
// would be) leaves part of the new bytes: the close gives them up and says so.
TEST_F(Replacement, AfterAFailedWriteTheCloseKeepsTheOldFile) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
        if (!f.ok()) ::_exit(2);
        auto n = f.value->write(bytesOf(std::string(64 * 1024, 'n')));
        // A short count tells the program the disk is full; so does the close.
        bool shortCount = n.ok() && n.value == 16 * 1024;
        bool closeSaysFull = f.value->close() == DosError::DiskFull;
        ::_exit(shortCount && closeSaysFull ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "short count, then DiskFull";
    EXPECT_EQ(old(), kOld);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
}

TEST_F(Replacement, ARunKilledWhileWritingLeavesTheOldFileAndNothingElse) {
    killedAfter([&] {
        auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
        if (!f.ok()) ::_exit(2);
        std::string half(3000, 'h');
        f.value->write(bytesOf(half));
        f.value.release();  // no close, as in a process killed mid-write
    });
    EXPECT_EQ(old(), kOld);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
}

// Where the file system cannot make a file without a name, the staged file has a hidden
// one until its close; what a killed run left so is gone at the next start, and one
// that a running program still writes is never taken from it.
TEST_F(Replacement, ANamedStagedFileOfAKilledRunIsRemovedAtTheNextStart) {
    struct stat like {};
    ::stat((dir.path() / "out.bin").c_str(), &like);
    auto stage = [&](volume::UniqueFd& fd) {
        volume::UniqueFd directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
        return pc::StagedReplacement::begin(std::move(directory), "out.bin", like, fd,
                                            pc::StagedReplacement::Naming::NamedOnly);
    };
    killedAfter([&] {
        volume::UniqueFd fd;
        auto staged = stage(fd);
        if (!staged || ::write(fd.get(), "half", 4) != 4) ::_exit(2);
        fd.release();
    });
    std::set<std::string> left = namesIn(dir.path());
    ASSERT_EQ(left.size(), 2u);
    const std::string stray = *left.begin();
    EXPECT_TRUE(pc::isStagedName(stray)) << stray;
    EXPECT_EQ(old(), kOld);

    volume::UniqueFd liveFd;
    auto live = stage(liveFd);  // this one's program still runs
    ASSERT_TRUE(live);
    EXPECT_FALSE(fs::exists(dir.path() / stray)) << "staging swept the directory";
    std::string liveName = live->stagedName();
    EXPECT_TRUE(pc::isStagedName(liveName)) << liveName;

    drive = mount();  // the next start
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{liveName, "out.bin"}));
    ASSERT_EQ(::write(liveFd.get(), "whole", 5), 5);
    EXPECT_EQ(live->putInPlace(liveFd.get()), 0);
    EXPECT_EQ(old(), "whole");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});

    // Once put in place it is no staged file any more; a user's file of a like name is not
    // one either.
    for (const char* name :
         {".out.bin.staged-1-0123abcd", ".out.bin.staged-x-0123abcd", ".out.bin.staged-1-0123abc",
          "out.bin.staged-1-0123abcd", ".staged-1-0123abcd", ".out.bin.staged-1-0123ABCD"})
        EXPECT_EQ(pc::isStagedName(name), name == std::string(".out.bin.staged-1-0123abcd"))
            << name;
}

// A read-only file is refused as before; a directory in the file's place is no file.
TEST_F(Replacement, WhatCouldNotBeWrittenIsNotReplaced) {
    if (::geteuid() != 0) {
        ::chmod((dir.path() / "out.bin").c_str(), 0444);
        EXPECT_EQ(drive->create(dosPath({"OUT.BIN"}), 0x20).error, DosError::AccessDenied);
        EXPECT_EQ(old(), kOld);
    }
    fs::create_directory(dir.path() / "sub");
    EXPECT_EQ(drive->create(dosPath({"SUB"}), 0x20).error, DosError::AccessDenied);
}

// Through a symbolic link that stays inside, the file replaced is the link's target; the
// link stays a link.
TEST_F(Replacement, ALinkedFileIsReplacedWhereItIs) {
    if (pc::resolveMode() != pc::ResolveMode::KernelBeneath)
        GTEST_SKIP() << "links are followed only with the kernel's RESOLVE_BENEATH";
    fs::create_directory(dir.path() / "data");
    writeHostFile(dir.path() / "data" / "real.bin", kOld);
    fs::create_symlink("data/real.bin", dir.path() / "link.bin");
    auto f = drive->create(dosPath({"LINK.BIN"}), 0x20);
    ASSERT_TRUE(f.ok()) << static_cast<int>(f.error);
    EXPECT_EQ(f.value->write(bytesOf("through the link")).value, 16u);
    EXPECT_EQ(readHostFile(dir.path() / "data" / "real.bin"), kOld);
    EXPECT_EQ(f.value->close(), DosError::None);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.bin"));
    EXPECT_EQ(readHostFile(dir.path() / "data" / "real.bin"), "through the link");
    EXPECT_EQ(namesIn(dir.path() / "data"), std::set<std::string>{"real.bin"});
}

}  // namespace
