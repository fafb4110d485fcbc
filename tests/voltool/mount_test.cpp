// voltool mount: an image made by voltool, mounted through FUSE and read with the host's
// own tools. Needs /dev/fuse (root, or the setuid helper); skipped where it is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/test_machine.h"
#include "tests/voltool/tool_run.h"

namespace {

using namespace voltool_test;

// Every command that touches the mount is bounded, so that a server that hangs fails the
// test instead of stalling the suite.
constexpr char kBounded[] = "timeout -k 5 20 ";

// Asks the kernel's own table, so a mount that voltool wrongly reports as made or ended is
// noticed. The spaces around the directory keep /x/mnt from matching /x/mnt2. The path must be
// absolute and hold no space, which the table would show escaped.
bool mountedAt(const std::string& directory) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line))
        if (line.find(" " + directory + " ") != std::string::npos &&
            line.find(" - fuse.voltool ") != std::string::npos)
            return true;
    return false;
}

// The name the system shows for the mount at `directory` (df's first column).
std::string mountSource(const std::string& directory) {
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string type = " - fuse.voltool ";
    std::string line;
    while (std::getline(mounts, line)) {
        size_t at = line.find(type);
        if (line.find(" " + directory + " ") == std::string::npos || at == std::string::npos)
            continue;
        // The source is the word after the type: " - fuse.voltool REPORTS ro" gives REPORTS.
        at += type.size();
        return line.substr(at, line.find(' ', at) - at);
    }
    return "";
}

