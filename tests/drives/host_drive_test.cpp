// Host-directory drives: names, confinement beneath the mapped directory, and writing a
// running executable through a copy.
#include "pc/drives/host_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/staged_file.h"
#include "pc/drives/beneath.h"
#include "pc/drives/host_names.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using pc::DosError;
using testing_support::TempDir;

// The stream is a temporary, so the data is flushed and the file closed before this returns; an
// existing file is truncated.
void writeHostFile(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
}

// A file that cannot be opened reads as an empty string, so a comparison with real contents fails
// instead of throwing.
std::string readHostFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pc::DosPath dosPath(std::vector<std::string> components, std::string suffix = "") {
    return pc::DosPath{std::move(components), std::move(suffix)};
}

// One read of at most 256 bytes, enough for the short files here. A failed read gives a text that
// matches none of the expected contents.
std::string readAll(pc::OpenFile& f) {
    uint8_t buffer[256];
    auto n = f.read(buffer);
    return n.ok() ? std::string(reinterpret_cast<char*>(buffer), n.value) : "<error>";
}

TEST(HostNames, OnlyValidEightThreeNamesAreVisible) {
    // A visible name has one to eight characters, then optionally a dot and one to three more. So
    // "abcdefghi" (nine) and "file.text" (extension of four) are hidden, not shortened, as are a
    // second dot, an empty part on either side of the dot, spaces, non-ASCII bytes and characters
    // such as + and [.
    struct Case {
        const char* host;
        const char* dos;  // nullptr: hidden
    } cases[] = {
        {"readme.txt", "README.TXT"},
        {"Makefile", "MAKEFILE"},
        {"a", "A"},
        {"ABCDEFGH.IJK", "ABCDEFGH.IJK"},
        {"$tmp_~1.{x}", "$TMP_~1.{X}"},
        {"abcdefghi", nullptr},
        {"file.text", nullptr},
        {"a.b.c", nullptr},
        {".profile", nullptr},
        {"name.", nullptr},
        {"two words", nullptr},
        {"caf\xc3\xa9", nullptr},
        {"a+b", nullptr},
        {"a[1]", nullptr},
        {".", nullptr},
        {"..", nullptr},
    };
    for (const Case& c : cases) {
        auto name = pc::dosNameOfHost(c.host);
        if (c.dos) {
            // A name wrongly hidden becomes "<hidden>", which fails the comparison with a readable
            // message.
            EXPECT_EQ(name.value_or("<hidden>"), c.dos) << c.host;
        } else {
            EXPECT_FALSE(name.has_value()) << c.host;
        }
    }
    EXPECT_EQ(pc::hostNameForNew("NEW.DAT"), "new.dat");
}

// Every test of confinement runs with the kernel's RESOLVE_BENEATH and with the walk
// that the utility falls back to where the kernel has none.
class Confinement : public testing::TestWithParam<pc::ResolveMode> {
  protected:
    // Forcing KernelBeneath says nothing of whether the kernel has it, so the mode is set to
    // Automatic and the test is skipped unless that settles on KernelBeneath. The mode is chosen
    // before the drive is mounted.
    void SetUp() override {
        pc::setResolveMode(GetParam());
        if (GetParam() == pc::ResolveMode::KernelBeneath) {
            pc::setResolveMode(pc::ResolveMode::Automatic);
            if (pc::resolveMode() != pc::ResolveMode::KernelBeneath)
                GTEST_SKIP() << "the kernel has no RESOLVE_BENEATH";
        }
        // The drive's root lies one level below the temporary directory, so that ".." from the
        // root is still a real directory, one that the drive must not reach.
        fs::create_directories(root / "dir" / "sub");
        writeHostFile(root / "inside.txt", "inside");
        writeHostFile(outside.path() / "secret.txt", "secret");
        fs::create_directory(outside.path() / "away");
        writeHostFile(outside.path() / "away" / "far.txt", "far");
        std::string error;
        drive = pc::HostDrive::mount(root.string(), error);
        ASSERT_TRUE(drive) << error;
    }
    // The resolve mode is global to the process; without this reset a forced ComponentWalk would
    // carry over into later tests.
    void TearDown() override { pc::setResolveMode(pc::ResolveMode::Automatic); }

