// voltool as scripts use it: the built executable, its output and its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "support/test_machine.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

enum Code {
    kOk = 0,
    kRefused = 1,
    kUsage = 2,
    kTornTail = 3,
    kCorrupt = 4,
    kIo = 5,
    kUnfinished = 6,
    kIncomplete = 7
};

class Voltool : public ::testing::Test {
  protected:
    void TearDown() override {
        // Every image a test wrote, and did not damage on purpose, checks clean.
        for (const auto& image : written) {
            Outcome r = tool({"check", image});
            EXPECT_EQ(r.code, kOk) << image << ": " << r.err;
        }
    }

    Outcome tool(const std::vector<std::string>& args) {
        std::string command = quote(UTIL_BINARY_DIR "/voltool");
        for (const auto& a : args) command += " " + quote(a);
        return shell(command);
    }
    // Runs a shell command, capturing its output.
    Outcome shell(std::string command) {
        auto out = dir.path() / "stdout", err = dir.path() / "stderr";
        command += " >" + quote(out.string()) + " 2>" + quote(err.string());
        int status = std::system(command.c_str());
        Outcome r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    // A file in the test directory holding `bytes`.
    std::string host(const std::string& name, const std::string& bytes) {
        auto path = dir.path() / name;
        spit(path, bytes);
        return path.string();
    }
    std::string image(const std::string& name = "v.img") {
        std::string path = (dir.path() / name).string();
        written.push_back(path);
        return path;
    }
    std::string fresh(const std::string& name = "v.img") {
        std::string path = image(name);
        Outcome r = tool({"create", path, "--label", "TEST"});
        EXPECT_EQ(r.code, kOk) << r.err;
        return path;
    }

    testing_support::TempDir dir;
    std::vector<std::string> written;
};

TEST_F(Voltool, PutGetListShareRoundTrip) {
    std::string img = fresh();
    std::string binary;
    for (int i = 0; i < 70'000; ++i) binary += static_cast<char>(i * 31 % 256);
    ASSERT_EQ(tool({"mkdir", img, "\\DOCS"}).code, kOk);
    Outcome put = tool({"put", img, host("a", binary), "\\docs\\data.bin"});
    ASSERT_EQ(put.code, kOk) << put.err;
    EXPECT_EQ(put.out, "\\DOCS\\DATA.BIN[1]\n") << "names are made upper case";
    ASSERT_EQ(tool({"put", img, host("b", "second"), "\\DOCS\\DATA.BIN"}).out,
              "\\DOCS\\DATA.BIN[2]\n");
    ASSERT_EQ(tool({"put", img, host("c", "third"), "/DOCS/DATA.BIN"}).code, kOk);
    Outcome share = tool({"share", img, "\\DOCS\\DATA.BIN[1]", "\\COPY.BIN"});
    ASSERT_EQ(share.code, kOk) << share.err;
    EXPECT_EQ(share.out, "\\COPY.BIN[1]\n");

    struct Case {
        const char* path;
        std::string bytes;
    } cases[] = {{"\\DOCS\\DATA.BIN[1]", binary},
                 {"\\DOCS\\DATA.BIN[2]", "second"},
                 {"\\DOCS\\DATA.BIN[.]", "third"},
                 {"\\DOCS\\DATA.BIN", "third"},
                 {"\\COPY.BIN", binary}};
    int n = 0;
    for (const Case& c : cases) {
        std::string out = (dir.path() / ("out" + std::to_string(n++))).string();
        Outcome get = tool({"get", img, c.path, out});
        ASSERT_EQ(get.code, kOk) << c.path << ": " << get.err;
        EXPECT_EQ(slurp(out), c.bytes) << c.path;
    }
    EXPECT_EQ(tool({"get", img, "\\DOCS\\DATA.BIN[2]", "-"}).out, "second");

    Outcome list = tool({"list", img});
    ASSERT_EQ(list.code, kOk) << list.err;
    EXPECT_EQ(list.out.find("Volume TEST\n"), 0u) << list.out;
    for (const char* line : {"\\DOCS\\\n", "\\DOCS\\DATA.BIN[3]\n", "\\DOCS\\DATA.BIN[1]\n",
                             "\\COPY.BIN[1]\n", "1 directories, 2 files, 4 versions"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << " in\n" << list.out;
    EXPECT_LT(list.out.find("DATA.BIN[3]"), list.out.find("DATA.BIN[1]")) << "newest first";
    EXPECT_NE(list.out.find("A      70000  "), std::string::npos) << list.out;
    Outcome one = tool({"list", img, "\\DOCS\\DATA.BIN"});
    EXPECT_EQ(one.code, kOk);
    EXPECT_NE(one.out.find("1 files, 3 versions"), std::string::npos) << one.out;
}

TEST_F(Voltool, IncompleteVersionAndErasure) {
    std::string img = fresh();
    const std::string secret = "PAYLOAD-THAT-MUST-GO-" + std::string(200, 'z');
    ASSERT_EQ(tool({"put", img, host("s", secret), "\\S.TXT"}).code, kOk);
    Outcome cut = tool({"incomplete", img, host("p", "0123456789"), "\\P.TXT", "4"});
    ASSERT_EQ(cut.code, kOk) << cut.err;
    Outcome list = tool({"list", img});
    EXPECT_NE(list.out.find("I          4  "), std::string::npos) << list.out;
    // The recorded bytes are handed out, never as a finished file.
    for (const char* named : {"\\P.TXT", "\\P.TXT[1]"}) {
        Outcome got = tool({"get", img, named, "-"});
        EXPECT_EQ(got.out, "0123") << named;
        EXPECT_EQ(got.code, kIncomplete) << named;
        EXPECT_NE(got.err.find("is incomplete (status I)"), std::string::npos) << got.err;
    }
    const std::string kept = (dir.path() / "q").string();
    EXPECT_EQ(tool({"get", img, "\\P.TXT", kept}).code, kIncomplete);
    EXPECT_EQ(slurp(kept), "0123") << "the host file is kept";
    ASSERT_EQ(tool({"put", img, host("d", "done"), "\\P.TXT"}).code, kOk);
    Outcome older = tool({"get", img, "\\P.TXT[1]", "-"});
    EXPECT_EQ(older.code, kIncomplete) << "still the cut-off one";
    Outcome newest = tool({"get", img, "\\P.TXT", "-"});
    EXPECT_EQ(newest.code, kOk) << newest.err;
    EXPECT_EQ(newest.err, "");
    EXPECT_NE(slurp(img).find(secret), std::string::npos);
    ASSERT_EQ(tool({"erase", img, "\\S.TXT"}).code, kOk);
    EXPECT_EQ(slurp(img).find(secret), std::string::npos) << "erased bytes are gone";
    EXPECT_EQ(tool({"get", img, "\\S.TXT", "-"}).code, kRefused);
    ASSERT_EQ(tool({"put", img, host("t", "a"), "\\T"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("t", "b"), "\\T"}).code, kOk);
    ASSERT_EQ(tool({"erase", img, "\\T", "--all"}).code, kOk);
    EXPECT_NE(tool({"list", img}).out.find("0 directories, 1 files, 2 versions"),
              std::string::npos);
}

TEST_F(Voltool, UsageErrors) {
    std::string img = fresh();
    std::string file = host("f", "x");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", img},
        {"put", img, file},
        {"put", img, file, "\\A", "extra"},
        {"put", img, file, "\\A[2]"},
        {"get", img, "\\A[x]", "-"},
        {"get", img, "\\A[0]", "-"},
        {"get", img, "\\A[70000]", "-"},
        {"mkdir", img, "\\A\\\\B"},
        {"share", img, "\\A", "\\B", "--later"},
        {"erase", img, "\\A", "--some"},
        {"create", (dir.path() / "n.img").string(), "--capacity", "lots"},
        {"incomplete", img, file, "\\A", "many"},
        {"init", img, "MY.DISK"},
    };
    for (const auto& args : cases) {
        Outcome r = tool(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.code, kUsage) << shown << r.err;
        EXPECT_FALSE(r.err.empty()) << shown;
    }
    EXPECT_EQ(tool({"--help"}).code, kOk);
}

TEST_F(Voltool, RefusalsLeaveEverythingAsItWas) {
    std::string img = fresh();
    ASSERT_EQ(tool({"mkdir", img, "\\D"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("a", "a"), "\\A"}).code, kOk);
    std::string existing = host("exists", "do not touch");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"put", img, host("b", "b"), "\\D"}, kRefused, "access denied"},
        {{"put", img, host("b", "b"), "\\NO\\A"}, kRefused, "path not found"},
        {{"put", img, (dir.path() / "missing").string(), "\\B"}, kIo, "missing"},
        {{"mkdir", img, "\\D"}, kRefused, "\\D: the directory exists already"},
        {{"mkdir", img, "\\A"}, kRefused, "access denied"},
        {{"create", img}, kRefused, "never overwritten"},
        {{"init", img, "AGAIN"}, kRefused, "refused"},
        {{"get", img, "\\A", existing}, kRefused, "never overwritten"},
        {{"get", img, "\\NONE", (dir.path() / "x").string()}, kRefused, "not found"},
        {{"share", img, "\\A[5]", "\\B"}, kRefused, "not found"},
        {{"erase", img, "\\D"}, kRefused, "access denied"},
        {{"list", (dir.path() / "none.img").string()}, kIo, "no such file"},
        {{"list", dir.path().string()}, kUsage, "a directory, not an image file"},
    };
    std::string before = slurp(img);
    for (const Case& c : cases) {
        Outcome r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(slurp(img), before) << c.args[0];
    }
    EXPECT_EQ(slurp(existing), "do not touch");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x")) << "no half copy left";
}

