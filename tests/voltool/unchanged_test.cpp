// put and import add no version of bytes the newest version holds already (space on a
// write-once volume never comes back), unless asked; put reads a pipe as well.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/voltool/voltool_fixture.h"

namespace {

using namespace voltool_test;
namespace fs = std::filesystem;

// Bytes of no period that the tool's chunks would meet.
std::string pattern(size_t size, int seed) {
    std::string b(size, 0);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 131 + seed) % 251);
    return b;
}

class Unchanged : public Voltool {
  protected:
    std::string get(const std::string& img, const std::string& path) {
        return tool({"get", img, path, "-"}).out;
    }
};

TEST_F(Unchanged, PutOfTheNewestBytesAddsNothingUnlessForced) {
    std::string img = fresh();
    const std::string big = pattern(3 * 1024 * 1024 + 5, 1);
    ASSERT_EQ(tool({"put", img, host("a", big), "\\A.BIN"}).code, kOk);
    std::string before = slurp(img);
    Outcome same = tool({"put", img, host("copy", big), "\\A.BIN"});
    EXPECT_EQ(same.code, kOk) << same.err;
    EXPECT_EQ(same.out, "");
    EXPECT_NE(same.err.find("\\A.BIN: the same bytes as its newest version, [1]; no version added"),
              std::string::npos)
        << same.err;
    EXPECT_EQ(slurp(img), before) << "nothing was written";
    Outcome forced = tool({"put", img, host("copy", big), "\\A.BIN", "--force"});
    EXPECT_EQ(forced.code, kOk) << forced.err;
    EXPECT_EQ(forced.out, "\\A.BIN[2]\n");

    // Whatever differs is a version: a byte near the end, one more or one less.
    std::string late = big, shorter = big.substr(0, big.size() - 1);
    late[big.size() - 3] ^= 1;
    int n = 3;
    for (const std::string& bytes : {late, big + "x", shorter, std::string()}) {
        Outcome r = tool({"put", img, host("d", bytes), "\\A.BIN"});
        EXPECT_EQ(r.out, "\\A.BIN[" + std::to_string(n) + "]\n") << r.err;
        EXPECT_EQ(get(img, "\\A.BIN") == bytes, true) << n;
        ++n;
    }
    // Only the newest counts: version 1's bytes again are a new version.
    EXPECT_EQ(tool({"put", img, host("a", big), "\\A.BIN"}).out, "\\A.BIN[7]\n");
}

TEST_F(Unchanged, AnIncompleteOrDamagedNewestIsNeverTheSame) {
    std::string img = fresh();
    std::string file = host("f", "0123456789");
    ASSERT_EQ(tool({"put", img, file, "\\F"}).code, kOk);
    ASSERT_EQ(tool({"incomplete", img, file, "\\F", "10"}).code, kOk);  // every byte, uncommitted
    EXPECT_EQ(tool({"put", img, file, "\\F"}).out, "\\F[3]\n");
    EXPECT_EQ(tool({"get", img, "\\F", "-"}).code, kOk);

    // The newest's data damaged past what was compared first: the host's bytes are a new
    // version, whole, from a file or a pipe (whose first bytes come from the version).
    std::string damaged = (dir.path() / "damaged.img").string();
    ASSERT_EQ(tool({"create", damaged, "--init"}).code, kOk);
    std::string bytes = pattern(2'500'000, 7);
    ASSERT_EQ(tool({"put", damaged, host("b", bytes), "\\B"}).code, kOk);
    std::string image = slurp(damaged);
    size_t at = image.find(bytes.substr(2'200'000, 64));
    ASSERT_NE(at, std::string::npos);
    image[at] ^= 0x40;
    spit(damaged, image);
    Outcome piped =
        shell("cat " + quote(host("b", bytes)) + " | " + toolCommand({"put", damaged, "-", "\\B"}));
    EXPECT_EQ(piped.code, kOk) << piped.err;
    EXPECT_EQ(piped.out, "\\B[2]\n");
    EXPECT_EQ(get(damaged, "\\B[2]") == bytes, true);
    ASSERT_EQ(tool({"erase", damaged, "\\B"}).code, kOk);  // the damaged one is newest again
    Outcome again = tool({"put", damaged, host("b", bytes), "\\B"});
    EXPECT_EQ(again.code, kOk) << again.err;
    EXPECT_EQ(again.out, "\\B[3]\n");
    EXPECT_EQ(get(damaged, "\\B[3]") == bytes, true);
}

