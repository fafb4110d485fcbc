// voltool while the host fails it, run as scripts run it under the preloaded fault shim: a
// full file system under the image, a sync that fails. Each is told as what it is, with
// the system's words and the exit code for the host's failures, and what was done before
// it is told truly.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/staged_file.h"
#include "support/fault_shim.h"
#include "tests/voltool/voltool_fixture.h"

namespace voltool_test {
namespace {

using testing_support::HostFault;

class HostFaults : public Voltool {
  protected:
    // voltool with `args`, its calls on `path` failing as `fault` says.
    Outcome faulted(const std::string& path, const HostFault& fault,
                    const std::vector<std::string>& args) {
        std::string command = "env";
        for (const std::string& word : testing_support::faultEnvironment(path, fault))
            command += " " + quote(word);
        return shell(command + " " + toolCommand(args));
    }
};

// Where an operand is "IMG", the case's image goes.
std::vector<std::string> withImage(std::vector<std::string> args, const std::string& img) {
    for (std::string& a : args)
        if (a == "IMG") a = img;
    return args;
}

TEST_F(HostFaults, AFullHostFileSystemIsNoFullVolume) {
    const std::string file = host("a", std::string(5000, 'a'));
    const std::string large = host("b", std::string(3 << 20, 'b'));  // more than a write
    std::filesystem::create_directories(dir.path() / "tree" / "sub");
    host("tree/f.dat", "f");
    host("tree/sub/g.dat", "g");
    const std::string tree = (dir.path() / "tree").string();
    struct Case {
        const char* name;
        int after;  // writes of the image that succeed first
        std::vector<std::string> args;
        std::string says;  // what it says of where it stopped
        std::string out;   // only the versions committed
    } cases[] = {
        {"put, its data", 1, {"put", "IMG", file, "\\A.DAT"}, "\\A.DAT[1] (left incomplete): ", ""},
        {"put, a large file's data",
         1,
         {"put", "IMG", large, "\\B.DAT"},
         "\\B.DAT[1] (left incomplete after 0 bytes): ",
         ""},
        {"import, its first directory",
         0,
         {"import", "IMG", tree, "\\IN"},
         "0 files were imported before " + tree + "\n",
         ""},
        {"import, a directory within",
         4,
         {"import", "IMG", tree, "\\IN"},
         "1 file was imported before " + tree + "/sub\n",
         "\\IN\\F.DAT[1]\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string img = fresh("full" + std::to_string(n++) + ".img");
        Outcome r = faulted(img, {.calls = "pwrite", .after = c.after, .error = "ENOSPC"},
                            withImage(c.args, img));
        EXPECT_EQ(r.code, kIo) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("host file system full"), std::string::npos) << c.name << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.name << r.err;
        EXPECT_EQ(r.err.find("volume full"), std::string::npos) << c.name << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << r.err;
        EXPECT_EQ(r.out, c.out) << c.name << ": a name printed is a version committed";
    }
}

// The sync after a commit fails: the version is written (and whole, once the system
// writes it out), but not known to be on disk. It is named so, never printed as done, and
// an import counts it; a put run again finds its bytes there and adds none.
TEST_F(HostFaults, AFailedSyncNamesTheVersionWrittenButNotKnownToBeOnDisk) {
    const std::string file = host("a", "the bytes");
    std::string img = fresh("put.img");
    // The syncs of the new version's record, then of its commit.
    Outcome r =
        faulted(img, {.calls = "fsync", .after = 1, .error = "EIO"}, {"put", img, file, "\\A.DAT"});
    EXPECT_EQ(r.code, kIo) << r.err;
    EXPECT_NE(r.err.find("\\A.DAT[1]: written, but not known to be on disk: sync of the image "
                         "failed: Input/output error"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tool({"get", img, "\\A.DAT[1]", "-"}).out, "the bytes");
    Outcome again = tool({"put", img, file, "\\A.DAT"});
    EXPECT_EQ(again.code, kOk) << again.err;
    EXPECT_NE(again.err.find("no version added"), std::string::npos) << again.err;

    std::filesystem::create_directories(dir.path() / "tree");
    host("tree/f1.dat", "one");
    host("tree/f2.dat", "two");
    struct Case {
        int after;  // syncs that succeed: of \IN, then of each file's record and commit
        const char* says;
        const char* listed;  // the version the failed sync left
    } cases[] = {
        {2, "1 file was imported, the last of them, ", "A          3  "},
        {3, "1 file was imported before ", "I          0  "},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string tree = fresh("import" + std::to_string(n++) + ".img");
        Outcome i = faulted(tree, {.calls = "fsync", .after = c.after, .error = "EIO"},
                            {"import", tree, (dir.path() / "tree").string(), "\\IN"});
        EXPECT_EQ(i.code, kIo) << i.err;
        EXPECT_NE(i.err.find(c.says), std::string::npos) << i.err;
        EXPECT_NE(i.err.find("not known to be on disk"), std::string::npos) << i.err;
        EXPECT_EQ(i.out, c.after == 2 ? "" : "\\IN\\F1.DAT[1]\n") << i.err;
        const std::string list = tool({"list", tree}).out;
        const size_t named = list.find(std::string("\\IN\\F") + (c.after == 2 ? "1" : "2"));
        ASSERT_NE(named, std::string::npos) << list;
        EXPECT_EQ(list.substr(list.rfind('\n', named) + 1, 14), c.listed) << list;
    }
}

// A killed export or create leaves nothing behind: the image is an unnamed file until it
// is whole; where the file system makes none, a hidden staged file, which the next one
// made in that directory sweeps away.
TEST_F(HostFaults, AKilledExportOrCreateLeavesNothingBehind) {
    std::string img = fresh();
    std::string big;
    for (int i = 0; big.size() < (3u << 20); ++i) big += "block " + std::to_string(i) + ";";
    ASSERT_EQ(tool({"put", img, host("big", big), "\\BIG.BIN"}).code, kOk);
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directory(out);
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            found.insert(entry.path().filename());
        return found;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int after;  // writes that go through before the kill
    } cases[] = {
        {"export", {"export", img, (out / "a.iso").string()}, 1},
        {"create", {"create", (out / "a.img").string()}, 0},
    };
    for (const Case& c : cases) {
        for (bool unnamed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed" : ", named"));
            Outcome killed = faulted(
                out.string() + "/",
                {.calls = "write", .after = c.after, .error = "KILL", .noUnnamedFiles = !unnamed},
                c.args);
            EXPECT_EQ(killed.code, 128 + SIGKILL) << killed.err;
            std::set<std::string> left = names();
            if (unnamed) {
                EXPECT_EQ(left, std::set<std::string>{});
            } else {
                ASSERT_EQ(left.size(), 1u);
                EXPECT_TRUE(common::isStagedName(*left.begin())) << *left.begin();
            }
            // The next one made there finds its name free, and sweeps what the kill left.
            Outcome again = tool(c.args);
            EXPECT_EQ(again.code, kOk) << again.err;
            EXPECT_EQ(names(),
                      std::set<std::string>{c.args.back().substr(out.string().size() + 1)});
            std::filesystem::remove(c.args.back());
        }
    }
}

// Where the file system can neither make a file without a name nor rename one without
// replacing what holds the new name, an export's or a new image's staged file is linked
// under its name instead: whole, and nothing left beside it.
TEST_F(HostFaults, WhereNoRenameKeepsANameTheImageIsLinkedUnderIt) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "the bytes"), "\\A.TXT"}).code, kOk);
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directory(out);
    for (const std::string name : {"a.iso", "a.img"}) {
        const std::string made = (out / name).string();
        std::vector<std::string> args = {"export", img, made};
        if (name == "a.img") args = {"create", made};
        Outcome r = faulted(out.string() + "/",
                            {.calls = "",
                             .after = 0,
                             .error = "",
                             .noUnnamedFiles = true,
                             .noRenameWithoutReplacing = true},
                            args);
        EXPECT_EQ(r.code, kOk) << name << ": " << r.err;
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            left.insert(entry.path().filename());
        EXPECT_EQ(left, std::set<std::string>{name});
        std::filesystem::remove(made);
    }
}

