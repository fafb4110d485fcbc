// The optical drive as a new user meets it at the shell: the built programs in a real
// terminal (tmux on a private socket) and from the shell, in a directory of their own.
// The default drive E: on ./optical.img, the one line that says why a drive is not
// ready, and readers that share an image while the utility lists it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "e2e_terminal/tmux_session.h"
#include "support/file_storage.h"
#include "support/host_files.h"
#include "support/test_machine.h"
#include "tests/volume/fault_storage.h"
#include "volume/volume.h"

namespace {

using e2e::kProgram;
using e2e::kVoltool;
using e2e::TmuxSession;
using testing_support::CommandOutcome;
using testing_support::readHostFile;
using testing_support::runCommandIn;

// A new user's shell: no setting of the emulated PC in the environment.
const std::string kNoSettings = "unset $(env | sed -n 's/^\\(UTIL_[A-Za-z0-9_]*\\)=.*/\\1/p'); ";

class DriveEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
    // The program from the shell in the test's directory, no settings but `settings`.
    CommandOutcome program(const std::string& arguments, const std::string& settings = "") {
        return runCommandIn(
            dir_.path(),
            {"sh", "-c", kNoSettings + settings + " " + e2e::quoted(kProgram) + " " + arguments});
    }
    CommandOutcome voltool(const std::vector<std::string>& arguments) {
        std::vector<std::string> words{kVoltool};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return runCommandIn(dir_.path(), words);
    }
    std::string path(const char* name) { return (dir_.path() / name).string(); }

    testing_support::TempDir dir_;
};