    // The order of declaration matters: root is built from tree, and drive, declared last, is
    // destroyed before the directories it is mounted on.
    TempDir tree, outside;
    fs::path root = tree.path() / "root";
    std::unique_ptr<pc::HostDrive> drive;
};

TEST_P(Confinement, LinksLeadingOutAreNeitherSeenNorFollowed) {
    fs::create_symlink(outside.path() / "secret.txt", root / "abs.txt");  // absolute
    fs::create_symlink("../../outside", root / "dir" / "up");             // relative
    fs::create_symlink(outside.path() / "away", root / "awaydir");        // directory
    fs::create_symlink("/proc/self/root/etc", root / "proc");             // through /proc
    // From the root, the first ".." is the tree directory and the second its parent, where the
    // outside directory lies too when both temporary directories share a parent. The link
    // therefore reaches the secret by a relative path.
    fs::create_symlink("../../" + outside.path().filename().string() + "/secret.txt",
                       root / "rel.txt");
    auto listing = drive->list(dosPath({}));
    ASSERT_TRUE(listing.ok());
    for (const auto& e : listing.value) {
        EXPECT_NE(e.name, "ABS.TXT");
        EXPECT_NE(e.name, "AWAYDIR");
        EXPECT_NE(e.name, "PROC");
        EXPECT_NE(e.name, "REL.TXT");
    }
    struct Hostile {
        std::vector<std::string> path;
    } hostile[] = {
        {{"ABS.TXT"}},        {{"REL.TXT"}}, {{"AWAYDIR", "FAR.TXT"}}, {{"DIR", "UP"}},
        {{"PROC", "PASSWD"}}, {{".."}},      {{"..", "SECRET.TXT"}},   {{"DIR", "..", "..", "X"}}};
    // Each path goes through every kind of access, since any one of them could resolve names by
    // itself. Create matters most: if it followed a link, it could truncate a file outside.
    for (const Hostile& h : hostile) {
        auto opened = drive->open(dosPath(h.path), 0);
        EXPECT_FALSE(opened.ok()) << h.path.front();
        EXPECT_FALSE(drive->isDirectory(dosPath(h.path))) << h.path.front();
        EXPECT_FALSE(drive->attributes(dosPath(h.path)).ok()) << h.path.front();
        EXPECT_FALSE(drive->create(dosPath(h.path), 0).ok()) << h.path.front();
    }
    // Checked after the create attempts above, to show that none of them wrote through a link.
    EXPECT_EQ(readHostFile(outside.path() / "secret.txt"), "secret");
    EXPECT_FALSE(drive->list(dosPath({"AWAYDIR"})).ok());
}

TEST_P(Confinement, LinksThatStayInsideWorkOnlyWhereTheKernelConfinesThem) {
    fs::create_symlink("inside.txt", root / "alias.txt");
    fs::create_symlink("../../inside.txt", root / "dir" / "sub" / "back.txt");
    // With the kernel confining the lookup, a link whose target stays beneath the root is
    // followed, even one that climbs with ".." as back.txt does. The walk refuses both links.
    bool follows = GetParam() == pc::ResolveMode::KernelBeneath;
    for (auto path : {dosPath({"ALIAS.TXT"}), dosPath({"DIR", "SUB", "BACK.TXT"})}) {
        auto opened = drive->open(path, 0);
        EXPECT_EQ(opened.ok(), follows);
        if (opened.ok()) {
            EXPECT_EQ(readAll(*opened.value), "inside");
        }
    }
}