// The capacity a volume was made with, as the store reads it back.
uint64_t capacityOf(const std::string& image) {
    volume::Error e;
    auto vol = volume::Volume::mount(volume::openFileStorage(image, false, true), 0, e);
    return vol ? vol->capacity() : 0;
}

TEST_F(Voltool, CapacityIsWrittenAsInTheMachineFile) {
    struct Case {
        const char* words;
        uint64_t bytes;
    } cases[] = {
        {.words = "650M", .bytes = 650ull << 20},
        {.words = "1G", .bytes = 1ull << 30},
        {.words = "64k", .bytes = 64ull << 10},
        {.words = "3000", .bytes = 3000},
    };
    for (const Case& c : cases) {
        std::string img = image(std::string(c.words) + ".img");
        Outcome r = tool({"create", img, "--capacity", c.words, "--init"});
        ASSERT_EQ(r.code, kOk) << c.words << ": " << r.err;
        EXPECT_EQ(capacityOf(img), c.bytes) << c.words;
    }
}

TEST_F(Voltool, FailedCreateLeavesNoFileBehind) {
    const std::string img = (dir.path() / "new.img").string();
    struct Case {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {.options = {"--label", "MUCHTOOLONGLABEL"}, .says = "invalid label"},
        {.options = {"--label", "MY.DISC"}, .says = "invalid label"},
        {.options = {"--capacity", "lots"}, .says = "650M"},
        {.options = {"--capacity", "1.5G"}, .says = "650M"},
        {.options = {"--capacity", "2T"}, .says = "650M"},
        {.options = {"--capacity"}, .says = "650M"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"create", img};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome r = tool(args);
        EXPECT_EQ(r.code, kUsage) << c.options.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(img)) << c.options.back() << " left a file";
    }
    // Corrected, the same command succeeds: nothing was left in its way.
    written.push_back(img);
    Outcome r = tool({"create", img, "--label", "MYDISC"});
    EXPECT_EQ(r.code, kOk) << r.err;
}