// With nothing configured, E: is ./optical.img: a blank disc that a listing leaves
// alone and says so once, and that OPINIT writes.
TEST_F(DriveEndToEnd, TheDefaultDriveIsABlankDiscThatOpinitWrites) {
    // A blank disc is a drive that is not ready: nothing to list, and no totals.
    CommandOutcome listed = program("VLIST 'E:\\'");
    EXPECT_EQ(listed.code, 1);
    EXPECT_EQ(listed.out,
              "\n   Volume in drive E is             \nDirectory of E:\\\n\nDrive not ready.\n");
    EXPECT_EQ(listed.err, "util7d40: optical drive E: " + path("optical.img") +
                              ": no such file: the drive holds a blank disc, and OPINIT makes "
                              "the image\n");
    EXPECT_FALSE(std::filesystem::exists(path("optical.img"))) << "looking made the image";

    TmuxSession session(80, 25,
                        kNoSettings + "LANG=C.UTF-8 " + e2e::quoted(kProgram) +
                            " OPINIT E: /V mydisc 2>err; echo $? > rc.tmp; mv rc.tmp rc; sleep 60",
                        dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Initializing...")) << session.screen();
    session.sendKeys("x");
    EXPECT_EQ(e2e::exitCodeIn(dir_.path()), "0");
    ASSERT_TRUE(std::filesystem::exists(path("optical.img")));

    CommandOutcome after = program("VLIST 'E:\\'");
    EXPECT_EQ(after.out.rfind("\n   Volume in drive E is MYDISC", 0), 0u) << after.out;
    EXPECT_EQ(after.err, "");
    EXPECT_NE(voltool({"list", "optical.img"}).out.find("Volume MYDISC"), std::string::npos);
}

// Each reason a drive is not ready, in one line on standard error; the program's own
// output is what it always was.
TEST_F(DriveEndToEnd, ADriveThatIsNotReadySaysWhyOnce) {
    ASSERT_EQ(voltool({"create", "e.img", "--label", "HELD"}).code, 0);
    std::filesystem::create_directory(path("dir.img"));
    const std::string notReady = "Drive not ready.\n";
    struct Case {
        const char* name;
        std::string image;
        std::string says;
        std::string before = "";  // a line said first
    };
    auto held = testing_support::fileStorage(path("e.img"), false, false);  // a writer at work
    ASSERT_TRUE(held);
    const Case cases[] = {
        // The drive waits for the writer as lock-wait says (5 s), and says so first.
        {.name = "in use",
         .image = "e.img",
         .says = "the image is in use by another program; the drive is not ready",
         .before = "another program is using the image; waiting up to 5 s for it"},
        {.name = "a directory",
         .image = "dir.img",
         .says = "a directory, not an image file; the drive is not ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandOutcome r = program("VLIST 'E:\\'", "UTIL_OPTICAL_E=" + c.image);
        // Said once, though the listing asks the drive more than once; the listing is
        // not made, and says so.
        const std::string drive = "util7d40: optical drive E: " + path(c.image.c_str()) + ": ";
        EXPECT_EQ(r.err, (c.before.empty() ? "" : drive + c.before + "\n") + drive + c.says + "\n");
        EXPECT_NE(r.out.find(notReady), std::string::npos) << r.out;
        EXPECT_EQ(r.code, 1);
    }
}

// A listing of an image that a writer holds past lock-wait is not made: no totals that
// would read as an empty volume, the drive's report instead, and an exit code that
// says the listing did not happen. Either way of holding it: the volume store's writer,
// or any program's exclusive lock on the file.
TEST_F(DriveEndToEnd, AListingOfAHeldImageIsNotAnEmptyVolume) {
    ASSERT_EQ(voltool({"create", "e.img", "--label", "HELD"}).code, 0);
    struct Holder {
        const char* name;
        std::function<std::function<void()>()> hold;  // returns the release
    };
    const Holder holders[] = {
        {.name = "store writer",
         .hold =
             [&] {
                 auto writer = std::make_shared<std::unique_ptr<volume::Storage>>(
                     testing_support::fileStorage(path("e.img"), false, false));
                 EXPECT_TRUE(*writer);
                 return [writer] { writer->reset(); };
             }},
        {.name = "flock",
         .hold =
             [&] {
                 int fd = ::open(path("e.img").c_str(), O_RDONLY | O_CLOEXEC);
                 EXPECT_GE(fd, 0);
                 EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
                 return [fd] { ::close(fd); };
             }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        std::function<void()> release = h.hold();
        // A file or a pattern in a directory as well: a drive that is not ready cannot
        // say the directory is missing ("Invalid directory" and exit 0 it was).
        struct Form {
            const char* arguments;
            const char* heading;
        };
        const Form forms[] = {
            {"'E:\\'", "E:\\"},
            {"'E:\\' /NOCOUNT", "E:\\"},
            {"'E:\\DIR\\A.TXT'", "E:\\DIR\\A.TXT"},
            {"'E:\\DIR\\*.TXT'", "E:\\DIR\\*.TXT"},
        };
        for (const Form& form : forms) {
            SCOPED_TRACE(form.arguments);
            CommandOutcome r = program(std::string("VLIST ") + form.arguments,
                                       "UTIL_OPTICAL_E=e.img UTIL_LOCK_WAIT=0.2");
            EXPECT_EQ(r.code, 1) << r.out;
            EXPECT_EQ(r.out, std::string("\n   Volume in drive E is             \nDirectory of ") +
                                 form.heading + "\n\nDrive not ready.\n");
            EXPECT_NE(r.err.find("the image is in use by another program; the drive is not ready"),
                      std::string::npos)
                << r.err;
        }
        release();
        // Once the writer is gone the same listing is made.
        CommandOutcome after = program("VLIST 'E:\\'", "UTIL_OPTICAL_E=e.img UTIL_LOCK_WAIT=0.2");
        EXPECT_EQ(after.code, 0) << after.err;
        EXPECT_NE(after.out.find("File(s) 0"), std::string::npos) << after.out;
    }
}

// OPINIT on a damaged image is refused as a drive that is not ready, and the drive says
// what the damage is, as it does for every other command.
TEST_F(DriveEndToEnd, OpinitOnADamagedImageSaysWhatIsDamaged) {
    ASSERT_EQ(voltool({"create", "e.img", "--label", "HURT"}).code, 0);
    testing_support::writeHostFile(path("host.txt"), "text\n");
    ASSERT_EQ(voltool({"put", "e.img", "host.txt", "\\A.TXT"}).code, 0);
    ASSERT_EQ(voltool({"put", "e.img", "host.txt", "\\B.TXT"}).code, 0);
    std::string bytes = readHostFile(path("e.img"));
    bytes[bytes.find("B.TXT")] ^= 0x5a;  // a record the index is built from
    testing_support::writeHostFile(path("e.img"), bytes);

    CommandOutcome r = program("OPINIT E: /V NEW </dev/null", "UTIL_OPTICAL_E=e.img");
    EXPECT_EQ(r.err.rfind("util7d40: optical drive E: " + path("e.img") +
                              ": the image is damaged: committed data damaged at offset ",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("\nDrive not ready.\n"), std::string::npos) << r.err;
    EXPECT_EQ(readHostFile(path("e.img")), bytes) << "a damaged image is never changed";
}

// Damage that only a read finds (a data record's payload; the mount reads records, not
// their data) is named on standard error when the read fails, once, whichever way the
// bytes are copied; the image is not changed.
TEST_F(DriveEndToEnd, DamagedDataARunReadsIsNamedOnce) {
    ASSERT_EQ(voltool({"create", "e.img", "--label", "HURT"}).code, 0);
    testing_support::writeHostFile(path("host.txt"), "the bytes of the version\n");
    ASSERT_EQ(voltool({"put", "e.img", "host.txt", "\\A.TXT"}).code, 0);
    std::string bytes = readHostFile(path("e.img"));
    const size_t at = bytes.find("the bytes of the version");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] ^= 0x01;  // "tie bytes"
    testing_support::writeHostFile(path("e.img"), bytes);
    for (const char* promote :
         {"PROMOTE 'E:\\A.TXT' 'C:\\A.TXT'", "PROMOTE 'E:\\A.TXT' 'E:\\B.TXT' /NOSHR"}) {
        SCOPED_TRACE(promote);
        CommandOutcome r =
            program(std::string(promote) + " </dev/null", "UTIL_OPTICAL_E=e.img UTIL_DRIVE_C=.");
        const std::string line =
            "util7d40: optical drive E: " + path("e.img") + ": committed data damaged at offset ";
        ASSERT_EQ(r.err.rfind(line, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find(line, 1), std::string::npos) << r.err;  // once
        EXPECT_NE(r.err.find("data record payload checksum mismatch"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nDrive not ready.\n"), std::string::npos) << r.err;
        bytes = readHostFile(path("e.img"));  // B.TXT's withdrawn version may be added
        EXPECT_NE(bytes.find("tie bytes of the version"), std::string::npos);
    }
}

// A full-screen run whose standard error is a log file writes there at once: a user
// who watches the log learns why a change failed while the screen is still up.
TEST_F(DriveEndToEnd, ALogFileHearsOfTheDriveWhileTheScreenIsUp) {
    ASSERT_EQ(voltool({"create", "e.img", "--label", "LOGGED"}).code, 0);
    testing_support::writeHostFile(path("host.txt"), "text\n");
    ASSERT_EQ(voltool({"put", "e.img", "host.txt", "\\A.TXT"}).code, 0);
    testing_support::writeHostFile(path("machine.cfg"), "drive C = .\noptical E = e.img\n");
    auto reader = testing_support::fileStorage(path("e.img"), false, true);  // holds it meanwhile
    ASSERT_TRUE(reader);
    TmuxSession session(80, 25,
                        kNoSettings + "UTIL_MACHINE=machine.cfg UTIL_LOCK_WAIT=0.1 LANG=C.UTF-8 " +
                            e2e::quoted(kProgram) +
                            " 2>err; echo $? > rc.tmp; mv rc.tmp rc; sleep 60",
                        dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Opinit")) << session.screen();
    session.sendKeys("p");
    ASSERT_TRUE(session.waitForScreen("Preserve the promoted version's time and date."))
        << session.screen();
    session.sendKeys("Enter");
    ASSERT_TRUE(session.waitForScreen("Share data between copy source and target"))
        << session.screen();
    session.sendKeys("Enter");
    ASSERT_TRUE(session.waitForScreen("Enter promote source file")) << session.screen();
    session.sendKeys("'e:\\a.txt' Enter");
    ASSERT_TRUE(session.waitForScreen("Enter target of promote")) << session.screen();
    session.sendKeys("'e:\\b.txt' Enter");
    ASSERT_TRUE(session.waitForScreen("Drive not ready.")) << session.screen();
    EXPECT_NE(readHostFile(path("err"))
                  .find("write to the image failed: the image is in use by "
                        "another program; nothing was written"),
              std::string::npos)
        << readHostFile(path("err"));
    session.sendKeys("x");
    ASSERT_TRUE(session.waitForScreen("Opinit")) << session.screen();
    session.sendKeys("q");
    EXPECT_EQ(e2e::exitCodeIn(dir_.path()), "0");
}

// While the utility lists an image and waits at a full screen, others read it too; a
// writer is told the image is in use and changes nothing; once the listing ends the
// writer gets in.
TEST_F(DriveEndToEnd, ReadersShareAnImageWhileTheUtilityLists) {
    ASSERT_EQ(voltool({"create", "e.img", "--label", "SHARED"}).code, 0);
    testing_support::writeHostFile(path("host.txt"), "text\n");
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(
            voltool({"put", "e.img", "host.txt", "\\F" + std::to_string(10 + i) + ".TXT"}).code, 0);
    testing_support::writeHostFile(path("machine.cfg"),
                                   "drive C = .\noptical E = e.img\ntext-rows = 8\n");
    const std::string before = readHostFile(path("e.img"));

    TmuxSession session(80, 8,
                        kNoSettings + "UTIL_MACHINE=machine.cfg LANG=C.UTF-8 " +
                            e2e::quoted(kProgram) +
                            " VLIST 'E:\\' /P 2>err; echo $? > rc.tmp; mv rc.tmp rc; sleep 60",
                        dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Press any key to continue...")) << session.screen();

    EXPECT_EQ(voltool({"check", "e.img"}).code, 0);
    CommandOutcome list = voltool({"list", "e.img"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("F21.TXT"), std::string::npos);
    EXPECT_EQ(voltool({"get", "e.img", "\\F10.TXT", "-"}).out, "text\n");
    CommandOutcome second = program("VLIST 'E:\\'", "UTIL_MACHINE=machine.cfg");
    EXPECT_EQ(second.err, "");
    EXPECT_NE(second.out.find("File(s) 12"), std::string::npos) << second.out;

    CommandOutcome put = voltool({"put", "e.img", "host.txt", "\\NEW.TXT"});
    EXPECT_EQ(put.code, 5);
    EXPECT_NE(put.err.find("the image is in use by another program"), std::string::npos) << put.err;
    CommandOutcome promote =
        program("PROMOTE 'E:\\F10.TXT' 'E:\\NEW.TXT' </dev/null", "UTIL_MACHINE=machine.cfg");
    EXPECT_NE(promote.err.find("util7d40: optical drive E: " + path("e.img") +
                               ": write to the image failed: the image is in use by another "
                               "program"),
              std::string::npos)
        << promote.err;
    EXPECT_EQ(readHostFile(path("e.img")), before) << "a writer changed an image being read";

    for (int page = 0; page < 4 && !std::filesystem::exists(dir_.path() / "rc"); ++page) {
        session.sendKeys("x");
        session.waitForScreen("File(s) 12", 2);
    }
    EXPECT_EQ(e2e::exitCodeIn(dir_.path()), "0");
    EXPECT_EQ(readHostFile(path("err")), "");
    EXPECT_EQ(voltool({"put", "e.img", "host.txt", "\\NEW.TXT"}).code, 0)
        << "the listing let the image go";
}

}  // namespace

// What a start finds at the end of an image is said in one line, and what it does about
// it: a torn tail to be cut, a damaged last record kept for voltool repair, an erasure a
// killed program left unfinished (finished at once, or said to be unfinished when another
// program holds the image).
TEST_F(DriveEndToEnd, WhatAStartFindsAtTheEndIsSaidOnce) {
    ASSERT_EQ(voltool({"create", "base.img", "--label", "ENDS"}).code, 0);
    testing_support::writeHostFile(path("host.txt"), "text\n");
    ASSERT_EQ(voltool({"put", "base.img", "host.txt", "\\A.TXT"}).code, 0);
    ASSERT_EQ(voltool({"put", "base.img", "host.txt", "\\B.TXT"}).code, 0);
    const std::string base = readHostFile(path("base.img"));
    std::string killed;
    {
        auto disk = std::make_shared<volume_test::Disk>();
        disk->bytes.assign(base.begin(), base.end());
        volume::Status e;
        auto vol = volume_test::mountDisk(disk, e);
        disk->overwritesLeft = 0;
        ASSERT_EQ(vol->eradicate({"B.TXT"}, true), volume::Code::Failed);
        killed.assign(disk->bytes.begin(), disk->bytes.end());
    }
    std::string damaged = base;
    damaged.back() ^= 0x5a;  // the commit of B.TXT
    struct Case {
        const char* name;
        std::string bytes;
        bool held;         // another program reads the image meanwhile
        std::string says;  // the line after "util7d40: optical drive E: IMAGE: "
        bool changed;      // the start changed the image
    };
    const std::string lastAt = std::to_string(base.size() - 52);
    const Case cases[] = {
        {.name = "torn tail",
         .bytes = base + std::string("OVOL\x01\x02", 6),
         .held = false,
         .says = "torn tail at offset " + std::to_string(base.size()) +
                 ": incomplete record header (6 bytes before the end of the image); 6 bytes of "
                 "an unfinished write are cut before the next write",
         .changed = false},
        {.name = "damaged last record",
         .bytes = damaged,
         .held = false,
         .says =
             "the image is damaged: committed data damaged at offset " + lastAt +
             ": commit record payload checksum mismatch; the last record is whole but "
             "damaged, and may hold committed work: it is kept, not cut (a repair cuts "
             "it, when asked); the volume is read-only, and what the damage touches is not served",
         .changed = false},
        {.name = "killed erasure",
         .bytes = killed,
         .held = false,
         .says = "an interrupted erasure was finished",
         .changed = true},
        {.name = "killed erasure, image held",
         .bytes = killed,
         .held = true,
         .says = "an interrupted erasure is not finished (the image is in use by another "
                 "program; the next write finishes it)",
         .changed = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::writeHostFile(path("e.img"), c.bytes);
        std::unique_ptr<volume::Storage> reader;
        if (c.held) reader = testing_support::fileStorage(path("e.img"), false, true);
        // Held, the start waits as lock-wait says (not at all here), then goes on.
        CommandOutcome r = program("VLIST 'E:\\'", std::string("UTIL_OPTICAL_E=e.img") +
                                                       (c.held ? " UTIL_LOCK_WAIT=0" : ""));
        EXPECT_EQ(r.err, "util7d40: optical drive E: " + path("e.img") + ": " + c.says + "\n");
        EXPECT_NE(r.out.find("A        TXT"), std::string::npos) << r.out;
        EXPECT_EQ(readHostFile(path("e.img")) != c.bytes, c.changed);
    }
    // The damaged record goes only when asked, and then the start has nothing to say.
    testing_support::writeHostFile(path("e.img"), damaged);
    CommandOutcome repair = voltool({"repair", "e.img"});
    EXPECT_EQ(repair.code, 8) << repair.err;
    EXPECT_NE(repair.err.find("repaired: cut 52 bytes at offset " + lastAt), std::string::npos)
        << repair.err;
    EXPECT_EQ(program("VLIST 'E:\\'", "UTIL_OPTICAL_E=e.img").err, "");

    // Three starts at once (a reader holds the image until all three have read it, so
    // they all find the erasure unfinished and wait for one another): one finishes it
    // and says so; the others find it finished and have nothing to say.
    testing_support::writeHostFile(path("e.img"), killed);
    CommandOutcome together = runCommandIn(
        dir_.path(), {"sh", "-c",
                      kNoSettings + "flock -s e.img sleep 1 & sleep 0.2; for i in 1 2 3; do " +
                          "UTIL_OPTICAL_E=e.img " + e2e::quoted(kProgram) +
                          " VLIST 'E:\\' >out$i 2>err$i & done; wait; cat err1 err2 err3"});
    const std::string finished = ": an interrupted erasure was finished\n";
    const size_t first = together.out.find(finished);
    EXPECT_NE(first, std::string::npos) << together.out;
    EXPECT_EQ(together.out.find(finished, first + 1), std::string::npos) << together.out;
    for (const char* out : {"out1", "out2", "out3"})
        EXPECT_NE(readHostFile(path(out)).find("A        TXT"), std::string::npos) << out;
}