TEST(ComponentWalk, FollowsNoLinkNotEvenAsTheLastName) {
    // The walk promises that no link is followed at all; a link that takes a name's
    // place between listing and opening must be refused, even one that stays inside.
    TempDir tree;
    fs::create_directories(tree.path() / "dir");
    writeHostFile(tree.path() / "inside.txt", "inside");
    fs::create_symlink("inside.txt", tree.path() / "alias.txt");
    fs::create_symlink("../inside.txt", tree.path() / "dir" / "back.txt");
    fs::create_symlink("dir", tree.path() / "dirlink");
    // Forced here, as this test is not parameterised; the last line sets the mode back to
    // Automatic for the tests that follow.
    pc::setResolveMode(pc::ResolveMode::ComponentWalk);
    common::UniqueFd root(::open(tree.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root.valid());
    // The cases place the link as the last name, below a real directory, under write flags, where
    // a directory is asked for, and as a middle component.
    struct Case {
        const char* path;
        int flags;
    } cases[] = {{"alias.txt", O_RDONLY},
                 {"dir/back.txt", O_RDONLY},
                 {"alias.txt", O_WRONLY | O_NONBLOCK},
                 {"dirlink", O_RDONLY | O_DIRECTORY},
                 {"dirlink/back.txt", O_RDONLY}};
    for (const Case& c : cases) {
        // Cleared so that a value left by an earlier call cannot pass for the reason of this
        // refusal.
        errno = 0;
        common::UniqueFd fd = pc::openBeneath(root.get(), c.path, c.flags);
        EXPECT_FALSE(fd.valid()) << c.path;
        // Both are accepted because Linux reports a link refused by O_NOFOLLOW as ELOOP, but as
        // ENOTDIR when O_DIRECTORY is asked for as well.
        EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << c.path << ": " << errno;
    }
    // The link's own target opens by its real name, so the refusals above come from the links and
    // not from the file or the root descriptor.
    EXPECT_TRUE(pc::openBeneath(root.get(), "inside.txt", O_RDONLY).valid());
    EXPECT_EQ(readHostFile(tree.path() / "inside.txt"), "inside");
    pc::setResolveMode(pc::ResolveMode::Automatic);
}

TEST_P(Confinement, ANewNameNeverFollowsALinkPlantedUnderIt) {
    // The link bears the lower-case name that create would give the new file. A plain open with
    // O_CREAT would follow it and make planted.txt outside the root.
    fs::create_symlink(outside.path() / "planted.txt", root / "new.txt");  // dangling, leads out
    auto created = drive->create(dosPath({"NEW.TXT"}), 0);
    EXPECT_FALSE(created.ok());
    EXPECT_FALSE(fs::exists(outside.path() / "planted.txt"));
}

TEST_P(Confinement, DevicesAndPipesAreHidden) {
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here; a
    // drive that opened it plainly would stall the test.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    auto opened = drive->open(dosPath({"PIPE"}), 0);  // must not hang
    EXPECT_EQ(opened.error, DosError::FileNotFound);
    for (const auto& e : drive->list(dosPath({})).value) EXPECT_NE(e.name, "PIPE");
}

INSTANTIATE_TEST_SUITE_P(Modes, Confinement,
                         testing::Values(pc::ResolveMode::KernelBeneath,
                                         pc::ResolveMode::ComponentWalk),
                         [](const auto& i) {
                             // The suffix becomes part of the test's name, where GoogleTest
                             // accepts only letters, digits and underscores.
                             return i.param == pc::ResolveMode::KernelBeneath
                                        ? std::string("Kernel")
                                        : std::string("Walk");
                         });

// Mounts an empty temporary directory afresh for each test. The drive is declared after the
// directory, so it is destroyed before the directory is.
class HostDriveTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        drive = pc::HostDrive::mount(dir.path().string(), error);
        ASSERT_TRUE(drive) << error;
    }
    TempDir dir;
    std::unique_ptr<pc::HostDrive> drive;
};

