// The DOS executable with ORV7D40.COM, the resident optical file system driver, in
// dosbox on images made by the native voltool: every command as a user types it in a
// batch file, and after each run the native tool's check, listing and bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "support/fault_shim.h"
#include "support/host_files.h"

namespace {

namespace fs = std::filesystem;
using dos_test::kDosDirectory;
using testing_support::readHostFile;
using testing_support::writeHostFile;

constexpr int kScreenBytes = 4000;

struct DriverRun {
    std::string driver;  // what ORV7D40 said
    std::string output;  // OUT.TXT
    std::string failed;  // RC.TXT: the commands whose exit code was not 0
    std::vector<std::string> screens;
    std::string row(size_t screen, int row) const {
        std::string text;
        for (int column = 0; column < 80; ++column)
            text += screens.at(screen)[static_cast<size_t>((row * 80 + column) * 2)];
        return text;
    }
    bool anyScreenShows(const std::string& text) const {
        for (size_t s = 0; s < screens.size(); ++s)
            for (int r = 0; r < 4; ++r)
                if (row(s, r).find(text) != std::string::npos) return true;
        return false;
    }
};

class ResidentDriver : public testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = dos_test::skipReason("ORV7D40.COM"); !why.empty())
            GTEST_SKIP() << why;
        work_ = dos_test::freshWork(testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* file : {"UTIL7D40.EXE", "ORV7D40.COM", "KEYS.COM", "SETCLOCK.COM"})
            fs::copy_file(kDosDirectory / file, drive() / file);
    }
    void TearDown() override {
        if (!work_.empty()) fs::remove_all(work_);
    }

    fs::path drive() const { return work_ / "c"; }

    testing_support::CommandOutcome voltool(std::vector<std::string> words) {
        words.insert(words.begin(), testing_support::kBuiltVoltool);
        return testing_support::runCommandIn(drive(), words);
    }
    // A host file put on the image as a new version of `path`.
    void put(const std::string& bytes, const std::string& path) {
        writeHostFile(work_ / "put.tmp", bytes);
        ASSERT_EQ(voltool({"put", "OPTICAL.IMG", (work_ / "put.tmp").string(), path}).code, 0);
    }
    std::string get(const std::string& path) {
        auto r = voltool({"get", "OPTICAL.IMG", path, "-"});
        return r.code == 0 ? r.out : "(" + r.err + ")";
    }
    void expectChecked() {
        auto r = voltool({"check", "OPTICAL.IMG"});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
    }

    // The clock set as the native tests set it, KEYS answering `keys`, the driver loaded
    // on C:\OPTICAL.IMG, then `lines`; each program's non-zero exit code is noted.
    DriverRun run(const std::string& lines, const std::string& keys = "",
                  const std::string& load = "ORV7D40 C:\\OPTICAL.IMG >DRIVER.TXT\r\n") {
        std::string batch = "SETCLOCK\r\nKEYS " + keys + "\r\n" + load;
        size_t start = 0, n = 0;
        while (start < lines.size()) {
            size_t end = lines.find("\r\n", start);
            batch += lines.substr(start, end - start + 2);
            batch += "if errorlevel 1 echo " + std::to_string(++n) + ">>RC.TXT\r\n";
            start = end + 2;
        }
        const auto outcome = dos_test::runBatch(work_, batch, 30);
        EXPECT_EQ(outcome.code, 0) << "dosbox: " << outcome.err;
        DriverRun r;
        r.driver = readHostFile(drive() / "DRIVER.TXT");
        r.output = readHostFile(drive() / "OUT.TXT");
        r.failed = readHostFile(drive() / "RC.TXT");
        const std::string screens = readHostFile(drive() / "SCREENS.BIN");
        for (size_t at = 0; at + kScreenBytes <= screens.size(); at += kScreenBytes)
            r.screens.push_back(screens.substr(at, kScreenBytes));
        for (const char* f : {"DRIVER.TXT", "OUT.TXT", "RC.TXT", "SCREENS.BIN"})
            fs::remove(drive() / f);
        return r;
    }

    // An initialised volume: \A.TXT with three versions, \BIG.BIN of 150 000 bytes (a
    // copy moves it in several reads), \SUB\NOTE.TXT.
    void makeVolume() {
        ASSERT_EQ(
            voltool({"create", "OPTICAL.IMG", "--capacity", "4M", "--label", "ARCHIVE01"}).code, 0);
        put("first\r\n", "\\A.TXT");
        put("second\r\n", "\\A.TXT");
        put("third and last\r\n", "\\A.TXT");
        std::string big;
        for (int i = 0; i < 150000; ++i) big += static_cast<char>((i * 7 + i / 251) & 0xFF);
        big_ = big;
        put(big, "\\BIG.BIN");
        ASSERT_EQ(voltool({"mkdir", "OPTICAL.IMG", "\\SUB"}).code, 0);
        put("a note\r\n", "\\SUB\\NOTE.TXT");
    }

    std::string listing() { return voltool({"list", "OPTICAL.IMG"}).out; }
    std::string log() { return voltool({"log", "OPTICAL.IMG"}).out; }

    fs::path work_;
    std::string big_;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ResidentDriver, OpinitWithAndWithoutALabel) {
    ASSERT_EQ(voltool({"create", "OPTICAL.IMG", "--capacity", "4M"}).code, 0);
    const DriverRun r =
        run("UTIL7D40 OPINIT E: /V ARCHIVE01\r\nUTIL7D40 VLIST E:\\ >OUT.TXT\r\n"
            "UTIL7D40 OPINIT E:\r\nUTIL7D40 VLIST E:\\ >>OUT.TXT\r\n",
            "1C0D 1C0D");
    EXPECT_TRUE(has(r.driver, "not initialised")) << r.driver;
    EXPECT_EQ(r.failed, "");
    EXPECT_TRUE(has(r.output, "Volume in drive E is ARCHIVE0.1\r\n")) << r.output;
    EXPECT_TRUE(has(r.output, "Volume in drive E is             \r\n")) << r.output;
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_TRUE(has(r.row(0, 1), messageText(kMsgInitializing))) << r.row(0, 1);
    expectChecked();
    // Both initialisations carry the DOS clock that SETCLOCK set.
    const std::string history = log();
    EXPECT_TRUE(has(history, "1987-03-05 14:30:") &&
                has(history, "initialised, label \"ARCHIVE01\"") &&
                has(history, "initialised, no label"))
        << history;
}