// Damage found as an export writes its image has it made again, in the same staged file,
// without the damaged versions: a host that fails that is told in its words, and leaves
// nothing.
TEST_F(HostFaults, AnExportThatCannotStartAgainSaysWhyAndLeavesNothing) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "the damaged bytes"), "\\A.TXT"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("b", "the whole bytes"), "\\B.TXT"}).code, kOk);
    written.clear();
    std::string bytes = slurp(img);
    bytes[bytes.find("the damaged bytes")] ^= 0x55;
    spit(img, bytes);
    const std::filesystem::path out = dir.path() / "out";
    std::filesystem::create_directory(out);
    const std::string iso = (out / "a.iso").string();
    Outcome r = faulted(out.string() + "/", {.calls = "ftruncate", .after = 0, .error = "EIO"},
                        {"export", img, iso});
    EXPECT_EQ(r.code, kIo) << r.err;
    EXPECT_NE(r.err.find(iso + ": " + std::strerror(EIO)), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// A read of the image that fails is told in the system's words by every command that
// reads it, with the exit code of the host's failures.
TEST_F(HostFaults, EveryReadErrorNamesTheSystemsReason) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", std::string(3000, 'a')), "\\A"}).code, kOk);
    for (std::vector<std::string> args : {std::vector<std::string>{"check", img},
                                          {"check", img, "--quick"},
                                          {"seal", img},
                                          {"list", img},
                                          {"log", img}}) {
        Outcome r =
            shell(testing_support::shimmedShell("HOST_FAULT_READ_EIO=100") + toolCommand(args));
        EXPECT_EQ(r.code, kIo) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("read error: "), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(std::strerror(EIO)), std::string::npos) << args[0] << ": " << r.err;
    }
}