// The tests make an image with voltool, mount it at `mnt`, read it with ordinary programs and
// unmount it. `mounted` says whether TearDown has something to end: mount() sets it from the exit
// code, and a test that starts a mount another way has to set it itself. The destructor goes by
// the kernel's table and not by the flag, so it also finds a mount that the flag missed.
class VoltoolMount : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the skips, since mounting needs a directory that is already there.
        std::filesystem::create_directory(mnt);
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "/dev/fuse is missing or not usable here: nothing can be mounted";
        // Neither name exists, so nothing can be mounted by this; the call is made to see whether
        // the message says that FUSE was left out.
        if (tool({"mount", "none.img", "nowhere"}).err.find("built without FUSE") !=
            std::string::npos)
            GTEST_SKIP() << "voltool was built without libfuse 3: it has no mount";
    }
    void TearDown() override { unmount(); }
    ~VoltoolMount() override {
        // The mount must never outlive the test, even one that failed half way.
        if (mountedAt(mnt)) std::system(("umount -l " + quote(mnt) + " 2>/dev/null").c_str());
    }

    Outcome tool(const std::vector<std::string>& args) { return shell(toolCommand(args)); }
    // Runs in the temporary directory, so relative names are looked up there. The prefix is a
    // program that starts another, so a command that begins with a variable has to go through env,
    // and in a pipeline just the first part is bounded.
    Outcome shell(const std::string& command) { return runShell(kBounded + command, dir.path()); }
    std::string host(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / name;
        spit(path, bytes);
        return path.string();
    }
    // Returns nothing, which lets it use a fatal check. The same host file is overwritten at each
    // call, so its contents last until the next one.
    void put(const std::string& image, const std::string& bytes, const std::string& path) {
        Outcome r = tool({"put", image, host("put", bytes), path});
        ASSERT_EQ(r.code, kOk) << path << ": " << r.err;
    }
    std::string fresh(const std::string& name) {
        std::string path = (dir.path() / name).string();
        Outcome r = tool({"create", path, "--label", "REPORTS"});
        // Not fatal, as the function returns a value; a failed create shows up again when the
        // image is used.
        EXPECT_EQ(r.code, kOk) << r.err;
        return path;
    }
    // Versions of every kind: several of one file, a shared one, incomplete ones, erased
    // ones, and directories inside directories.
    std::string sample() {
        std::string img = fresh("sample.img");
        for (const char* d : {"\\DOCS", "\\DOCS\\SUB"})
            EXPECT_EQ(tool({"mkdir", img, d}).code, kOk);
        put(img, "first draft\n", "\\DOCS\\REPORT.TXT");
        put(img, "second draft\n", "\\DOCS\\REPORT.TXT");
        put(img, "final\n", "\\DOCS\\REPORT.TXT");
        std::string binary;
        // 31 is odd, so the bytes pass through all 256 values before they repeat, NUL and newline
        // included. At 70,000 bytes the file is also longer than 64 KiB.
        for (int i = 0; i < 70'000; ++i) binary += static_cast<char>(i * 31 % 256);
        put(img, binary, "\\DOCS\\SUB\\DEEP.BIN");
        // COPY.TXT gets no bytes of its own: it reads as the "first draft" of version 1 of the
        // report.
        EXPECT_EQ(tool({"share", img, "\\DOCS\\REPORT.TXT[1]", "\\COPY.TXT"}).code, kOk);
        // Ten bytes are offered and 4 recorded. The file has no complete version, so the mount
        // shows CUT.TXT;1 and no plain CUT.TXT.
        EXPECT_EQ(tool({"incomplete", img, host("cut", "0123456789"), "\\CUT.TXT", "4"}).code, kOk);
        put(img, "done", "\\MIXED.TXT");
        // The newest version is the incomplete one, so the plain name MIXED.TXT has to stand for
        // version 1.
        EXPECT_EQ(tool({"incomplete", img, host("cut", "half"), "\\MIXED.TXT", "2"}).code, kOk);
        put(img, "kept", "\\GONE.TXT");
        put(img, "erased", "\\GONE.TXT");
        // Without --all this takes the newest version alone: GONE.TXT;1 stays and holds "kept".
        EXPECT_EQ(tool({"erase", img, "\\GONE.TXT"}).code, kOk);
        put(img, "all erased", "\\ALLGONE.TXT");
        EXPECT_EQ(tool({"erase", img, "\\ALLGONE.TXT", "--all"}).code, kOk);
        return img;
    }
    Outcome mount(const std::string& image) {
        Outcome r = tool({"mount", image, mnt});
        // A mount that failed leaves nothing for TearDown to end.
        mounted = r.code == kOk;
        return r;
    }
    void unmount() {
        // Makes a second call harmless, so a test may unmount early and TearDown may still run.
        if (!mounted) return;
        Outcome r = tool({"umount", mnt});
        EXPECT_EQ(r.code, kOk) << r.err;
        // Cleared even when umount failed, so that it is not tried again; a mount still in the
        // table is then ended by the destructor.
        mounted = false;
        EXPECT_FALSE(mountedAt(mnt)) << "umount ended the mount";
    }
    std::string at(const std::string& name) const { return mnt + "/" + name; }

    // Declared before `mnt`, whose initial value is made from it, and destroyed after the
    // destructor's body has ended a mount that was left.
    testing_support::TempDir dir;
    std::string mnt = (dir.path() / "mnt").string();
    bool mounted = false;
};