TEST_F(Voltool, DriveLettersInVolumePathsAreExplained) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "a"), "\\A"}).code, kOk);
    std::string file = host("f", "x");
    struct Case {
        std::vector<std::string> args;
        const char* suggests;
    } cases[] = {
        {.args = {"put", img, file, "E:\\X.TXT"}, .suggests = "write \\X.TXT"},
        {.args = {"get", img, "e:\\A[1]", "-"}, .suggests = "write \\A[1]"},
        {.args = {"mkdir", img, "E:DIR"}, .suggests = "write \\DIR"},
        {.args = {"list", img, "E:"}, .suggests = "write \\"},
        {.args = {"share", img, "\\A", "E:/B"}, .suggests = "write /B"},
        {.args = {"erase", img, "E:\\A"}, .suggests = "write \\A"},
    };
    std::string before = slurp(img);
    for (const Case& c : cases) {
        Outcome r = tool(c.args);
        EXPECT_EQ(r.code, kUsage) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("drive letters are not used"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.suggests), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(img), before);
}

// The EXAMPLES of voltool(1), run as written in a directory of their own.
TEST_F(Voltool, ManualPageExamplesRun) {
    std::ifstream page(UTIL_SOURCE_DIR "/docs/man/voltool.1");
    std::string line,
        script = "set -e; voltool() { " + quote(UTIL_BINARY_DIR "/voltool") + " \"$@\"; }\n";
    bool inExample = false;
    while (std::getline(page, line)) {
        if (line == ".EE") break;
        if (inExample) {
            for (auto [from, to] : {std::pair{"\\-", "-"}, {"\\e", "\\"}})
                for (size_t at; (at = line.find(from)) != std::string::npos;)
                    line.replace(at, std::string(from).size(), to);
            script += line + "\n";
        }
        inExample = inExample || line == ".EX";
    }
    ASSERT_NE(script.find("voltool create"), std::string::npos) << "no examples found";
    host("budget.txt", "Budget 1987: 12,900.\n");
    written.push_back((dir.path() / "archive.img").string());
    Outcome r = shell("cd " + quote(dir.path().string()) + " && bash -c " + quote(script));
    EXPECT_EQ(r.code, kOk) << script << r.err;
    EXPECT_EQ(slurp(dir.path() / "old-budget.txt"), "Budget 1987: 12,900.\n");
    EXPECT_NE(r.out.find("intact"), std::string::npos) << r.out;
}