// The erase record is written but the zero fill that follows fails: the version is gone,
// its bytes are still in the image, and the command says so as a failure ("erased,
// but ..."), never as done. The next command that may write finishes the fill.
TEST_F(HostFaults, AnEraseWhoseZeroFillFailedSaysSoAndTheNextWriteFinishesIt) {
    const std::string secret = "bytes that must not outlive their erasure";
    std::string img = fresh("erase.img");
    ASSERT_EQ(tool({"put", img, host("a", secret), "\\A.DAT"}).code, kOk);
    // The erase record's write succeeds; the fill's fails.
    Outcome r =
        faulted(img, {.calls = "pwrite", .after = 1, .error = "EIO"}, {"erase", img, "\\A.DAT"});
    EXPECT_EQ(r.code, kIo) << r.err;
    EXPECT_NE(r.err.find("\\A.DAT: volume failed: erased, but zero-filling erased data failed"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::strerror(EIO)), std::string::npos) << r.err;
    EXPECT_NE(slurp(img).find(secret), std::string::npos) << "the fill was not cut short";
    EXPECT_NE(tool({"get", img, "\\A.DAT", "-"}).code, kOk) << "the erased version is read";

    Outcome next = tool({"mkdir", img, "\\D"});
    EXPECT_EQ(next.code, kOk) << next.err;
    EXPECT_EQ(slurp(img).find(secret), std::string::npos) << "the fill was not finished";
    EXPECT_EQ(tool({"check", img}).code, kOk);
}

// What the host's file system has no room for is refused before the first byte, as what
// the volume has no room for is: a full disk would leave an incomplete version whose room
// on the write-once volume is lost for good.
TEST_F(HostFaults, WhatTheHostFileSystemCannotHoldIsRefusedBeforeTheFirstByte) {
    const std::string file = host("big", std::string(5000, 'b'));
    std::filesystem::create_directories(dir.path() / "tree");
    host("tree/big.dat", std::string(5000, 'b'));
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"put", "IMG", file, "\\BIG.DAT"},
         "\\BIG.DAT: host file system full: its 5000 bytes take "},
        {{"import", "IMG", (dir.path() / "tree").string(), "\\IN"},
         ": host file system full: 5000 bytes take "},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string img = fresh("room" + std::to_string(n++) + ".img");
        const std::string before = slurp(img);
        Outcome r = shell(testing_support::shimmedShell("HOST_FAULT_FREE_BYTES=4096") +
                          toolCommand(withImage(c.args, img)));
        EXPECT_EQ(r.code, kIo) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("its file system has 4096 free"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(slurp(img) == before) << c.args[0] << ": the image changed";
        // With the room there, the same command goes in.
        Outcome fits = shell(testing_support::shimmedShell("HOST_FAULT_FREE_BYTES=1000000") +
                             toolCommand(withImage(c.args, img)));
        EXPECT_EQ(fits.code, kOk) << c.args[0] << ": " << fits.err;
    }
}

}  // namespace
}  // namespace voltool_test
