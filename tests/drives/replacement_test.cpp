// A DOS create over an existing host file replaces it whole or not at all: the old file
// stays until the close puts the new one in its place, a run killed before that leaves
// the old file and nothing else, and a write that failed keeps the old file for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "common/staged_file.h"
#include "pc/drives/beneath.h"
#include "pc/drives/host_drive.h"
#include "support/fault_shim.h"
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

using Naming = common::StagedFile::Naming;

// Every case runs both where the file system makes files without a name and where it
// does not, and the staged file has a hidden name until the close.
class Replacement : public testing::TestWithParam<Naming> {
  protected:
    void SetUp() override {
        common::StagedFile::setNaming(GetParam());
        writeHostFile(dir.path() / "out.bin", kOld);
        ::chmod((dir.path() / "out.bin").c_str(), 0640);
        drive = mount();
    }
    void TearDown() override { common::StagedFile::setNaming(Naming::UnnamedWhereSupported); }
    bool named() const { return GetParam() == Naming::NamedOnly; }
    // Hidden names beside OUT.BIN: a staged file's.
    size_t staged() {
        size_t n = 0;
        for (const std::string& name : namesIn(dir.path())) n += common::isStagedName(name);
        return n;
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

TEST_P(Replacement, TheOldFileStaysWholeUntilTheCloseThenTheNewOneIsInItsPlace) {
    // Another user's file, where this one may make it so: the new file is still theirs.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir.path() / "out.bin").c_str(), 4242, 4343), 0);
    }
    struct stat before {};
    ::stat((dir.path() / "out.bin").c_str(), &before);
    auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
    ASSERT_TRUE(f.ok()) << static_cast<int>(f.error);
    EXPECT_EQ(f.value->write(bytesOf("new bytes")).value, 9u);
    EXPECT_EQ(old(), kOld);
    // DOS and the host see the old file, and at most a hidden name beside it.
    EXPECT_EQ(namesIn(dir.path()).size(), named() ? 2u : 1u);
    EXPECT_EQ(staged(), named() ? 1u : 0u);
    EXPECT_EQ(drive->list(dosPath({})).value.size(), 1u);
    ASSERT_TRUE(f.value->seek(0, 0).ok());
    uint8_t back[9];
    EXPECT_EQ(f.value->read(back).value, 9u) << "the handle reads what it wrote";
    EXPECT_EQ(f.value->close(), DosError::None);

    EXPECT_EQ(old(), "new bytes");
    struct stat after {};
    ::stat((dir.path() / "out.bin").c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u) << "the file keeps its permissions";
    EXPECT_EQ(after.st_uid, before.st_uid) << "and its owner";
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino) << "put in place by a rename";
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
}

// A create empties the file, as DOS's does, also when nothing is written before the close.
TEST_P(Replacement, ACreateClosedAtOnceLeavesAnEmptyFile) {
    auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(old(), kOld);
    EXPECT_EQ(f.value->close(), DosError::None);
    EXPECT_EQ(old(), "");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
}