TEST_F(Voltool, FullVolumeLeavesTheVersionIncomplete) {
    std::string img = image();
    ASSERT_EQ(tool({"create", img, "--capacity", "3000", "--init"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("small", "fits"), "\\SMALL"}).code, kOk);
    Outcome r = tool({"put", img, host("big", std::string(10'000, 'b')), "\\BIG"});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_NE(r.err.find("volume full"), std::string::npos) << r.err;
    Outcome list = tool({"list", img});
    EXPECT_NE(list.out.find("\\BIG[1]"), std::string::npos);
    EXPECT_NE(list.out.find("I "), std::string::npos) << list.out;
    EXPECT_EQ(tool({"get", img, "\\SMALL", "-"}).out, "fits");
}

TEST_F(Voltool, CheckNamesEachFaultWithItsOwnExitCode) {
    std::string good = fresh("good.img");
    ASSERT_EQ(tool({"put", good, host("a", std::string(3000, 'a')), "\\A"}).code, kOk);
    ASSERT_EQ(tool({"put", good, host("b", "bb"), "\\B"}).code, kOk);
    const std::string bytes = slurp(good);
    Outcome ok = tool({"check", good});
    ASSERT_EQ(ok.code, kOk) << ok.err;
    EXPECT_NE(ok.out.find("ok: "), std::string::npos);
    EXPECT_NE(ok.out.find("2 files, 2 versions"), std::string::npos) << ok.out;

    std::string middle = bytes;
    middle[bytes.size() / 2] ^= 1;  // inside the data of \A, with records after it
    std::string unfinished;
    {
        // An erasure cut off before its zero fill, made through the store itself.
        auto disk = std::make_shared<volume_test::Disk>();
        disk->bytes.assign(bytes.begin(), bytes.end());
        volume::Error e;
        auto vol = volume_test::mountDisk(disk, e);
        disk->overwritesLeft = 0;
        EXPECT_EQ(vol->eradicate({"A"}, true), volume::Error::Failed);
        unfinished.assign(disk->bytes.begin(), disk->bytes.end());
    }
    struct Case {
        const char* name;
        std::string bytes;
        int code;
        const char* says;
    } cases[] = {
        {"torn.img", bytes + std::string("OVOL\x01\x02\x03", 7), kTornTail, "torn tail: offset "},
        {"zeros.img", bytes + std::string(100, '\0'), kTornTail, "torn tail"},
        {"corrupt.img", middle, kCorrupt, "corrupt: offset "},
        {"text.img", "plain text, not an image", kCorrupt, "not a volume image: offset 0"},
        {"empty.img", "", kCorrupt, "not a volume image"},
        {"unfinished.img", unfinished, kUnfinished, "erasure is not finished"},
    };
    for (const Case& c : cases) {
        std::string path = (dir.path() / c.name).string();
        spit(path, c.bytes);
        Outcome r = tool({"check", path});
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.name), std::string::npos) << "names the image: " << r.err;
        EXPECT_EQ(slurp(path), c.bytes) << "check never changes an image";
    }
    Outcome missing = tool({"check", (dir.path() / "none.img").string()});
    EXPECT_EQ(missing.code, kIo);
    std::string torn = (dir.path() / "torn.img").string();
    Outcome cut = tool({"check", torn});
    EXPECT_NE(cut.err.find("offset " + std::to_string(bytes.size())), std::string::npos)
        << "the offset of the torn tail: " << cut.err;
}

TEST_F(Voltool, DamagedImagesAreReadButNotChanged) {
    std::string img = fresh("damaged.img");
    ASSERT_EQ(tool({"put", img, host("a", std::string(3000, 'a')), "\\A"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("b", "kept"), "\\B"}).code, kOk);
    written.clear();
    std::string bytes = slurp(img);
    bytes[bytes.size() / 2] ^= 1;
    spit(img, bytes);
    Outcome put = tool({"put", img, host("c", "c"), "\\C"});
    EXPECT_EQ(put.code, kCorrupt);
    EXPECT_NE(put.err.find("damaged"), std::string::npos) << put.err;
    EXPECT_EQ(slurp(img), bytes);
    Outcome list = tool({"list", img});
    EXPECT_EQ(list.code, kOk);
    EXPECT_NE(list.err.find("committed data damaged at offset"), std::string::npos) << list.err;
}

// Offsets of the records of an image, with their types.
std::vector<std::pair<size_t, uint16_t>> recordsOf(const std::string& image) {
    std::vector<std::pair<size_t, uint16_t>> out;
    for (size_t at = 0; at + 40 <= image.size();) {
        auto u16 = [&](size_t i) {
            return static_cast<uint16_t>(uint8_t(image[i]) | uint8_t(image[i + 1]) << 8);
        };
        uint32_t length = u16(at + 16) | uint32_t{u16(at + 18)} << 16;
        out.emplace_back(at, u16(at + 28));
        at += 40 + length;
    }
    return out;
}

// Damage costs only what it touches: a damaged record is named at its own offset, every
// version whose own records are whole stays readable, and check and mount agree.
TEST_F(Voltool, DamageIsNamedWhereItIsAndCostsOnlyWhatItTouches) {
    std::string img = fresh("erased.img");
    ASSERT_EQ(tool({"put", img, host("a", "the first file"), "\\A"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("b", "the second file"), "\\B"}).code, kOk);
    ASSERT_EQ(tool({"erase", img, "\\A"}).code, kOk);
    written.clear();
    const std::string bytes = slurp(img);
    size_t erase = 0, erasedData = 0;
    for (auto [at, type] : recordsOf(bytes)) {
        if (type == 8) erase = at;
        if (type == 6 && !erasedData) erasedData = at;
    }
    ASSERT_GT(erase, 0u);
    ASSERT_GT(erasedData, 0u);
    struct Case {
        const char* name;
        size_t flip;         // the byte changed
        size_t namedAt;      // the offset check must name first
        const char* reason;  // part of what it says
    } cases[] = {
        {.name = "sequence of the erase record",
         .flip = erase + 8,
         .namedAt = erase,
         .reason = "record header checksum mismatch"},
        {.name = "a byte of the erased data",
         .flip = erasedData + 40 + 3,
         .namedAt = erasedData,
         .reason = "erased data was not destroyed"},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        damaged[c.flip] = static_cast<char>(damaged[c.flip] ^ 0x21);
        std::string path = host(std::string("damaged-") + std::to_string(c.flip) + ".img", damaged);
        Outcome check = tool({"check", path});
        EXPECT_EQ(check.code, kCorrupt) << c.name << ": " << check.err;
        std::string first = check.err.substr(0, check.err.find('\n'));
        EXPECT_NE(first.find("corrupt: offset " + std::to_string(c.namedAt) + ": "),
                  std::string::npos)
            << c.name << ": " << check.err;
        EXPECT_NE(first.find(c.reason), std::string::npos) << c.name << ": " << check.err;
        // The mount says the same: served read-only, never written.
        Outcome put = tool({"put", path, host("c", "c"), "\\C"});
        EXPECT_EQ(put.code, kCorrupt) << c.name << ": " << put.err;
        EXPECT_EQ(slurp(path), damaged) << c.name;
        Outcome list = tool({"list", path});
        EXPECT_EQ(list.code, kOk) << c.name << ": " << list.err;
        EXPECT_NE(list.out.find("\\B[1]"), std::string::npos) << c.name << ": " << list.out;
        EXPECT_EQ(tool({"get", path, "\\B", "-"}).out, "the second file") << c.name;
        // Erased bytes never come back, whatever is lost around them.
        EXPECT_EQ(tool({"get", path, "\\A", "-"}).out.find("first"), std::string::npos) << c.name;
    }
}

TEST_F(Voltool, TornTailIsCutByTheNextWrite) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "keep"), "\\A"}).code, kOk);
    std::ofstream(img, std::ios::binary | std::ios::app) << std::string("OVOL\x09", 5);
    EXPECT_EQ(tool({"check", img}).code, kTornTail);
    EXPECT_EQ(tool({"get", img, "\\A", "-"}).out, "keep") << "reading ignores the tail";
    Outcome put = tool({"put", img, host("b", "new"), "\\B"});
    EXPECT_EQ(put.code, kOk);
    EXPECT_NE(put.err.find("torn tail"), std::string::npos) << put.err;
    EXPECT_EQ(tool({"check", img}).code, kOk);
    EXPECT_EQ(tool({"get", img, "\\A", "-"}).out, "keep");
}