TEST_F(VoltoolMount, EveryVersionIsAFileNamedByItsNumber) {
    std::string img = sample();
    Outcome m = mount(img);
    ASSERT_EQ(m.code, kOk) << m.err;
    struct Listing {
        const char* dir;
        const char* names;  // ls -1, byte order
    } listings[] = {
        {.dir = "",
         .names = "COPY.TXT\nCOPY.TXT;1\nCUT.TXT;1\nDOCS\nGONE.TXT\nGONE.TXT;1\nMIXED.TXT\n"
                  "MIXED.TXT;1\nMIXED.TXT;2\n"},
        {.dir = "DOCS", .names = "REPORT.TXT\nREPORT.TXT;1\nREPORT.TXT;2\nREPORT.TXT;3\nSUB\n"},
        {.dir = "DOCS/SUB", .names = "DEEP.BIN\nDEEP.BIN;1\n"},
    };
    for (const Listing& l : listings) {
        // The C locale sorts by byte value, so the expected order does not depend on the locale
        // the suite runs in.
        Outcome ls = shell("env LC_ALL=C ls -1 " + quote(at(l.dir)));
        EXPECT_EQ(ls.code, kOk) << ls.err;
        EXPECT_EQ(ls.out, l.names) << "in /" << l.dir;
    }
    // Each name holds exactly what voltool get copies out of that version.
    const char* versions[][2] = {
        {"DOCS/REPORT.TXT", "\\DOCS\\REPORT.TXT[3]"},
        {"DOCS/REPORT.TXT;1", "\\DOCS\\REPORT.TXT[1]"},
        {"DOCS/REPORT.TXT;2", "\\DOCS\\REPORT.TXT[2]"},
        {"DOCS/REPORT.TXT;3", "\\DOCS\\REPORT.TXT[3]"},
        {"DOCS/SUB/DEEP.BIN", "\\DOCS\\SUB\\DEEP.BIN"},
        {"COPY.TXT;1", "\\COPY.TXT[1]"},
        {"CUT.TXT;1", "\\CUT.TXT[1]"},
        {"MIXED.TXT", "\\MIXED.TXT[1]"},
        {"MIXED.TXT;2", "\\MIXED.TXT[2]"},
        {"GONE.TXT;1", "\\GONE.TXT[1]"},
    };
    Outcome list = tool({"list", img});
    ASSERT_EQ(list.code, kOk) << list.err;
    for (auto [name, volumePath] : versions) {
        SCOPED_TRACE(name);
        std::string copy = (dir.path() / "copy").string();
        // Without this, a get that wrote nothing could be compared with the copy from the round
        // before.
        std::filesystem::remove(copy);
        // An incomplete version is copied as far as it was recorded, and said so.
        int got = tool({"get", img, volumePath, copy}).code;
        ASSERT_TRUE(got == kOk || got == kIncomplete) << got;
        EXPECT_EQ(shell("cmp " + quote(at(name)) + " " + quote(copy)).code, kOk);
        // Size, read-only mode and the stored time, as voltool list shows it.
        Outcome st = shell("stat -c '%s %A %y' " + quote(at(name)));
        std::string path = volumePath;
        // The list names versions by number. DEEP.BIN is the one path given here without a number,
        // and it has a single version.
        if (path.back() != ']') path += "[1]";
        size_t line = list.out.find(path + "\n");
        ASSERT_NE(line, std::string::npos) << list.out;
        // Goes back from the path to the start of its line; with no newline before it, npos + 1 is
        // 0, the start of the text. Counted from there, the status letter is in column 0, the size
        // is right-aligned in columns 2 to 11, and the date and time take the 19 columns from 14.
        line = list.out.rfind('\n', line) + 1;
        EXPECT_EQ(got == kIncomplete, list.out[line] == 'I') << list.out.substr(line, 40);
        std::string size = list.out.substr(line + 2, 10);
        size.erase(0, size.find_first_not_of(' '));
        // stat prints fractions of a second after a dot, which the list does not have, so its line
        // is cut at the first dot.
        EXPECT_EQ(st.out.substr(0, st.out.find('.')),
                  size + " -r--r--r-- " + list.out.substr(line + 14, 19));
    }
    EXPECT_EQ(shell("stat -c '%A' " + quote(at("DOCS/SUB"))).out, "dr-xr-xr-x\n");
    Outcome diff =
        shell("diff " + quote(at("DOCS/REPORT.TXT;1")) + " " + quote(at("DOCS/REPORT.TXT;2")));
    // diff exits with 1 when it has read both files and they differ; trouble in reading them would
    // give 2.
    EXPECT_EQ(diff.code, 1);
    EXPECT_EQ(diff.out, "1c1\n< first draft\n---\n> second draft\n");
    // The plain REPORT.TXT must not turn up here, as it stands for version 3, which reads "final".
    EXPECT_EQ(shell("grep -rl second " + quote(mnt)).out, at("DOCS/REPORT.TXT;2") + "\n");
    // An erased version, a file with none left, a plain name without a complete version, and a
    // name in the wrong case.
    for (const char* absent : {"GONE.TXT;2", "ALLGONE.TXT", "ALLGONE.TXT;1", "CUT.TXT", "docs"})
        EXPECT_FALSE(std::filesystem::exists(at(absent))) << absent;
}