// A write that fails (here a file-size limit, which the host reports as a full disk
// would be) leaves part of the new bytes: the close gives them up and says so.
TEST_P(Replacement, AfterAFailedWriteTheCloseKeepsTheOldFile) {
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

TEST_P(Replacement, ARunKilledWhileWritingLeavesTheOldFileAndNothingElse) {
    auto killedRun = [&] {
        killedAfter([&] {
            auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
            if (!f.ok()) ::_exit(2);
            std::string half(3000, 'h');
            f.value->write(bytesOf(half));
            f.value.release();  // no close, as in a process killed mid-write
        });
        EXPECT_EQ(old(), kOld);
        // A hidden name is left where the file system makes none without.
        EXPECT_EQ(staged(), named() ? 1u : 0u);
    };
    // The next start removes it,
    killedRun();
    drive = mount();
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
    // and so does the next file staged in its directory.
    killedRun();
    auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(staged(), named() ? 1u : 0u) << "only the new one";
    EXPECT_EQ(f.value->close(), DosError::None);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.bin"});
}

// Write errors other than a full disk fail the write itself, and the close keeps the old
// file. The test runs itself again under the fault shim, which fails every write beneath
// the drive's directory with EIO.
TEST(HostFileFaults, AnIoErrorFailsTheWriteAndTheCloseKeepsTheOldFile) {
    if (const char* faulted = std::getenv("REPLACEMENT_TEST_DRIVE")) {
        std::string error;
        auto drive = pc::HostDrive::mount(faulted, error);
        ASSERT_TRUE(drive) << error;
        auto f = drive->create(dosPath({"OUT.BIN"}), 0x20);
        ASSERT_TRUE(f.ok());
        auto n = f.value->write(bytesOf("new bytes"));
        EXPECT_EQ(n.error, DosError::WriteFault);
        EXPECT_EQ(n.value, 0u);
        EXPECT_EQ(f.value->close(), DosError::WriteFault);
        return;
    }
    TempDir dir;
    const fs::path drive = dir.path() / "c";
    fs::create_directory(drive);
    writeHostFile(drive / "out.bin", kOld);
    std::vector<std::string> words = {"env", "REPLACEMENT_TEST_DRIVE=" + drive.string()};
    for (const std::string& w : testing_support::faultEnvironment(
             drive.string() + "/", {.calls = "write", .after = 0, .error = "EIO"}))
        words.push_back(w);
    words.push_back(fs::read_symlink("/proc/self/exe"));
    words.push_back(
        "--gtest_filter=HostFileFaults.AnIoErrorFailsTheWriteAndTheCloseKeepsTheOldFile");
    auto run = testing_support::runCommandIn(dir.path(), words);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    EXPECT_EQ(readHostFile(drive / "out.bin"), kOld);
    EXPECT_EQ(namesIn(drive), std::set<std::string>{"out.bin"});
}

// `check` run by a user without privileges: in a child process when this one has them.
bool unprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A read-only file is refused as before, though its directory would take a new file;
// a directory in the file's place is no file.
TEST_P(Replacement, WhatCouldNotBeWrittenIsNotReplaced) {
    ::chmod(dir.path().c_str(), 0777);
    ::chmod((dir.path() / "out.bin").c_str(), 0444);
    EXPECT_TRUE(unprivileged([&] {
        std::string error;
        auto d = pc::HostDrive::mount(dir.path().string(), error);
        return d && d->create(dosPath({"OUT.BIN"}), 0x20).error == DosError::AccessDenied &&
               d->open(dosPath({"OUT.BIN"}), 2).error == DosError::AccessDenied;
    }));
    EXPECT_EQ(old(), kOld);
    fs::create_directory(dir.path() / "sub");
    EXPECT_EQ(drive->create(dosPath({"SUB"}), 0x20).error, DosError::AccessDenied);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"out.bin", "sub"}));
}

// Through a symbolic link that stays inside, the file replaced is the link's target; the
// link stays a link.
TEST_P(Replacement, ALinkedFileIsReplacedWhereItIs) {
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

    // Where the target's directory cannot be read, the new file could not be synced
    // there: it is refused, and the target stays.
    ::chmod((dir.path() / "data").c_str(), 0333);
    ::chmod(dir.path().c_str(), 0777);
    ::chmod((dir.path() / "data" / "real.bin").c_str(), 0666);
    EXPECT_TRUE(unprivileged([&] {
        std::string error;
        auto d = pc::HostDrive::mount(dir.path().string(), error);
        return d && d->create(dosPath({"LINK.BIN"}), 0x20).error == DosError::AccessDenied;
    }));
    ::chmod((dir.path() / "data").c_str(), 0755);
    EXPECT_EQ(readHostFile(dir.path() / "data" / "real.bin"), "through the link");
}

INSTANTIATE_TEST_SUITE_P(Namings, Replacement,
                         testing::Values(Naming::UnnamedWhereSupported, Naming::NamedOnly),
                         [](const auto& info) {
                             return info.param == Naming::NamedOnly ? std::string("Named")
                                                                    : std::string("Unnamed");
                         });

}  // namespace