TEST_F(ResidentDriver, OpinitIsRefusedOnAVolumeThatHoldsData) {
    makeVolume();
    const std::string before = readHostFile(drive() / "OPTICAL.IMG");
    const DriverRun r = run("UTIL7D40 OPINIT E: /V OTHER\r\n", "1C0D");
    ASSERT_EQ(r.screens.size(), 1u);  // the refusal, in place of the progress box
    EXPECT_TRUE(has(r.row(0, 1), messageText(kMsgAccessDenied))) << r.row(0, 1);
    EXPECT_EQ(readHostFile(drive() / "OPTICAL.IMG"), before);
}

TEST_F(ResidentDriver, PromoteSharedCopiedAllVersionsAndOut) {
    makeVolume();
    const DriverRun r =
        run("UTIL7D40 PROMOTE E:\\A.TXT[1] E:\\A.TXT\r\n"
            "UTIL7D40 PROMOTE E:\\A.TXT[3] E:\\B.TXT /NOSHR\r\n"
            "UTIL7D40 PROMOTE E:\\A.TXT[*] E:\\SUB\\C.TXT\r\n"
            "UTIL7D40 PROMOTE E:\\BIG.BIN E:\\SUB\\BIG.BIN /NOSHR /DATE\r\n"
            "UTIL7D40 PROMOTE E:\\BIG.BIN[1] C:\\BIG.BIN\r\n");
    EXPECT_EQ(r.failed, "");
    EXPECT_TRUE(r.screens.empty()) << r.row(0, 1);
    expectChecked();
    // Shared: a new version of the same bytes, and no bytes moved.
    EXPECT_EQ(get("\\A.TXT[4]"), "first\r\n");
    EXPECT_EQ(get("\\B.TXT"), "third and last\r\n");
    // Every version in turn, the oldest first (four, with the share above): the newest
    // ends up newest.
    EXPECT_EQ(get("\\SUB\\C.TXT[1]"), "first\r\n");
    EXPECT_EQ(get("\\SUB\\C.TXT[2]"), "second\r\n");
    EXPECT_EQ(get("\\SUB\\C.TXT[3]"), "third and last\r\n");
    EXPECT_EQ(get("\\SUB\\C.TXT[4]"), "first\r\n");
    EXPECT_EQ(get("\\SUB\\BIG.BIN"), big_);
    EXPECT_EQ(readHostFile(drive() / "BIG.BIN"), big_);
    const std::string history = log();
    EXPECT_TRUE(has(history, "\\A.TXT[4] shared from \\A.TXT[1]")) << history;
    EXPECT_TRUE(has(history, "\\SUB\\C.TXT[3] shared from \\A.TXT[3]")) << history;
    EXPECT_TRUE(has(history, "1987-03-05 14:30:") &&
                has(history, "\\SUB\\BIG.BIN[1] committed, 150000 bytes"))
        << history;
    EXPECT_TRUE(has(history, "\\B.TXT[1] committed, 16 bytes")) << history;
}