TEST_F(HostDriveTest, NamesMatchWithoutRegardToCaseAndTheFirstOfTwinsWins) {
    writeHostFile(dir.path() / "Mixed.Txt", "mixed");
    writeHostFile(dir.path() / "twin.txt", "lower");
    // The twins differ only in case, so both map to TWIN.TXT. Upper-case letters have lower byte
    // values than lower-case ones ('T' is 0x54, 't' 0x74), which puts this one first whatever
    // order the files were created in.
    writeHostFile(dir.path() / "TWIN.TXT", "upper");
    writeHostFile(dir.path() / "a long name.txt", "hidden");
    fs::create_directory(dir.path() / "SubDir");
    writeHostFile(dir.path() / "SubDir" / "Deep.c", "deep");

    auto mixed = drive->open(dosPath({"MIXED.TXT"}), 0);
    ASSERT_TRUE(mixed.ok());
    EXPECT_EQ(readAll(*mixed.value), "mixed");
    auto twin = drive->open(dosPath({"TWIN.TXT"}), 0);
    ASSERT_TRUE(twin.ok());
    EXPECT_EQ(readAll(*twin.value), "upper");  // "TWIN.TXT" sorts before "twin.txt"
    auto deep = drive->open(dosPath({"SUBDIR", "DEEP.C"}), 0);
    ASSERT_TRUE(deep.ok());
    EXPECT_EQ(readAll(*deep.value), "deep");

    auto listing = drive->list(dosPath({}));
    ASSERT_TRUE(listing.ok());
    std::vector<std::string> names;
    for (const auto& e : listing.value) names.push_back(e.name);
    // The listing is sorted, shows the twins once and leaves out the long name. The indexes below
    // rely on this order: 1 is SUBDIR with the directory attribute 0x10, 0 is MIXED.TXT with the
    // five bytes of "mixed".
    EXPECT_EQ(names, (std::vector<std::string>{"MIXED.TXT", "SUBDIR", "TWIN.TXT"}));
    EXPECT_EQ(listing.value[1].attributes, 0x10);
    EXPECT_EQ(listing.value[0].size, 5u);
}

TEST_F(HostDriveTest, LongAndVersionedNamesAreNotFound) {
    writeHostFile(dir.path() / "longfilename.txt", "x");
    // LONGFILE.TXT is what cutting the host name to eight characters would give; the drive makes
    // no such alias.
    EXPECT_EQ(drive->open(dosPath({"LONGFILE.TXT"}), 0).error, DosError::FileNotFound);
    writeHostFile(dir.path() / "file.txt", "x");
    // FILE.TXT exists, so it is the suffix alone that makes these lookups fail. A host directory
    // keeps no versions, and ignoring the suffix would open the wrong thing.
    EXPECT_EQ(drive->open(dosPath({"FILE.TXT"}, "[1]"), 0).error, DosError::FileNotFound);
    EXPECT_EQ(drive->open(dosPath({"FILE.TXT"}, "[.]"), 0).error, DosError::FileNotFound);
    EXPECT_FALSE(drive->isDirectory(dosPath({"FILE.TXT"}, "[1]")));
}

TEST_F(HostDriveTest, NewFilesGetLowerCaseHostNamesAndReadOnlyIsKept) {
    // Attribute 0x01 asks for a read-only file, yet the handle returned by create must still
    // accept the write below; the restriction applies to later opens.
    auto made = drive->create(dosPath({"NEW.DAT"}), 0x01);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(
        made.value->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("ab"), 2))
            .ok());
    made.value->close();
    EXPECT_EQ(readHostFile(dir.path() / "new.dat"), "ab");
    // 0x21 is read-only (0x01) together with archive (0x20), though create was given only 0x01.
    EXPECT_EQ(drive->attributes(dosPath({"NEW.DAT"})).value, 0x21);
    // A read-only file can be neither opened for writing nor created over.
    if (::geteuid() != 0) {
        // Root passes over the permission bits, so these refusals can be expected only of an
        // ordinary user. Mode 2 is read and write.
        EXPECT_EQ(drive->open(dosPath({"NEW.DAT"}), 2).error, DosError::AccessDenied);
        EXPECT_EQ(drive->create(dosPath({"NEW.DAT"}), 0).error, DosError::AccessDenied);
    }
    // 0x08 is the volume label attribute, which a host directory cannot store as a file.
    EXPECT_EQ(drive->create(dosPath({"LABEL"}), 0x08).error, DosError::AccessDenied);
    EXPECT_EQ(drive->create(dosPath({"\x82T\x82"}), 0).error, DosError::AccessDenied);
}