TEST_F(Voltool, ImageInUseIsRefused) {
    std::string img = fresh();
    auto held = volume::openFileStorage(img, false, false);
    ASSERT_TRUE(held);
    for (const char* command : {"list", "check"}) {
        Outcome r = tool({command, img});
        EXPECT_EQ(r.code, kIo) << command;
        EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
    }
}

// While the utility's drive only reads an image, the tool's reading commands work
// beside it; a changing one is refused with the reason, and the image is unchanged.
TEST_F(Voltool, ReadersShareAnImageWithADriveThatReads) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "shared"), "\\A"}).code, kOk);
    auto drive = volume::openSharedFileStorage(img);
    ASSERT_TRUE(drive);
    std::string before = slurp(img);
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;  // in standard error
    };
    const Case cases[] = {
        {.args = {"list", img}, .code = kOk, .says = ""},
        {.args = {"check", img}, .code = kOk, .says = ""},
        {.args = {"get", img, "\\A", "-"}, .code = kOk, .says = ""},
        {.args = {"put", img, host("b", "more"), "\\B"},
         .code = kIo,
         .says = "the image is in use by another program"},
        {.args = {"mkdir", img, "\\D"}, .code = kIo, .says = "in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (*c.says) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
        if (c.args[0] == "get") {
            EXPECT_EQ(r.out, "shared");
        }
    }
    EXPECT_EQ(slurp(img), before);
    drive.reset();
    EXPECT_EQ(tool({"put", img, host("b", "more"), "\\B"}).code, kOk) << "once the drive is gone";
}