TEST_F(ResidentDriver, PromoteRefusalsShowTheDriversErrors) {
    makeVolume();
    const DriverRun r =
        run("UTIL7D40 PROMOTE E:\\NONE.TXT E:\\X.TXT\r\n"
            "UTIL7D40 PROMOTE E:\\NONE.TXT E:\\X.TXT /NOSHR\r\n"
            "UTIL7D40 PROMOTE E:\\A.TXT[9] E:\\X.TXT /NOSHR\r\n"
            "UTIL7D40 PROMOTE E:\\A.TXT E:\\SUB /NOSHR\r\n",
            "1C0D 1C0D 1C0D 1C0D");
    ASSERT_EQ(r.screens.size(), 4u);
    EXPECT_TRUE(has(r.row(0, 1), "File not found")) << r.row(0, 1);
    EXPECT_TRUE(has(r.row(1, 1), messageText(kMsgPromoteSourceNotFound))) << r.row(1, 1);
    EXPECT_TRUE(has(r.row(2, 1), messageText(kMsgPromoteSourceNotFound))) << r.row(2, 1);
    EXPECT_TRUE(has(r.row(3, 1), messageText(kMsgAccessDenied))) << r.row(3, 1);
    expectChecked();
    EXPECT_FALSE(has(listing(), "X.TXT"));
}

TEST_F(ResidentDriver, VlistCountAllVersionsPausedAndMissing) {
    makeVolume();
    const DriverRun r =
        run("UTIL7D40 VLIST E:\\ >OUT.TXT\r\nUTIL7D40 VLIST E:\\A.TXT /NOCOUNT >>OUT.TXT\r\n"
            "UTIL7D40 VLIST E:\\SUB >>OUT.TXT\r\nUTIL7D40 VLIST E:\\NOSUCH\\ >>OUT.TXT\r\n"
            "UTIL7D40 VLIST E:\\ /P >>OUT.TXT\r\n");
    EXPECT_EQ(r.failed, "");
    const std::string& out = r.output;
    EXPECT_TRUE(has(out, "Directory of E:\\\r\n\r\n")) << out;
    EXPECT_TRUE(has(out, "A        TXT       16")) << out;
    EXPECT_TRUE(has(out, "A      3      3 version(s)\r\n")) << out;
    EXPECT_TRUE(has(out, "SUB          <DIR>")) << out;
    EXPECT_TRUE(has(out, "                    8")) << out;  // version 2, 8 bytes
    EXPECT_TRUE(has(out, "Directory of E:\\SUB\r\n\r\nNOTE     TXT        8")) << out;
    EXPECT_TRUE(has(out, std::string(messageText(kMsgInvalidDirectory)) + "\r\n")) << out;
    EXPECT_TRUE(has(out, "       File(s) 3      ")) << out;
    EXPECT_TRUE(has(out, " bytes free")) << out;
}

TEST_F(ResidentDriver, EradicateLatestAllAndNo) {
    makeVolume();
    const DriverRun r =
        run("UTIL7D40 ERADICATE E:\\A.TXT\r\nUTIL7D40 ERADICATE E:\\SUB\\NOTE.TXT /ALL\r\n"
            "UTIL7D40 ERADICATE E:\\BIG.BIN /ALL\r\nUTIL7D40 ERADICATE E:\\SUB\r\n",
            "1559 1559 314E 1C0D");
    EXPECT_EQ(r.failed, "");
    ASSERT_EQ(r.screens.size(), 4u);
    EXPECT_TRUE(has(r.row(3, 1), messageText(kMsgCannotEradicateDirectory))) << r.row(3, 1);
    expectChecked();
    EXPECT_EQ(get("\\A.TXT"), "second\r\n");
    EXPECT_EQ(get("\\BIG.BIN"), big_);
    EXPECT_TRUE(has(get("\\SUB\\NOTE.TXT"), "not found")) << get("\\SUB\\NOTE.TXT");
    const std::string history = log();
    EXPECT_TRUE(has(history, "erased \\A.TXT[3] (16 bytes)")) << history;
    EXPECT_TRUE(has(history, "zero fill finished")) << history;
    // The erased bytes are gone from the image.
    EXPECT_FALSE(has(readHostFile(drive() / "OPTICAL.IMG"), "third and last")) << history;
    EXPECT_FALSE(has(readHostFile(drive() / "OPTICAL.IMG"), "a note"));
    // The image with its erasures is served again as it was left.
    const DriverRun again = run("UTIL7D40 VLIST E:\\ >OUT.TXT\r\n");
    EXPECT_EQ(again.driver, "ORV7D40: drive E: C:\\OPTICAL.IMG\r\n");
    EXPECT_TRUE(has(again.output, "A        TXT        8")) << again.output;
}