TEST_F(VoltoolMount, StatusOfEachVersionIsAnAttribute) {
    ASSERT_EQ(mount(sample()).code, kOk);
    struct Case {
        const char* name;
        const char* status;
        const char* source;  // nullptr: the attribute is absent
    } cases[] = {
        {.name = "DOCS/REPORT.TXT", .status = "complete", .source = nullptr},
        {.name = "DOCS/REPORT.TXT;1", .status = "complete", .source = nullptr},
        {.name = "COPY.TXT", .status = "shared", .source = "/DOCS/REPORT.TXT;1"},
        {.name = "COPY.TXT;1", .status = "shared", .source = "/DOCS/REPORT.TXT;1"},
        {.name = "CUT.TXT;1", .status = "incomplete", .source = nullptr},
        {.name = "MIXED.TXT", .status = "complete", .source = nullptr},
        {.name = "MIXED.TXT;2", .status = "incomplete", .source = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = [&](const char* attribute) {
            return shell("getfattr --only-values -n " + std::string(attribute) + " " +
                         quote(at(c.name)));
        };
        // The value is printed bare, without a name or a newline, so it can be compared as it is.
        EXPECT_EQ(value("user.volume.status").out, c.status);
        Outcome source = value("user.volume.source");
        if (c.source) {
            EXPECT_EQ(source.out, c.source);
        } else {
            // A version that shares nothing has no source attribute at all, which a reader can
            // tell from one with an empty value.
            EXPECT_NE(source.code, kOk);
            EXPECT_NE(source.err.find("No such attribute"), std::string::npos) << source.err;
        }
    }
    // Without names given, getfattr has to ask the mount which attributes exist, so this checks
    // the listing of them as well as the values.
    Outcome all = shell("getfattr -d " + quote(at("COPY.TXT")));
    EXPECT_NE(all.out.find("user.volume.status=\"shared\"\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("user.volume.source=\"/DOCS/REPORT.TXT;1\"\n"), std::string::npos);
}

TEST_F(VoltoolMount, LabelCapacityAndFreeBytesShowInDf) {
    std::string img = sample();
    ASSERT_EQ(mount(img).code, kOk);
    Outcome df = shell("df -B1 --output=source,size,avail " + quote(mnt) + " | tail -1");
    Outcome list = tool({"list", img});
    // The free bytes are the number after the last comma of the list's output, up to the next
    // space.
    std::string free = list.out.substr(list.out.rfind(", ") + 2);
    free = free.substr(0, free.find(' '));
    std::istringstream fields(df.out);
    std::string source, size, avail;
    fields >> source >> size >> avail;
    EXPECT_EQ(source, "REPORTS");
    // The block size of 1 makes df count bytes: 600 MiB is 629,145,600.
    EXPECT_EQ(size, std::to_string(600ull * 1024 * 1024));
    EXPECT_EQ(avail, free);
    EXPECT_NE(shell("mount").out.find("REPORTS on " + mnt + " type fuse.voltool (ro,"),
              std::string::npos);
}

TEST_F(VoltoolMount, WritesAreRefusedAsReadOnly) {
    ASSERT_EQ(mount(sample()).code, kOk);
    // One command for each way of changing something: create, truncate, append, make a directory,
    // delete, rename and set an attribute. The read-only modes could refuse some of these with
    // "Permission denied"; the message looked for shows that the file system as a whole refuses.
    for (std::string command :
         {"touch " + quote(at("NEW.TXT")),
          "sh -c " + quote("echo x >" + quote(at("DOCS/REPORT.TXT"))),
          "sh -c " + quote("echo x >>" + quote(at("COPY.TXT;1"))), "mkdir " + quote(at("NEWDIR")),
          "rm -f " + quote(at("COPY.TXT")), "mv " + quote(at("COPY.TXT")) + " " + quote(at("X")),
          "setfattr -n user.volume.status -v complete " + quote(at("CUT.TXT;1"))}) {
        Outcome r = shell(command);
        EXPECT_NE(r.code, kOk) << command;
        EXPECT_NE(r.err.find("Read-only file system"), std::string::npos)
            << command << ": " << r.err;
    }
}

// The mount holds the reader's lock: a writer is refused until the mount ends.
TEST_F(VoltoolMount, WriterIsRefusedWhileMounted) {
    std::string img = sample();
    ASSERT_EQ(mount(img).code, kOk);
    // Kept to show that the refused put has changed no byte of the image.
    std::string before = slurp(img);
    Outcome put = tool({"put", img, host("new", "new"), "\\NEW.TXT"});
    EXPECT_EQ(put.code, kIo);
    EXPECT_NE(put.err.find("the image is in use by another program"), std::string::npos) << put.err;
    EXPECT_EQ(slurp(img), before);
    EXPECT_EQ(tool({"get", img, "\\COPY.TXT", "-"}).out, "first draft\n") << "readers share it";
    // Ended here and not in TearDown, so that the same put can be seen to succeed once the lock is
    // gone.
    unmount();
    Outcome after = tool({"put", img, host("new", "new"), "\\NEW.TXT"});
    EXPECT_EQ(after.code, kOk) << after.err;
}

// --snapshot reads a copy taken at the mount: writers go on, and the mount shows the
// image as it was, erased bytes included.
TEST_F(VoltoolMount, SnapshotHoldsNoLockAndShowsTheImageAsItWas) {
    std::string img = sample();
    Outcome m = tool({"mount", "--snapshot", img, mnt});
    // This mount does not go through mount(), so the flag is set here for TearDown to act on.
    mounted = m.code == kOk;
    ASSERT_EQ(m.code, kOk) << m.err;
    Outcome put = tool({"put", img, host("new", "new"), "\\NEW.TXT"});
    EXPECT_EQ(put.code, kOk) << put.err;
    // Erases what the mount is then asked to read: version 2 has to come from the copy.
    EXPECT_EQ(tool({"erase", img, "\\DOCS\\REPORT.TXT", "--all"}).code, kOk);
    EXPECT_FALSE(std::filesystem::exists(at("NEW.TXT")));
    EXPECT_EQ(slurp(at("DOCS/REPORT.TXT;2")), "second draft\n");
    // Read from the image itself, to show that the writer's change did arrive there.
    EXPECT_EQ(tool({"get", img, "\\NEW.TXT", "-"}).out, "new");
}

// Where the image's own directory takes no copy (a name through /proc, a read-only
// medium) the snapshot is copied to TMPDIR, on another file system too, byte for byte and
// never past the image's size.
TEST_F(VoltoolMount, SnapshotIsCopiedToTmpdirWhenItsDirectoryTakesNoCopy) {
    std::string img = sample();
    // Shared memory is normally another file system than the temporary directory. The image is
    // opened by the shell as descriptor 3 and named through /proc, where no file can be made
    // beside it.
    const char* other = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    // A copy that grew past the image would end the server with SIGXFSZ.
    Outcome m = shell("env TMPDIR=" + std::string(other) + " sh -c " +
                      quote("ulimit -f 20000 && exec " +
                            toolCommand({"mount", "--snapshot", "/proc/self/fd/3", mnt}) + " 3<" +
                            quote(img)));
    mounted = m.code == kOk;
    ASSERT_EQ(m.code, kOk) << m.err;
    EXPECT_EQ(slurp(at("DOCS/REPORT.TXT;2")), "second draft\n");
    // The full length of the largest file in the sample, so the copy was not cut short.
    EXPECT_EQ(slurp(at("DOCS/SUB/DEEP.BIN")).size(), 70'000u);
}

// The mount is named by the volume's label or, without one, by the image's file name,
// commas and all.
TEST_F(VoltoolMount, TheMountIsNamedByTheLabelOrTheImagesName) {
    struct Case {
        const char* image;
        std::vector<std::string> label;
        const char* shown;
    } cases[] = {{"reports.img", {"--label", "REPORTS"}, "REPORTS"},
                 {"drafts,2024.img", {"--init"}, "drafts,2024.img"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        std::string img = (dir.path() / c.image).string();
        // Not made by fresh(), which gives the label REPORTS to whatever it creates; the second
        // case needs a volume without one.
        std::vector<std::string> create = {"create", img};
        create.insert(create.end(), c.label.begin(), c.label.end());
        ASSERT_EQ(tool(create).code, kOk);
        put(img, "text", "\\A.TXT");
        Outcome m = mount(img);
        ASSERT_EQ(m.code, kOk) << m.err;
        // A comma separates the options of a mount, so "drafts,2024.img" shows that the name is
        // passed on whole and not cut at it.
        EXPECT_EQ(mountSource(mnt), c.shown);
        EXPECT_EQ(slurp(at("A.TXT")), "text");
        // The next round mounts at the same directory.
        unmount();
    }
}

// A damaged data record answers EIO for reads that reach it; everything else reads.
TEST_F(VoltoolMount, DamagedRecordAnswersEioWhereItIsOnly) {
    std::string img = fresh("damaged.img");
    std::string big;
    // The pattern repeats after 251 bytes, which does not divide 1 MiB, so a block served from the
    // wrong MiB would not compare equal.
    for (int i = 0; i < 2'500'000; ++i) big += static_cast<char>(i * 7 % 251);
    put(img, big, "\\BIG.BIN");
    put(img, "whole", "\\OK.TXT");
    std::string bytes = slurp(img);
    std::vector<size_t> data;
    // Keeps the data records in the order they stand in the image, so the first three are those of
    // BIG.BIN, which was stored first.
    for (auto [offset, type] : recordsOf(bytes))
        if (type == 6) data.push_back(offset);
    ASSERT_EQ(data.size(), 4u) << "three records of BIG.BIN, one of OK.TXT";
    // Skips the record's header of 40 bytes and 1000 bytes of its payload, so the change lies in
    // the data of the second record.
    bytes[data[1] + 40 + 1000] ^= 0x21;
    spit(img, bytes);
    Outcome m = mount(img);
    ASSERT_EQ(m.code, kOk) << m.err;
    std::string expected = host("expected", big);
    struct Case {
        int mib;  // which MiB of BIG.BIN
        bool readable;
    } cases[] = {
        {.mib = 0, .readable = true}, {.mib = 1, .readable = false}, {.mib = 2, .readable = true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mib);
        // Reads one block of 1 MiB, skipping c.mib of them. The last is a short one: 2,500,000 -
        // 2,097,152 = 402,848 bytes.
        std::string block = "bs=1M count=1 skip=" + std::to_string(c.mib) + " status=none";
        std::string mine = (dir.path() / "mine").string(),
                    theirs = (dir.path() / "theirs").string();
        Outcome r = shell("dd if=" + quote(at("BIG.BIN;1")) + " of=" + quote(mine) + " " + block);
        // The same read of an undamaged host file, to compare with.
        shell("dd if=" + quote(expected) + " of=" + quote(theirs) + " " + block);
        if (c.readable) {
            EXPECT_EQ(r.code, kOk) << r.err;
            EXPECT_EQ(slurp(mine), slurp(theirs));
        } else {
            EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(shell("cat " + quote(at("OK.TXT"))).out, "whole");
}

// A version whose records after its bytes were lost to damage may lack what was written
// of it: a read fails with EIO, never a short file; one a crash cut reads its bytes.
TEST_F(VoltoolMount, AVersionDamageCutShortAnswersEioACrashCutReadsItsBytes) {
    std::string img = fresh("cut.img");
    put(img, "all of A", "\\A.BIN");
    // Nine bytes offered and 5 recorded, as a crash would leave them: the mount has to serve
    // "crash" without an error.
    ASSERT_EQ(tool({"incomplete", img, host("b", "crash-cut"), "\\B.BIN", "5"}).code, kOk);
    std::string bytes = slurp(img);
    size_t payload = bytes.find("all of A");
    ASSERT_NE(payload, std::string::npos);
    // The header lies in the 40 bytes before the payload. The payload itself stays whole, so this
    // is not the damaged data of the test before but a record that can no longer be read as one.
    bytes[payload - 40 + 9] ^= 0x40;  // the header of A's data record
    spit(img, bytes);
    Outcome m = mount(img);
    ASSERT_EQ(m.code, kOk) << m.err;
    Outcome a = shell("cat " + quote(at("A.BIN;1")));
    EXPECT_NE(a.code, kOk);
    EXPECT_NE(a.err.find("Input/output error"), std::string::npos) << a.err;
    // The error must come before a single byte is given out, or a reader could take the part for
    // the whole.
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(shell("cat " + quote(at("B.BIN;1"))).out, "crash");
    EXPECT_EQ(shell("getfattr --only-values -n user.volume.status " + quote(at("A.BIN;1"))).out,
              "damaged");
}

// A mount of a damaged volume says how many versions the damage took whole, as list does,
// and serves the rest.
TEST_F(VoltoolMount, SaysHowManyVersionsTheDamageTookWhole) {
    std::string img = fresh("lost.img");
    put(img, "first", "\\A.TXT");
    put(img, "second", "\\B.TXT");
    std::string bytes = slurp(img);
    // A.TXT was stored first, so the first Version record is its own. Without that record the
    // version cannot be shown at all, not even as damaged.
    bytes[offsetsOf(bytes, volume::RecordType::Version).front() + 42] ^= 0x40;  // A's version
    spit(img, bytes);
    Outcome m = mount(img);
    // Damage does not make the mount fail: it exits with success and reports the loss on the error
    // output.
    ASSERT_EQ(m.code, kOk) << m.err;
    EXPECT_NE(m.err.find(img + ": damage left 1 version out of the mount (lost whole)"),
              std::string::npos)
        << m.err;
    EXPECT_EQ(slurp(at("B.TXT")), "second");
}

// The volume's code page 437 names are shown in the locale's characters, as list shows
// them, and read by those names.
TEST_F(VoltoolMount, NamesAreShownInTheLocalesCharacters) {
    std::string img = fresh("names.img");
    put(img, "green", "\\GR\x81N.TXT");  // 81h is ü
    // The locale is set for voltool alone, since it is the mount that turns the volume's names
    // into the locale's characters.
    Outcome m = shell("env LC_ALL=C.UTF-8 " + toolCommand({"mount", img, mnt}));
    mounted = m.code == kOk;
    ASSERT_EQ(m.code, kOk) << m.err;
    // ls writes names as raw bytes when its output is not a terminal, so the UTF-8 form can be
    // compared whatever locale ls runs in.
    EXPECT_EQ(shell("ls " + quote(mnt)).out, "GR\xc3\xbcN.TXT\nGR\xc3\xbcN.TXT;1\n");
    EXPECT_EQ(slurp(at("GR\xc3\xbcN.TXT")), "green");
}

// In the foreground the mount lasts until the process is interrupted, which ends it
// cleanly; a mount whose server was killed is still ended by voltool umount.
TEST_F(VoltoolMount, ForegroundMountEndsAtAnInterruptOrUmount) {
    std::string img = sample();
    std::string binary = UTIL_BINARY_DIR "/voltool";
    struct Case {
        int signal;
        bool exits;  // the server ends by itself, cleanly
    } cases[] = {{.signal = SIGINT, .exits = true}, {.signal = SIGKILL, .exits = false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        // Started directly and not through shell(), because the signal has to reach voltool itself
        // and its exit status is read here. The list must end with a null pointer.
        const char* argv[] = {"voltool", "mount", "-f", img.c_str(), mnt.c_str(), nullptr};
        pid_t pid;
        ASSERT_EQ(
            posix_spawn(&pid, binary.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
        // Set before the mount is seen, so that one which appears late, or after a failed check,
        // is still ended by TearDown.
        mounted = true;
        // One limit for both waits of a round, for the mount to appear and for the process to end.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mountedAt(mnt) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(mountedAt(mnt));
        EXPECT_EQ(slurp(at("DOCS/REPORT.TXT;2")), "second draft\n");
        ::kill(pid, c.signal);
        int status = 0;
        // waitpid gives 0 while the process runs. Once it has ended, this call also collects it
        // and fills in status.
        while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Gives 0 if the process still runs at the deadline. If the loop has collected it there is
        // no child left and the result is -1, so nothing is killed.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the mount did not end at the signal";
        }
        if (c.exits) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kOk) << status;
            EXPECT_FALSE(mountedAt(mnt));
            mounted = false;
        } else {
            // A killed server leaves its mount in the table with nobody to answer, and reads fail
            // as not connected. voltool umount has to clear it all the same.
            EXPECT_NE(shell("ls " + quote(mnt)).err.find("not connected"), std::string::npos);
            unmount();
        }
    }
}

TEST_F(VoltoolMount, ManualPageExampleRuns) {
    std::vector<std::string> examples = manualExamples();
    // Fatal, as the second example is taken by its index; another example added to the page has to
    // be counted here.
    ASSERT_EQ(examples.size(), 2u);
    ASSERT_NE(examples[1].find("voltool mount"), std::string::npos) << examples[1];
    std::string img = (dir.path() / "archive.img").string();
    ASSERT_EQ(tool({"create", img, "--label", "ARCHIVE01"}).code, kOk);
    ASSERT_EQ(tool({"mkdir", img, "\\REPORTS"}).code, kOk);
    // The example searches the mounted files, and this is the text its output must show.
    put(img, "Budget 1987: 12,900.\n", "\\REPORTS\\BUDGET.TXT");
    // The example mounts at a directory named archive where it runs. Pointing `mnt` there lets
    // TearDown and the destructor look after that mount.
    mnt = (dir.path() / "archive").string();
    mounted = true;  // unmounted at the end if the example stops half way
    // Run by bash after changing to the temporary directory, so that the relative names in the
    // example meet the image made above.
    Outcome r =
        shell("bash -c " + quote("cd " + quote(dir.path().string()) + " && " + examples[1]));
    EXPECT_EQ(r.code, kOk) << examples[1] << r.err;
    EXPECT_NE(r.out.find("BUDGET.TXT;1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("archive/REPORTS/BUDGET.TXT;1:Budget 1987"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("user.volume.status=\"complete\""), std::string::npos) << r.out;
    // The example ends its own mount, so the flag can be cleared.
    EXPECT_FALSE(mountedAt(mnt));
    mounted = false;
}

TEST_F(VoltoolMount, FailuresSayWhyWithTheirExitCodes) {
    std::string img = sample();
    std::string blank = (dir.path() / "blank.img").string();
    // Has neither a label nor --init, so there is no initialised volume in it to mount.
    ASSERT_EQ(tool({"create", blank}).code, kOk);
    std::string file = host("plain", "x");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {.args = {"mount", img, (dir.path() / "nowhere").string()},
         .code = kUsage,
         .says = "No such file"},
        {.args = {"mount", img, file}, .code = kUsage, .says = "not a directory"},
        {.args = {"mount", (dir.path() / "none.img").string(), mnt},
         .code = kIo,
         .says = "no such file"},
        {.args = {"mount", blank, mnt}, .code = kRefused, .says = "not initialised"},
        {.args = {"mount", "--snapshots", img, mnt}, .code = kUsage, .says = "unknown option"},
        {.args = {"umount", mnt}, .code = kRefused, .says = "no volume is mounted there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Outcome r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused mount must leave nothing behind, which also keeps one case from changing the
        // outcome of the next at the same directory.
        EXPECT_FALSE(mountedAt(mnt));
    }
}

}  // namespace