// A pipe is compared as it is read: the bytes read before a difference shows are taken
// from the newest version, so the new version holds exactly what came down the pipe.
TEST_F(Unchanged, PutReadsAPipe) {
    std::string img = fresh();
    const std::string big = pattern(2 * 1024 * 1024 + 300, 3);
    std::string source = host("source", big);
    ASSERT_EQ(tool({"put", img, source, "\\P.BIN"}).code, kOk);
    std::string middle = big, end = big;
    middle[1024 * 1024 + 17] ^= 0x20;
    end.back() ^= 1;
    struct Case {
        std::string bytes;
        bool added;
    } cases[] = {
        {big, false},
        {middle, true},
        {end, true},
        {big + "more", true},
        {big.substr(0, 1024 * 1024), true},
        {"", true},
        {"", false},
    };
    int version = 1;
    for (const Case& c : cases) {
        std::string piped = host("piped", c.bytes);
        Outcome r =
            shell("cat " + quote(piped) + " | " + toolCommand({"put", img, "-", "\\P.BIN"}));
        EXPECT_EQ(r.code, kOk) << r.err;
        if (c.added) ++version;
        EXPECT_EQ(r.out, c.added ? "\\P.BIN[" + std::to_string(version) + "]\n" : "") << r.err;
        EXPECT_EQ(get(img, "\\P.BIN").size(), c.bytes.size()) << version;
        EXPECT_EQ(get(img, "\\P.BIN") == c.bytes, true) << version;
    }
    // Standard input that is a device or a file reads as well; a directory is refused.
    EXPECT_EQ(shell(toolCommand({"put", img, "-", "\\NULL.BIN"}) + " </dev/null").out,
              "\\NULL.BIN[1]\n");
    EXPECT_EQ(shell(toolCommand({"put", img, "-", "\\FILE.BIN"}) + " <" + quote(source)).out,
              "\\FILE.BIN[1]\n");
    Outcome folder =
        shell(toolCommand({"put", img, "-", "\\D"}) + " <" + quote(dir.path().string()));
    EXPECT_EQ(folder.code, kIo);
    Outcome named = tool({"put", img, dir.path().string(), "\\D"});
    EXPECT_EQ(named.code, kIo);
    EXPECT_NE(named.err.find("not a regular file (- reads standard input)"), std::string::npos)
        << named.err;
}

TEST_F(Unchanged, ImportAgainAddsOnlyWhatChanged) {
    fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub");
    spit(tree / "a.txt", "alpha");
    spit(tree / "b.txt", "beta");
    spit(tree / "sub" / "c.bin", pattern(400'000, 5));
    // The tree fits once, not twice: a second import that adds nothing still goes in.
    std::string img = image();
    ASSERT_EQ(tool({"create", img, "--capacity", "600000", "--init"}).code, kOk);
    Outcome first = tool({"import", img, tree.string(), "\\IN"});
    ASSERT_EQ(first.code, kOk) << first.err;
    EXPECT_EQ(first.err, "");
    std::string before = slurp(img);
    Outcome again = tool({"import", img, tree.string(), "\\IN"});
    EXPECT_EQ(again.code, kOk) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("3 of 3 files unchanged"), std::string::npos) << again.err;
    EXPECT_EQ(slurp(img), before);

    spit(tree / "b.txt", "BETA");  // the same size, other bytes
    Outcome changed = tool({"import", img, tree.string(), "\\IN"});
    EXPECT_EQ(changed.code, kOk) << changed.err;
    EXPECT_EQ(changed.out, "\\IN\\B.TXT[2]\n");
    EXPECT_NE(changed.err.find("2 of 3 files unchanged"), std::string::npos) << changed.err;

    // --all is the import of every file, as it was: the big one no longer fits.
    Outcome all = tool({"import", img, tree.string(), "\\IN", "--all"});
    EXPECT_EQ(all.code, kRefused);
    EXPECT_NE(all.err.find("bytes do not fit"), std::string::npos) << all.err;
    fs::remove(tree / "sub" / "c.bin");
    Outcome small = tool({"import", img, tree.string(), "\\IN", "--all"});
    EXPECT_EQ(small.out, "\\IN\\A.TXT[2]\n\\IN\\B.TXT[3]\n") << small.err;
    EXPECT_EQ(small.err, "");
}

}  // namespace
