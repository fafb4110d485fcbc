// voltool export and import, checked with the distribution's ISO 9660 readers (xorriso,
// isoinfo, 7-Zip, a loop or FUSE mount), never with the writer's own code.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "support/fault_shim.h"
#include "support/zone_for_test.h"
#include "tests/voltool/voltool_fixture.h"
#include "volume/record.h"

namespace {

using namespace voltool_test;
using testing_support::ZoneForTest;
namespace fs = std::filesystem;

bool installed(const std::string& program) {
    // The shell's own lookup decides, so the answer follows PATH, and both output streams are
    // discarded to keep the test log clear. The name is pasted in unquoted, so it must be a single
    // plain word.
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A macro rather than a function because GTEST_SKIP returns from the function it stands in: in a
// helper it would end only the helper, and the test would go on without its program.
#define NEED(program)                          \
    if (!installed(program))                   \
    GTEST_SKIP() << program                    \
        " is not installed (scripts/setup.sh " \
        "installs it)"

// A local time as the host file dates that `put` turns into DOS dates.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // struct tm counts years from 1900 and months from 0, so June 2023 becomes 123 and 5.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // With -1, mktime decides from the date itself whether summer time applies. A fixed 0 would
    // move June dates by an hour in zones that have it.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Fixture that builds volumes by running the tool, exports them, and unpacks the result with
// xorriso for comparison. The helpers share one counter for their file names, so a test can call
// them repeatedly without a clash.
class Export : public Voltool {
  protected:
    // A file in the test directory with `bytes` and the given modification time.
    std::string dated(const std::string& name, const std::string& bytes, std::time_t when) {
        std::string path = host(name, bytes);
        // The file clock may count from another epoch than the system clock, so the time is
        // converted before it is set.
        fs::last_write_time(path, fs::file_time_type::clock::from_sys(
                                      std::chrono::system_clock::from_time_t(when)));
        return path;
    }
    void put(const std::string& img, const std::string& bytes, const std::string& path,
             std::time_t when) {
        // Each call writes a new host file (h0, h1 and so on). Putting to a path that already
        // exists adds a version to it, which archive() relies on.
        Outcome r = tool({"put", img, dated("h" + std::to_string(serial++), bytes, when), path});
        // A failed ASSERT returns from put only; the calling test carries on with the volume as it
        // is.
        ASSERT_EQ(r.code, kOk) << path << ": " << r.err;
    }

    // \REPORTS\Q1.TXT versions 1 and 3 (2 erased), \COPY.TXT sharing version 1, names
    // outside the d-characters, and an incomplete \PART.BIN.
    std::string archive() {
        std::string img = image();
        // EXPECT is used in this helper because ASSERT returns without a value, which does not
        // compile in a function that returns a string.
        EXPECT_EQ(tool({"create", img, "--label", "ARCHIVE 1"}).code, kOk);
        EXPECT_EQ(tool({"mkdir", img, "\\REPORTS"}).code, kOk);
        EXPECT_EQ(tool({"mkdir", img, "\\DIR.X"}).code, kOk);
        // The times put here all have even seconds, since DOS dates cannot hold odd ones; the
        // tests can then compare them exactly.
        put(img, first, "\\REPORTS\\Q1.TXT", localTime(2023, 6, 15, 10, 20, 30));
        put(img, "erased", "\\REPORTS\\Q1.TXT", localTime(2023, 7, 1, 8, 0, 0));
        // Without a number in brackets the erase takes the newest version, here 2. Its number is
        // not used again, so the next put makes version 3 and leaves a gap that the export must
        // keep.
        EXPECT_EQ(tool({"erase", img, "\\REPORTS\\Q1.TXT"}).code, kOk);
        put(img, third, "\\REPORTS\\Q1.TXT", localTime(2024, 2, 29, 23, 59, 58));
        EXPECT_EQ(tool({"share", img, "\\REPORTS\\Q1.TXT[1]", "\\COPY.TXT"}).code, kOk);
        put(img, "odd names", "\\A$B~1.DAT", localTime(1999, 12, 31, 12, 0, 0));
        put(img, "in a dotted directory", "\\DIR.X\\IN-DIR.TXT", localTime(2001, 1, 2, 3, 4, 6));
        put(img, big, "\\DIR.X\\BIG.BIN", localTime(2022, 2, 2, 2, 2, 2));
        EXPECT_EQ(tool({"incomplete", img, host("p", "cut off here"), "\\PART.BIN"}).code, kOk);
        return img;
    }
    std::string exported(const std::string& img, const std::vector<std::string>& more = {}) {
        // A new name for each export, because the tool refuses to write to a file that exists.
        std::string iso = (dir.path() / ("out" + std::to_string(serial++) + ".iso")).string();
        std::vector<std::string> args = {"export", img, iso};
        args.insert(args.end(), more.begin(), more.end());
        Outcome r = tool(args);
        EXPECT_EQ(r.code, kOk) << r.err;
        // Kept because a successful export can still print notes, such as the one about an
        // incomplete version that was left out.
        lastErr = r.err;
        return iso;
    }
    // Extracts the image with xorriso: by Rock Ridge names, or by the plain ISO 9660
    // identifiers with their ";N".
    fs::path extract(const std::string& iso, bool plainIdentifiers) {
        fs::path to = dir.path() / ("x" + std::to_string(serial++));
        // These options govern how the image's tree is loaded, so they must come before -indev.
        // "unmapped" keeps the identifiers as recorded; otherwise the ";1" endings the tests look
        // for could be altered.
        std::string options = plainIdentifiers ? "-read_fs ecma119 -ecma119_map unmapped " : "";
        // xorriso does not write to the host's file system by default; "-osirrox on" permits the
        // extraction.
        Outcome r = shell("xorriso " + options + "-osirrox on -indev " + quote(iso) +
                          " -extract / " + quote(to.string()));
        EXPECT_EQ(r.code, 0) << r.err;
        return to;
    }
    static std::time_t modified(const fs::path& p) {
        // A file that cannot be examined gives -1, which equals none of the dates used here, so
        // its absence shows up as a failed comparison.
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
    }

    // 5000 + 10 = 5010 bytes, the size the listing tests look for; the third version has 17.
    const std::string first = std::string(5000, 'a') + "end of one";
    const std::string third = "the third version";
    // Larger than the chunks an export reads ahead, and of no period that fits them.
    const std::string big = [] {
        std::string b(5 * 1024 * 1024 + 7, 0);
        // 31 and 251 have no common factor, so the pattern repeats only after 251 bytes. No power
        // of two is a multiple of 251, so a block of such a size that is lost, repeated or swapped
        // shifts the pattern and shows in the comparison.
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31 % 251);
        return b;
    }();
    std::string lastErr;
    int serial = 0;
};

TEST_F(Export, XorrisoFindsEveryVersionWithItsBytesAndDate) {
    NEED("xorriso");
    std::string iso = exported(archive());
    EXPECT_NE(lastErr.find("\\PART.BIN[1]: incomplete, left out"), std::string::npos) << lastErr;
    fs::path x = extract(iso, true);
    // In the plain identifiers, characters that ISO 9660 does not allow become underscores:
    // A$B~1.DAT is A_B_1.DAT. A directory name may not hold a dot either, so DIR.X is DIR_X.
    struct Case {
        const char* path;
        std::string bytes;
        std::time_t when;
    } cases[] = {
        {"REPORTS/Q1.TXT;1", first, localTime(2023, 6, 15, 10, 20, 30)},
        {"REPORTS/Q1.TXT;3", third, localTime(2024, 2, 29, 23, 59, 58)},
        {"COPY.TXT;1", first, localTime(2023, 6, 15, 10, 20, 30)},
        {"A_B_1.DAT;1", "odd names", localTime(1999, 12, 31, 12, 0, 0)},
        {"DIR_X/IN_DIR.TXT;1", "in a dotted directory", localTime(2001, 1, 2, 3, 4, 6)},
        {"DIR_X/BIG.BIN;1", big, localTime(2022, 2, 2, 2, 2, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slurp(x / c.path), c.bytes) << c.path;
        EXPECT_EQ(modified(x / c.path), c.when) << c.path;
    }
    EXPECT_FALSE(fs::exists(x / "REPORTS/Q1.TXT;2")) << "an erased version is absent";
    EXPECT_FALSE(fs::exists(x / "PART.BIN;1")) << "an incomplete version is left out";

    // By Rock Ridge names: exactly the volume's names; older versions keep their number.
    fs::path named = extract(iso, false);
    for (const char* path : {"A$B~1.DAT", "DIR.X/IN-DIR.TXT", "REPORTS/Q1.TXT", "REPORTS/Q1.TXT;1"})
        EXPECT_TRUE(fs::exists(named / path)) << path;
    // The bare name stands for the newest version, 3; version 1 beside it is the one with a
    // number.
    EXPECT_EQ(slurp(named / "REPORTS/Q1.TXT"), third);
    Outcome volumeId = shell("xorriso -indev " + quote(iso) + " -pvd_info");
    EXPECT_NE(volumeId.out.find("Volume Id    : ARCHIVE 1"), std::string::npos) << volumeId.out;
}

TEST_F(Export, IsoinfoAnd7ZipListTheSameVersions) {
    NEED("isoinfo");
    NEED("7zz");
    // 7-Zip shows a date in the zone's offset of today, not of that date: in a zone with
    // summer time it shows a summer date an hour off, however the image records it.
    ZoneForTest utc("UTC");
    std::string iso = exported(archive());
    Outcome plain = shell("isoinfo -l -i " + quote(iso));
    ASSERT_EQ(plain.code, 0) << plain.err;
    for (const char* line : {"5010 Jun 15 2023", "Q1.TXT;1 ", "17 Feb 29 2024", "Q1.TXT;3 ",
                             "A_B_1.DAT;1 ", "IN_DIR.TXT;1 ", "DIR_X "})
        EXPECT_NE(plain.out.find(line), std::string::npos) << line << " in\n" << plain.out;
    EXPECT_EQ(plain.out.find("Q1.TXT;2"), std::string::npos);
    Outcome rock = shell("isoinfo -R -l -i " + quote(iso));
    for (const char* name : {"A$B~1.DAT ", "IN-DIR.TXT ", "DIR.X "})
        EXPECT_NE(rock.out.find(name), std::string::npos) << name << " in\n" << rock.out;

    NEED("isovfy");
    Outcome verified = shell("isovfy " + quote(iso));
    EXPECT_NE(verified.out.find("No errors found"), std::string::npos) << verified.out;

    // 7-Zip reads the Joliet tree: each version under a name of its own.
    Outcome seven = shell("7zz l " + quote(iso));
    ASSERT_EQ(seven.code, 0) << seven.err;
    for (const char* line :
         {"2023-06-15 10:20:30 .....         5010         5010  REPORTS/Q1[1].TXT",
          "2024-02-29 23:59:58 .....           17           17  REPORTS/Q1.TXT\n",
          "2023-06-15 10:20:30 .....         5010         5010  COPY.TXT",
          "1999-12-31 12:00:00 .....            9            9  A$B~1.DAT"})
        EXPECT_NE(seven.out.find(line), std::string::npos) << line << " in\n" << seven.out;
}

// 7-Zip and Windows prefer the Joliet tree: the newest version under the plain name, an
// older one as NAME[n].EXT, so that an extraction overwrites nothing and asks nothing.
TEST_F(Export, SevenZipExtractsTheNewestUnderThePlainName) {
    NEED("7zz");
    std::string iso = exported(archive());
    fs::path to = dir.path() / "seven";
    fs::create_directory(to);
    Outcome r = shell("cd " + quote(to.string()) + " && 7zz x " + quote(iso) + " </dev/null");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("already exists"), std::string::npos) << r.out;
    struct Case {
        const char* path;
        std::string bytes;
    } cases[] = {
        {"REPORTS/Q1.TXT", third}, {"REPORTS/Q1[1].TXT", first},
        {"COPY.TXT", first},       {"A$B~1.DAT", "odd names"},
        {"DIR.X/BIG.BIN", big},    {"DIR.X/IN-DIR.TXT", "in a dotted directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(slurp(to / c.path), c.bytes) << c.path;
    EXPECT_FALSE(fs::exists(to / "REPORTS/Q1[2].TXT")) << "erased";
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(to)) files += entry.is_regular_file();
    EXPECT_EQ(files, 6u) << "every complete version once, nothing else";
    // With -y too: nothing was overwritten, so the same files.
    fs::path again = dir.path() / "again";
    fs::create_directory(again);
    ASSERT_EQ(shell("cd " + quote(again.string()) + " && 7zz x -y " + quote(iso)).code, 0);
    EXPECT_EQ(slurp(again / "REPORTS/Q1.TXT"), third);
}

TEST_F(Export, MountedImageGivesTheBytesOfGet) {
    std::string img = archive();
    std::string iso = exported(img);
    fs::path mnt = dir.path() / "mnt";
    fs::create_directory(mnt);
    std::string unmount;
    // The loop mount is tried first and FUSE only if it fails; each branch stores the command that
    // undoes its own kind of mount.
    if (shell("mount -o loop,ro " + quote(iso) + " " + quote(mnt.string())).code == 0)
        unmount = "umount " + quote(mnt.string());
    else if (installed("fuseiso") && fs::exists("/dev/fuse") &&
             shell("fuseiso " + quote(iso) + " " + quote(mnt.string())).code == 0)
        unmount = "fusermount -u " + quote(mnt.string());
    else
        GTEST_SKIP() << "neither a loop mount (needs root and ISO 9660 in the kernel) nor "
                        "fuseiso (needs /dev/fuse) can mount the image here";
    struct Case {
        const char* mounted;
        const char* volumePath;
    } cases[] = {{"REPORTS/Q1.TXT", "\\REPORTS\\Q1.TXT"},
                 {"REPORTS/Q1.TXT;1", "\\REPORTS\\Q1.TXT[1]"},
                 {"COPY.TXT", "\\COPY.TXT"},
                 {"A$B~1.DAT", "\\A$B~1.DAT"},
                 {"DIR.X/IN-DIR.TXT", "\\DIR.X\\IN-DIR.TXT"},
                 {"DIR.X/BIG.BIN", "\\DIR.X\\BIG.BIN"}};
    for (const Case& c : cases) {
        Outcome get = tool({"get", img, c.volumePath, "-"});
        // EXPECT, not ASSERT, from the mount onwards: an early return would skip the unmount at
        // the end and leave the image mounted.
        EXPECT_EQ(get.code, kOk) << get.err;
        EXPECT_EQ(slurp(mnt / c.mounted), get.out) << c.mounted;
    }
    EXPECT_FALSE(fs::exists(mnt / "PART.BIN"));
    shell(unmount);
}

TEST_F(Export, SharedVersionTakesNoMoreRoom) {
    NEED("isoinfo");
    std::string bytes(300'000, 'z');
    std::string alone = fresh("alone.img"), shared = fresh("shared.img");
    // Both volumes get the same contents, so the share that follows is the only difference between
    // the two exports.
    for (const std::string& img : {alone, shared}) {
        put(img, bytes, "\\A.BIN", localTime(2020, 5, 5, 5, 5, 4));
        put(img, "small", "\\B.BIN", localTime(2020, 5, 5, 5, 5, 4));
    }
    ASSERT_EQ(tool({"share", shared, "\\A.BIN", "\\B.BIN"}).code, kOk);
    std::string isoAlone = exported(alone), isoShared = exported(shared);
    // A copy of the 300,000 bytes would add 147 sectors of 2048 bytes. The extra directory record
    // fits into the sector the directory already takes, so the sizes stay equal.
    EXPECT_EQ(fs::file_size(isoShared), fs::file_size(isoAlone))
        << "B.BIN;2 points at A.BIN's extent instead of a copy";
    Outcome list = shell("isoinfo -l -i " + quote(isoShared));
    // isoinfo shows each record's extent as "[ LBA 00]".
    auto extentOf = [&](const std::string& name) {
        size_t at = list.out.find(name);
        // Searching backwards from the name finds the bracket on the same line, as isoinfo prints
        // the extent before the name.
        size_t open = list.out.rfind('[', at);
        return at == std::string::npos ? std::string("missing") : list.out.substr(open, at - open);
    };
    EXPECT_EQ(extentOf("B.BIN;2"), extentOf("A.BIN;1")) << list.out;
    // B.BIN;1 has its own data, so this also shows that extentOf can tell two extents apart.
    EXPECT_NE(extentOf("B.BIN;1"), extentOf("A.BIN;1")) << list.out;
}

TEST_F(Export, NewestWritesOneVersionOfEachFile) {
    NEED("xorriso");
    fs::path x = extract(exported(archive(), {"--newest"}), true);
    // With --newest the numbering starts again at 1: the contents and date of version 3 appear
    // under ";1", and no ";3" is written.
    EXPECT_EQ(slurp(x / "REPORTS/Q1.TXT;1"), third);
    EXPECT_EQ(modified(x / "REPORTS/Q1.TXT;1"), localTime(2024, 2, 29, 23, 59, 58));
    EXPECT_FALSE(fs::exists(x / "REPORTS/Q1.TXT;3"));
    EXPECT_EQ(slurp(x / "COPY.TXT;1"), first);
}

TEST_F(Export, RefusalsLeaveNoImage) {
    std::string img = archive();
    std::string iso = (dir.path() / "out.iso").string();
    spit(iso, "precious");
    Outcome exists = tool({"export", img, iso});
    EXPECT_EQ(exists.code, kRefused);
    EXPECT_NE(exists.err.find("never overwritten"), std::string::npos) << exists.err;
    EXPECT_EQ(slurp(iso), "precious");
    // Removed so that the checks below for an absent file test the later runs and not this one.
    fs::remove(iso);

    std::string blank = image("blank.img");
    ASSERT_EQ(tool({"create", blank}).code, kOk);
    Outcome uninitialised = tool({"export", blank, iso});
    EXPECT_EQ(uninitialised.code, kRefused);
    EXPECT_NE(uninitialised.err.find("not initialised"), std::string::npos);
    EXPECT_EQ(tool({"export", img, iso, "--all"}).code, kUsage);
    EXPECT_FALSE(fs::exists(iso));

    // Killed half-way (by the file size limit, SIGXFSZ): no image under the final name.
    put(img, std::string(1 << 20, 'k'), "\\BIG.BIN", localTime(2022, 1, 1, 0, 0, 0));
    // The limit counts blocks of 512 or 1024 bytes depending on the shell, so it is 100 or 200
    // KiB, well below the 1 MiB file just put. With exec the tool takes the shell's place, and its
    // end is the command's result.
    Outcome killed = shell("ulimit -f 200; exec " + quote(UTIL_BINARY_DIR "/voltool") + " export " +
                           quote(img) + " " + quote(iso));
    EXPECT_NE(killed.code, kOk);
    EXPECT_FALSE(fs::exists(iso));
    // Whatever the killed run left behind must not stand in the way of a new export to the same
    // name.
    Outcome again = tool({"export", img, iso});
    EXPECT_EQ(again.code, kOk) << again.err;
    EXPECT_TRUE(fs::exists(iso));
}

// More directories than an ISO 9660 path table can name: refused, said why, no image.
TEST_F(Export, ATreeNoImageCanHoldIsRefused) {
    std::string img = image("many.img");
    ASSERT_EQ(tool({"create", img, "--init"}).code, kOk);
    // Made through the store itself: a directory at a time, voltool would sync each.
    auto disk = std::make_shared<volume_test::Disk>();
    const std::string bytes = slurp(img);
    disk->bytes.assign(bytes.begin(), bytes.end());
    volume::Status e;
    auto vol = volume_test::mountDisk(disk, e);
    ASSERT_TRUE(vol) << e.message();
    for (int top = 0; top < 256; ++top) {
        const std::string name = "D" + std::to_string(top);
        ASSERT_TRUE(vol->makeDirectory({name}, 0, 0x21).ok());
        for (int sub = 0; sub < 256; ++sub)
            ASSERT_TRUE(vol->makeDirectory({name, "E" + std::to_string(sub)}, 0, 0x21).ok());
    }
    vol.reset();
    spit(img, std::string(disk->bytes.begin(), disk->bytes.end()));
    const std::string iso = (dir.path() / "many.iso").string();
    Outcome r = tool({"export", img, iso});
    EXPECT_EQ(r.code, kRefused) << r.err;
    EXPECT_EQ(r.err, "voltool: " + iso +
                         ": more than 65535 directories do not fit an ISO 9660 path table\n");
    EXPECT_FALSE(fs::exists(iso));
}

// Damage leaves out of the export only the versions it touches, each named with why,
// and the rest is exported: bytes that fail their checks (found by the export's reads,
// and the image made again without them), a version cut short, one lost whole. The exit
// code and a count on standard error say what was left out.
TEST_F(Export, DamageLeavesOutOnlyTheVersionsItTouchesAndCountsThem) {
    NEED("xorriso");
    std::string img = (dir.path() / "whole.img").string();  // each copy damaged on purpose
    ASSERT_EQ(tool({"create", img, "--init"}).code, kOk);
    put(img, big, "\\BIG.BIN", localTime(2022, 2, 2, 2, 2, 2));
    put(img, "small bytes", "\\SMALL.TXT", localTime(2022, 2, 2, 2, 2, 2));
    ASSERT_EQ(tool({"share", img, "\\BIG.BIN", "\\COPY.BIN"}).code, kOk);
    put(img, "other bytes", "\\OTHER.TXT", localTime(2022, 2, 2, 2, 2, 2));
    const std::string bytes = slurp(img);
    std::vector<size_t> versionRecords;
    for (auto [offset, type] : recordsOf(bytes))
        if (type == static_cast<uint16_t>(volume::RecordType::Version))
            versionRecords.push_back(offset);
    ASSERT_EQ(versionRecords.size(), 4u);
    struct Case {
        const char* name;
        size_t flip;
        std::vector<std::string> says;
        std::vector<std::string> exported;  // by their Rock Ridge names
    } cases[] = {
        {"a byte of BIG's data",
         bytes.find(big.substr(3 * 1024 * 1024, 64)) + 10,
         {"\\BIG.BIN[1]: left out: committed data damaged at offset ",
          "\\COPY.BIN[1]: left out: committed data damaged at offset ",
          "damage left 2 versions out of the export (2 whose bytes fail their checks)"},
         {"SMALL.TXT", "OTHER.TXT"}},
        {"SMALL's data record header",
         bytes.find("small bytes") - volume::kHeaderSize + 9,
         {"\\SMALL.TXT[1]: incomplete, cut short by damage, left out",
          "damage left 1 version out of the export (1 cut short by it)"},
         {"BIG.BIN", "COPY.BIN", "OTHER.TXT"}},
        {"OTHER's version record",
         versionRecords[3] + volume::kHeaderSize + 1,
         {"damage left 1 version out of the export (1 lost whole)"},
         {"BIG.BIN", "SMALL.TXT", "COPY.BIN"}},
    };
    const std::map<std::string, std::string> held = {{"BIG.BIN", big},
                                                     {"COPY.BIN", big},
                                                     {"SMALL.TXT", "small bytes"},
                                                     {"OTHER.TXT", "other bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = bytes;
        damaged[c.flip] ^= 0x55;
        const std::string copy = host("damaged.img", damaged);
        const std::string iso = (dir.path() / ("out" + std::to_string(serial++) + ".iso")).string();
        Outcome r = tool({"export", copy, iso});
        EXPECT_EQ(r.code, kCorrupt) << r.err;
        for (const std::string& said : c.says)
            EXPECT_NE(r.err.find(said), std::string::npos) << said << " in\n" << r.err;
        fs::path x = extract(iso, false);
        for (const auto& [name, content] : held) {
            const bool out =
                std::find(c.exported.begin(), c.exported.end(), name) != c.exported.end();
            EXPECT_EQ(fs::exists(x / name), out) << name;
            if (out) {
                EXPECT_TRUE(slurp(x / name) == content) << name;
            }
        }
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().string().find(".iso."), std::string::npos)
                << "the temporary image is removed: " << entry.path();
    }
}

// Bytes that fail their checks leave out only their own versions: not an older version
// in place of the newest (--newest), and not the older ones beside it; more damage found
// by the export's reads of every version, a one-byte version's too, is left out alike.
TEST_F(Export, DamagedBytesLeaveOutTheirVersionsAndNoOtherTakesTheirPlace) {
    NEED("xorriso");
    std::string img = (dir.path() / "whole.img").string();  // each copy damaged on purpose
    ASSERT_EQ(tool({"create", img, "--init"}).code, kOk);
    put(img, "the older bytes", "\\F.TXT", localTime(2022, 2, 2, 2, 2, 2));
    put(img, "the newer bytes", "\\F.TXT", localTime(2022, 2, 2, 2, 2, 2));
    put(img, "z", "\\Z.TXT", localTime(2022, 2, 2, 2, 2, 2));
    std::string bytes = slurp(img);
    bytes[bytes.find("the newer bytes") + 2] ^= 0x55;
    size_t lastData = 0;
    for (auto [offset, type] : recordsOf(bytes))
        if (type == static_cast<uint16_t>(volume::RecordType::Data)) lastData = offset;
    bytes[lastData + volume::kHeaderSize] ^= 0x55;  // Z's one byte
    const std::string damaged = host("damaged.img", bytes);
    for (bool newest : {false, true}) {
        SCOPED_TRACE(newest ? "newest" : "all");
        const std::string iso = (dir.path() / ("out" + std::to_string(serial++) + ".iso")).string();
        std::vector<std::string> args = {"export", damaged, iso};
        if (newest) args.push_back("--newest");
        Outcome r = tool(args);
        EXPECT_EQ(r.code, kCorrupt) << r.err;
        for (const char* said : {"\\F.TXT[2]: left out: committed data damaged at offset ",
                                 "\\Z.TXT[1]: left out: committed data damaged at offset ",
                                 "damage left 2 versions out of the export"})
            EXPECT_NE(r.err.find(said), std::string::npos) << said << " in\n" << r.err;
        fs::path x = extract(iso, true);
        EXPECT_EQ(fs::exists(x / "F.TXT;1"), !newest);
        if (!newest) {
            EXPECT_EQ(slurp(x / "F.TXT;1"), "the older bytes");
        }
        EXPECT_FALSE(fs::exists(x / "F.TXT;2"));
        EXPECT_FALSE(fs::exists(x / "Z.TXT;1"));
    }
}

// "-" streams the image to standard output, as get does, and makes no file of that name;
// damage met on the way ends the stream, since what went out cannot be taken back.
TEST_F(Export, DashStreamsTheImageToStandardOutput) {
    NEED("xorriso");
    std::string img = fresh();
    put(img, big, "\\BIG.BIN", localTime(2022, 2, 2, 2, 2, 2));
    put(img, third, "\\THIRD.TXT", localTime(2022, 2, 2, 2, 2, 2));
    const std::string streamed = (dir.path() / "streamed.iso").string();
    Outcome r = tool({"export", img, "-"});
    EXPECT_EQ(r.code, kOk) << r.err;
    spit(streamed, r.out);
    EXPECT_FALSE(fs::exists(dir.path() / "-"));
    fs::path x = extract(streamed, false);
    EXPECT_TRUE(slurp(x / "BIG.BIN") == big);
    EXPECT_EQ(slurp(x / "THIRD.TXT"), third);

    std::string bytes = slurp(img);
    bytes[bytes.find(big.substr(3 * 1024 * 1024, 64)) + 10] ^= 0x55;
    const std::string damaged = host("damaged.img", bytes);
    Outcome cut = tool({"export", damaged, "-"});
    EXPECT_EQ(cut.code, kCorrupt) << cut.err;
    EXPECT_NE(cut.err.find("\\BIG.BIN[1]: volume corrupt: committed data damaged at offset "),
              std::string::npos)
        << cut.err;
    const size_t said = cut.err.find("the image on standard output ends short, at byte ");
    ASSERT_NE(said, std::string::npos) << cut.err;
    EXPECT_EQ(std::stoull(cut.err.substr(said + 49)), cut.out.size()) << cut.err;
    EXPECT_LT(cut.out.size(), big.size());

    // A terminal would show the image as noise: refused, and said why.
    if (installed("script")) {
        Outcome terminal =
            shell("script -qec " + quote(toolCommand({"export", img, "-"})) + " /dev/null");
        EXPECT_EQ(terminal.code, kUsage) << terminal.out;
        EXPECT_NE(terminal.out.find("standard output is a terminal; redirect it, or name a file"),
                  std::string::npos)
            << terminal.out;
    }
}

// The host failing under an export: a read error of the image (an I/O error, said once,
// at the version it met), or another program making the output's name before the
// export's image takes it (refused: nothing is overwritten). Either leaves no image.
TEST_F(Export, HostFaultsStopTheExportWithTheirOwnExitCode) {
    std::string img = fresh();
    put(img, big, "\\BIG.BIN", localTime(2022, 2, 2, 2, 2, 2));
    // Halfway through the second data record: the mount, which reads records, never
    // reaches it.
    std::vector<size_t> data;
    for (auto [offset, type] : recordsOf(slurp(img)))
        if (type == static_cast<uint16_t>(volume::RecordType::Data)) data.push_back(offset);
    ASSERT_GE(data.size(), 2u);
    const size_t inData = data[1] + volume::kHeaderSize + 512 * 1024;
    struct Case {
        std::string fault;  // see tests/support/fault_shim.cpp
        int code;
        std::string says;
        bool madeByAnother;  // the output's name holds the other program's file
    } cases[] = {
        {.fault = "HOST_FAULT_READ_EIO=" + std::to_string(inData),
         .code = kIo,
         .says = "\\BIG.BIN[1]: volume failed: read from the image failed: Input/output error",
         .madeByAnother = false},
        {.fault = "HOST_FAULT_NAME_TAKEN=1",
         .code = kRefused,
         .says = "made by another program meanwhile; not overwritten",
         .madeByAnother = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const fs::path iso = dir.path() / "out.iso";
        fs::remove(iso);
        Outcome r = shell(testing_support::shimmedShell(c.fault) +
                          toolCommand({"export", img, iso.string()}));
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(fs::exists(iso), c.madeByAnother);
        if (c.madeByAnother) {
            EXPECT_EQ(fs::file_size(iso), 0u) << "overwritten";
        }
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().string().find("out.iso."), std::string::npos)
                << "the temporary image is removed: " << entry.path();
    }
}

TEST_F(Export, ImportThenExportRoundTripsATree) {
    NEED("xorriso");
    fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    struct Case {
        const char* host;
        const char* exported;  // by its Rock Ridge name
        std::string bytes;
        std::time_t when;
    } cases[] = {
        {"readme.txt", "README.TXT", "read me", localTime(2021, 3, 4, 5, 6, 7)},
        {"sub/data.bin", "SUB/DATA.BIN", std::string(70'000, '\x01'),
         localTime(2010, 1, 1, 0, 0, 1)},
        {"sub/deeper/a$b~.c", "SUB/DEEPER/A$B~.C", "", localTime(1995, 8, 24, 12, 30, 59)},
        {"NOEXT", "NOEXT", "no extension", localTime(2030, 10, 10, 10, 10, 10)},
    };
    // The directories must exist by now, since the files are written straight into them.
    for (const Case& c : cases) dated("tree/" + std::string(c.host), c.bytes, c.when);
    std::string img = fresh();
    Outcome imported = tool({"import", img, tree.string(), "\\IN"});
    ASSERT_EQ(imported.code, kOk) << imported.err;
    EXPECT_NE(imported.out.find("\\IN\\SUB\\DATA.BIN[1]\n"), std::string::npos) << imported.out;
    fs::path x = extract(exported(img), false);
    for (const Case& c : cases) {
        fs::path got = x / "IN" / c.exported;
        EXPECT_EQ(slurp(got), c.bytes) << c.exported;
        // Zone offsets are whole minutes here, so the time is odd exactly when its seconds are:
        // 5:06:07 is expected back as 5:06:06.
        EXPECT_EQ(modified(got), c.when - c.when % 2) << c.exported << ": DOS keeps even seconds";
    }
}

// What would stop an import half-way, after files before it came in, is refused before
// anything is written: a host file where the volume has a directory of its name, a tree
// one byte larger than the volume has free, and one that fits only without its records.
TEST_F(Export, ImportRefusesWhatWouldStopItHalfWayAndWritesNothing) {
    struct Case {
        const char* name;
        std::string then;  // the file after \IN\A.TXT, "" for one of the free bytes
        std::string says;
        size_t fewer = 0;  // bytes fewer than the free bytes it holds
    } cases[] = {
        {.name = "a file for a directory",
         .then = "sub",
         .says = "\\IN\\SUB is a directory in the volume; "},
        {.name = "one byte too many", .then = "", .says = " bytes do not fit the "},
        // The records that hold them take room too: what would fill the volume half-way.
        {.name = "the free bytes, and no room for their records",
         .then = "",
         .says = " bytes do not fit the ",
         .fewer = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string img = image(std::string(c.name) + ".img");
        ASSERT_EQ(tool({"create", img, "--capacity", "64K", "--label", "T"}).code, kOk);
        ASSERT_EQ(tool({"mkdir", img, "\\IN"}).code, kOk);
        ASSERT_EQ(tool({"mkdir", img, "\\IN\\SUB"}).code, kOk);
        const std::string listed = tool({"list", img}).out;
        const size_t free = std::stoull(listed.substr(listed.rfind(", ") + 2));
        fs::path tree = dir.path() / c.name;
        fs::create_directories(tree);
        spit(tree / "a.txt", "a");
        spit(tree / (c.then.empty() ? "b.txt" : c.then),
             std::string(c.then.empty() ? free - c.fewer : 1, 'b'));
        const std::string before = slurp(img);
        Outcome r = tool({"import", img, tree.string(), "\\IN"});
        EXPECT_EQ(r.code, kRefused) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(slurp(img) == before) << "the image changed";
    }
}

// An import the host stops half-way (a file that cannot be read) says how many files
// came in before it, and leaves the one it was copying incomplete.
TEST_F(Export, ImportStoppedByAHostFileSaysHowManyCameInBeforeIt) {
    fs::path tree = dir.path() / "tree";
    fs::create_directories(tree);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) spit(tree / name, name);
    std::string img = fresh();
    Outcome r = shell(testing_support::shimmedShell("HOST_FAULT_READ_EIO_IN=/c.txt") +
                      toolCommand({"import", img, tree.string(), "\\IN"}));
    EXPECT_EQ(r.code, kIo) << r.err;
    EXPECT_NE(r.err.find("c.txt: Input/output error; \\IN\\C.TXT[1] is left incomplete"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 files were imported before " + (tree / "c.txt").string()),
              std::string::npos)
        << r.err;
    // Standard output lists what came in whole; the incomplete one is on standard error.
    EXPECT_EQ(r.out, "\\IN\\A.TXT[1]\n\\IN\\B.TXT[1]\n");
}

TEST_F(Export, ImportRefusesNamesThatDoNotFitAndWritesNothing) {
    fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "long directory");
    spit(tree / "long directory" / "inner name.txt", "told with its directory's");
    spit(tree / "ok.txt", "fine");
    spit(tree / "toolongname.txt", "x");
    spit(tree / "a.b.c", "x");
    spit(tree / "OK.TXT", "same name in DOS");
    fs::create_symlink("/etc/hostname", tree / "link");
    std::string img = fresh();
    Outcome r = tool({"import", img, tree.string(), "\\"});
    EXPECT_EQ(r.code, kRefused);
    for (const char* named :
         {"long directory: the name does not fit DOS 8.3",
          "long directory/inner name.txt: the name does not fit",
          "toolongname.txt: the name does not fit", "a.b.c: the name", "is also OK.TXT in DOS",
          "link: neither a regular file", "nothing imported"})
        EXPECT_NE(r.err.find(named), std::string::npos) << named << " in\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 7) << "each told once:\n" << r.err;
    EXPECT_NE(tool({"list", img}).out.find("0 directories, 0 files"), std::string::npos);
    EXPECT_EQ(tool({"import", img, (tree / "ok.txt").string(), "\\"}).code, kUsage);
}

}  // namespace