TEST_F(HostDriveTest, SeekPastTheStartIsRefusedAndTheFileIsUnchanged) {
    writeHostFile(dir.path() / "f", "0123");
    auto f = drive->open(dosPath({"F"}), 2);
    ASSERT_TRUE(f.ok());
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. In this
    // four-byte file the position goes to 2; 2 - 3 = -1 is refused and leaves it at 2; 4 - 1 gives
    // 3. An origin of 3 does not exist.
    EXPECT_EQ(f.value->seek(2, 0).value, 2u);
    EXPECT_EQ(f.value->seek(-3, 1).error, DosError::SeekError);
    EXPECT_EQ(f.value->seek(0, 1).value, 2u);
    EXPECT_EQ(f.value->seek(-1, 2).value, 3u);
    EXPECT_EQ(f.value->seek(0, 3).error, DosError::InvalidFunction);
}

// Host disks and optical volumes alike.
TEST(FreeSpaceFromBytes, KeepsClusterCountsInSixteenBits) {
    // Sectors per cluster double until the total fits in 16 bits. For 100 MiB there are 204800
    // sectors: 2 a cluster would give 102400 clusters, too many, and 4 gives 51200. At 64 the
    // doubling stops and the counts are capped: 5 GiB would need 163840 clusters and shows 0xFFFF,
    // which at 32 KiB each is just under 2 GiB.
    struct Case {
        uint64_t total, available;
        uint16_t sectorsPerCluster, totalClusters, availableClusters;
    } cases[] = {
        {1440 * 1024, 700 * 1024, 1, 2880, 1400},
        {1024 * 1024, 512 * 1024, 1, 2048, 1024},
        {uint64_t{32} << 20, 1000, 2, 32768, 0},  // 65536 sectors: one too many at 1 a cluster
        {uint64_t{100} << 20, uint64_t{50} << 20, 4, 51200, 25600},
        {uint64_t{600} << 20, uint64_t{600} << 20, 32, 38400, 38400},
        // Shown as 2 GiB: a 5 GiB volume's free bytes multiplied in 32 bits wrapped to 1 GiB.
        {uint64_t{5} << 30, uint64_t{5} << 30, 64, 0xFFFF, 0xFFFF},
        {uint64_t{1} << 40, uint64_t{1} << 39, 64, 0xFFFF, 0xFFFF},
        {4096, 8192, 1, 8, 8},  // never more free than total
        {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        pc::FreeSpace s = pc::freeSpaceFromBytes(c.total, c.available);
        EXPECT_EQ(s.bytesPerSector, 512);
        EXPECT_EQ(s.sectorsPerCluster, c.sectorsPerCluster) << c.total;
        EXPECT_EQ(s.totalClusters, c.totalClusters) << c.total;
        EXPECT_EQ(s.availableClusters, c.availableClusters) << c.total;
    }
}

// A running executable cannot be opened for writing on Linux; it is written through a
// copy that takes its place at close, and the running process is not disturbed.
TEST_F(HostDriveTest, ARunningExecutableIsWrittenThroughACopy) {
    fs::path program = dir.path() / "sleeper";
    fs::copy_file("/bin/sleep", program);
    // Its size one byte past a whole number of the copy's blocks: the copy's last read
    // has one byte.
    fs::resize_file(program, (fs::file_size(program) / 65536 + 1) * 65536 + 1);
    ::chmod(program.c_str(), 0755);
    // Kept for two comparisons: before the close the program must still equal it, and afterwards
    // all but the patched bytes must.
    std::string original = readHostFile(program);
    pid_t child = ::fork();
    if (child == 0) {
        // The parent's probe below holds the file open for writing for a moment; an exec
        // that meets it fails with ETXTBSY and simply tries again.
        for (int tries = 0; tries < 500; ++tries) {
            ::execl(program.c_str(), "sleeper", "30", static_cast<char*>(nullptr));
            // Other errors will not pass by waiting, so the child leaves with 127 instead of
            // trying again.
            if (errno != ETXTBSY) break;
            ::usleep(2000);
        }
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Wait until the kernel holds the file as a running text.
    bool busy = false;
    // A write open that fails with ETXTBSY proves that the exec has happened. Until then each
    // probe that succeeds is closed at once, since holding it would keep the child's exec failing.
    // The wait is bounded at about ten seconds.
    for (int i = 0; i < 1000 && !busy; ++i) {
        int fd = ::open(program.c_str(), O_WRONLY);
        busy = fd < 0 && errno == ETXTBSY;
        if (fd >= 0) ::close(fd);
        if (!busy) ::usleep(10000);
    }
    ASSERT_TRUE(busy);

    // A copy that is never written is dropped: the original file is not even replaced,
    // and nothing is left beside it, the copy unnamed or named.
    struct stat untouched {};
    ::stat(program.c_str(), &untouched);
    using Naming = common::StagedFile::Naming;
    // Both ways of staging the copy are tried, as they leave different traces: only a named copy
    // has a directory entry that could be left behind.
    for (Naming naming : {Naming::UnnamedWhereSupported, Naming::NamedOnly}) {
        common::StagedFile::setNaming(naming);
        auto unwritten = drive->open(dosPath({"SLEEPER"}), 2);
        // The naming setting is shared by the whole process, so it is put back before the
        // assertion below can end the test.
        common::StagedFile::setNaming(Naming::UnnamedWhereSupported);
        ASSERT_TRUE(unwritten.ok()) << static_cast<int>(unwritten.error);
        EXPECT_EQ(unwritten.value->close(), DosError::None);
        struct stat after {};
        ::stat(program.c_str(), &after);
        // Putting a copy in the program's place would give the name another inode, so an equal
        // number shows the original was left alone.
        EXPECT_EQ(after.st_ino, untouched.st_ino);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    // A copy that cannot be made (the disk full: here a file-size limit below the
    // program's size) is refused, and nothing of it is left.
    pid_t limited = ::fork();
    // A forked child takes the limit, because a lowered file-size limit would also hold for the
    // rest of the test process. SIGXFSZ is ignored so that an oversized write fails with an error
    // instead of killing the child. Leaving through _exit skips destructors, which would otherwise
    // remove the directory the parent is still using.
    if (limited == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The program is at least 65537 bytes long after the resize, so 4096 stops the copy well
        // before its end.
        rlimit limit{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A named copy is the harder case: if the failure path did not remove it, the parent's
        // count of directory entries below would show it.
        common::StagedFile::setNaming(Naming::NamedOnly);
        ::_exit(drive->open(dosPath({"SLEEPER"}), 2).error == DosError::DiskFull ? 0 : 1);
    }
    int status = 0;
    ::waitpid(limited, &status, 0);
    // WIFEXITED tells a child that ended by itself from one killed by a signal, which has no exit
    // code to trust.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "refused as a full disk";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    auto f = drive->open(dosPath({"SLEEPER"}), 2);
    ASSERT_TRUE(f.ok()) << static_cast<int>(f.error);
    ASSERT_TRUE(f.value->seek(0, 0).ok());
    const uint8_t patch[] = {'P', 'A', 'T', 'C', 'H'};
    EXPECT_EQ(f.value->write(patch).value, 5u);
    // Until the handle is closed the original is whole.
    EXPECT_EQ(readHostFile(program), original);
    EXPECT_EQ(f.value->close(), DosError::None);

    std::string now = readHostFile(program);
    ASSERT_EQ(now.size(), original.size());
    EXPECT_EQ(now.substr(0, 5), "PATCH");
    // Everything after the five patched bytes must match, including the single byte in the copy's
    // last block; a copy that dropped or repeated a short read would fail here or at the size
    // check.
    EXPECT_EQ(now.substr(5), original.substr(5));
    struct stat st {};
    ::stat(program.c_str(), &st);
    // The file now at this name is the copy, so the permission bits must have been carried over
    // for the program to stay executable.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(::kill(child, 0), 0);  // still running
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // No copy is left behind, and none shows through DOS.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        // Any other entry would be a staged copy that the close did not clear away.
        EXPECT_EQ(entry.path().filename(), "sleeper");
    }
}

}  // namespace