// The menu's dialogs: Opinit with a label typed in, then Vlist and Eradicate.
TEST_F(ResidentDriver, MenuDialogsReachTheDriver) {
    ASSERT_EQ(voltool({"create", "OPTICAL.IMG", "--capacity", "4M"}).code, 0);
    // O, Volume label, M E N U Enter, E Enter, the success box's key; Esc leaves.
    const DriverRun r =
        run("UTIL7D40\r\n", "186F 1C0D 324D 1245 314E 1655 1C0D 1245 1C0D 1C0D 011B");
    EXPECT_EQ(r.failed, "");
    expectChecked();
    EXPECT_TRUE(has(listing(), "Volume MENU")) << listing();
    EXPECT_TRUE(r.anyScreenShows(messageText(kMsgInitializing)));
}

// What stops the driver from staying resident is one line on standard output; the
// program then finds no driver.
TEST_F(ResidentDriver, RefusalsAtTheStartLeaveNothingResident) {
    struct Case {
        const char* name;
        std::string image;  // bytes of C:\OPTICAL.IMG; "-" for no file
        std::string said;
    };
    makeVolume();
    std::string good = readHostFile(drive() / "OPTICAL.IMG");
    std::string damaged = good;
    damaged[200] = static_cast<char>(damaged[200] ^ 0x40);  // inside the first file record
    const std::vector<Case> cases = {
        {"missing", "-", "ORV7D40: C:\\OPTICAL.IMG: no such file (voltool create makes one)"},
        {"not a volume", std::string(4096, 'x'), "ORV7D40: the file is not a volume image ("},
        {"damaged", damaged, "ORV7D40: the image is damaged at offset "},
        {"empty", "", "ORV7D40: the file is not a volume image ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(drive() / "OPTICAL.IMG");
        if (c.image != "-") writeHostFile(drive() / "OPTICAL.IMG", c.image);
        const DriverRun r = run("UTIL7D40 VLIST E:\\ >OUT.TXT\r\n", "1C0D");
        EXPECT_EQ(r.driver.rfind(c.said, 0), 0u) << r.driver;  // its words begin the line
        EXPECT_EQ(r.driver.find("\r\n"), r.driver.size() - 2) << r.driver;  // one line
        ASSERT_EQ(r.screens.size(), 1u);
        EXPECT_TRUE(has(r.row(0, 1), messageText(kMsgDriverMissing))) << r.row(0, 1);
        EXPECT_EQ(r.output, "");
    }
    // A second copy says so; the first goes on serving.
    writeHostFile(drive() / "OPTICAL.IMG", good);
    const DriverRun twice =
        run("ORV7D40 C:\\OPTICAL.IMG >AGAIN.TXT\r\nUTIL7D40 VLIST E:\\ >OUT.TXT\r\n");
    EXPECT_EQ(readHostFile(drive() / "AGAIN.TXT"), "ORV7D40: the driver is already installed\r\n");
    EXPECT_TRUE(has(twice.output, "A        TXT")) << twice.output;
}

// The command line: the image, then the drive it is served as (E: unless named, in
// either case); anything else is refused with the usage line, and nothing stays.
TEST_F(ResidentDriver, TheCommandLineNamesTheDriveAndNothingElse) {
    makeVolume();
    struct Case {
        const char* load;
        std::string said;
        const char* listed;  // VLIST of the named drive's root
    };
    const std::string usage = "ORV7D40: usage: ORV7D40 d:\\path\\image [E:]\r\n";
    const std::vector<Case> cases = {
        {"ORV7D40 C:\\OPTICAL.IMG f: >DRIVER.TXT\r\n", "ORV7D40: drive F: C:\\OPTICAL.IMG\r\n",
         "A        TXT"},
        {"ORV7D40 C:\\OPTICAL.IMG F: MORE >DRIVER.TXT\r\n", usage, ""},
        {"ORV7D40 C:\\OPTICAL.IMG 5: >DRIVER.TXT\r\n", usage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        const DriverRun r = run("UTIL7D40 VLIST F:\\ >OUT.TXT\r\n", "1C0D", c.load);
        EXPECT_EQ(r.driver, c.said);
        EXPECT_TRUE(has(r.output, c.listed)) << r.output;
        if (*c.listed == 0) {
            EXPECT_EQ(r.output, "");
        }
    }
}

// A torn tail (what a crash leaves of an append) is served and cut at the next write.
TEST_F(ResidentDriver, ATornTailIsCutAtTheNextWrite) {
    makeVolume();
    std::string image = readHostFile(drive() / "OPTICAL.IMG");
    const size_t whole = image.size();
    writeHostFile(drive() / "OPTICAL.IMG", image + std::string("OVOL\x01\x02\x03", 7));
    const DriverRun r =
        run("UTIL7D40 VLIST E:\\A.TXT >OUT.TXT\r\nUTIL7D40 PROMOTE E:\\A.TXT[2] E:\\A.TXT\r\n");
    EXPECT_TRUE(has(r.driver, "torn tail at offset " + std::to_string(whole))) << r.driver;
    EXPECT_TRUE(has(r.output, "A        TXT")) << r.output;
    expectChecked();
    EXPECT_EQ(get("\\A.TXT"), "second\r\n");
    EXPECT_EQ(readHostFile(drive() / "OPTICAL.IMG").substr(whole, 4), "OVOL");
}

// An erasure a stopped program left unfinished (the erase record written, its zero fill
// failed) is finished when the driver starts, and said so before the drive's line.
TEST_F(ResidentDriver, AnInterruptedErasureIsFinishedAtTheStart) {
    makeVolume();
    std::vector<std::string> words = {"env"};
    for (const std::string& w : testing_support::faultEnvironment(
             (drive() / "OPTICAL.IMG").string(), {.calls = "pwrite", .after = 1, .error = "EIO"}))
        words.push_back(w);
    words.insert(words.end(),
                 {testing_support::kBuiltVoltool, "erase", "OPTICAL.IMG", "\\SUB\\NOTE.TXT"});
    const auto erased = testing_support::runCommandIn(drive(), words);
    ASSERT_EQ(erased.code, 5) << erased.err;
    ASSERT_TRUE(has(readHostFile(drive() / "OPTICAL.IMG"), "a note")) << "the fill was not cut";
    const DriverRun r = run("UTIL7D40 VLIST E:\\SUB >OUT.TXT\r\n");
    EXPECT_EQ(r.driver,
              "ORV7D40: an interrupted erasure was finished\r\n"
              "ORV7D40: drive E: C:\\OPTICAL.IMG\r\n");
    EXPECT_FALSE(has(readHostFile(drive() / "OPTICAL.IMG"), "a note"));
    expectChecked();
}

// The size goal, run for real: a volume of 5 000 versions, each a file of its own, is
// served with the program beside the driver in dosbox's 640 KiB.
TEST_F(ResidentDriver, AVolumeOfFiveThousandVersionsIsServedBesideTheProgram) {
    for (int d = 1; d <= 5; ++d) {
        fs::create_directories(work_ / "tree" / ("D" + std::to_string(d)));
        for (int i = 1; i <= 1000; ++i)
            writeHostFile(
                work_ / "tree" / ("D" + std::to_string(d)) / ("F" + std::to_string(i) + ".TXT"),
                "file " + std::to_string(d * 1000 + i));
    }
    ASSERT_EQ(voltool({"create", "OPTICAL.IMG", "--capacity", "64M", "--init"}).code, 0);
    ASSERT_EQ(voltool({"import", "OPTICAL.IMG", (work_ / "tree").string(), "\\"}).code, 0);
    const DriverRun r =
        run("UTIL7D40 PROMOTE E:\\D5\\F999.TXT E:\\D1\\NEW.TXT /NOSHR\r\n"
            "UTIL7D40 VLIST E:\\D1\\NEW.TXT >OUT.TXT\r\n");
    EXPECT_EQ(r.failed, "");
    EXPECT_EQ(r.driver, "ORV7D40: drive E: C:\\OPTICAL.IMG\r\n");
    EXPECT_TRUE(has(r.output, "NEW      TXT        9")) << r.output;
    EXPECT_EQ(get("\\D1\\NEW.TXT"), "file 5999");
    expectChecked();
}

}  // namespace