TEST_F(Voltool, HostFilesThatAreNoImagesAreRefusedAtOnce) {
    // A FIFO must not hang any command; each kind is named, never a stale errno text.
    std::string fifo = (dir.path() / "fifo.img").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string directory = (dir.path() / "dir.img").string();
    std::filesystem::create_directory(directory);
    struct Case {
        std::string image;
        int code;
        const char* says;
    } cases[] = {
        {fifo, kUsage, "a FIFO, not an image file"},
        {directory, kUsage, "a directory, not an image file"},
        {"/dev/zero", kUsage, "a device, not an image file"},
        {(dir.path() / "missing.img").string(), kIo, "no such file"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"check", "list", "get", "put"}) {
            std::vector<std::string> args = {command, c.image};
            if (std::string(command) == "get") args = {command, c.image, "\\A", "-"};
            if (std::string(command) == "put") args = {command, c.image, host("p", "p"), "\\A"};
            std::string line = "timeout 10 " + quote(UTIL_BINARY_DIR "/voltool");
            for (const auto& a : args) line += " " + quote(a);
            Outcome r = shell(line);
            EXPECT_EQ(r.code, c.code) << command << " " << c.image << ": " << r.err;
            EXPECT_NE(r.err.find(c.image + ": " + c.says), std::string::npos)
                << command << " " << c.image << ": " << r.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.img"));
}

TEST_F(Voltool, DemoVolumeScript) {
    std::string img = image("demo.img");
    std::string script = UTIL_SOURCE_DIR "/scripts/make-demo-volume.sh";
    std::string command = "VOLTOOL=" + quote(UTIL_BINARY_DIR "/voltool") + " bash " +
                          quote(script) + " " + quote(img);
    Outcome made = shell(command);
    ASSERT_EQ(made.code, kOk) << made.err;
    Outcome list = tool({"list", img});
    ASSERT_EQ(list.code, kOk) << list.err;
    EXPECT_EQ(list.out.find("Volume DEMO\n"), 0u);
    EXPECT_NE(list.out.find("D "), std::string::npos) << "a directory\n" << list.out;
    EXPECT_NE(list.out.find("[3]"), std::string::npos) << "a file with several versions";
    EXPECT_NE(list.out.find("\nI "), std::string::npos) << "an incomplete version";
    Outcome check = tool({"check", img});
    EXPECT_NE(check.out.find("1 shared"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("1 incomplete"), std::string::npos) << check.out;
    std::string before = slurp(img);
    Outcome again = shell(command);
    EXPECT_NE(again.code, kOk) << "an existing image is left alone";
    EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
    EXPECT_EQ(slurp(img), before);
}

}  // namespace
