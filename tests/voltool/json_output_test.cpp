// list, check and verify --json beside log --json: one object a line, names in UTF-8;
// and check naming the version a damaged record belongs to, as verify does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/voltool/voltool_fixture.h"

namespace {

using namespace voltool_test;
namespace fs = std::filesystem;

// Runs voltool on small images and checks what its JSON output says and which exit code comes with
// it. Output is cut into lines, expectObjects looks at the braces around each, and hasLine
// searches for pieces of text in order within one line, so that offsets and dates between them may
// vary. Damage is made by storing two recognisable payloads with twoVersions and then flipping a
// bit of one with damage. Where a seal is compared, it has to be taken before the change that
// verify is to find.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line holding every one of `fields`, in their order.
bool hasLine(const std::string& out, std::vector<std::string> fields) {
    for (const std::string& line : linesOf(out)) {
        size_t at = 0;
        bool all = true;
        for (const std::string& f : fields) {
            // The search goes on from the end of the field before, so fields out of order or
            // overlapping do not match, and one found in another line does not count.
            at = line.find(f, at);
            if (at == std::string::npos) {
                all = false;
                break;
            }
            at += f.size();
        }
        if (all) return true;
    }
    return false;
}

void expectObjects(const std::string& out) {
    // A fatal failure returns from this helper alone; the test that called it carries on.
    ASSERT_FALSE(out.empty());
    for (const std::string& line : linesOf(out))
        EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
}

// The two payloads are members so that a test can store both and then name the one to damage.
class JsonOutput : public Voltool {
  protected:
    // \R.BIN versions 1 and 2 of distinct bytes, large enough to find in the image.
    std::string twoVersions(const std::string& name) {
        std::string img = (dir.path() / name).string();  // damaged on purpose: not checked
        EXPECT_EQ(tool({"create", img, "--init"}).code, kOk);
        EXPECT_EQ(tool({"put", img, host("r1", one), "\\R.BIN"}).code, kOk);
        EXPECT_EQ(tool({"put", img, host("r2", two), "\\R.BIN"}).code, kOk);
        return img;
    }
    // Flips a bit of the stored copy of `bytes` in `img`.
    void damage(const std::string& img, const std::string& bytes) {
        std::string image = slurp(img);
        // The 64 bytes asked for are a run of one letter, so this finds the first such run in the
        // image, in the payload of 'a's or of 'b's. The changed bit lies in stored data and the
        // image keeps its length.
        size_t at = image.find(bytes.substr(5000, 64));
        ASSERT_NE(at, std::string::npos);
        image[at] ^= 1;
        spit(img, image);
    }
    const std::string one = std::string(20'000, 'a') + "one";
    const std::string two = std::string(20'000, 'b') + "two";
};

TEST_F(JsonOutput, ListGivesEveryEntryAsAnObject) {
    std::string img = fresh();
    ASSERT_EQ(tool({"mkdir", img, "\\DOCS"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("a", "12345"), "\\DOCS\\A.TXT"}).code, kOk);
    // Six bytes are offered and 2 recorded, so the list has to show a size of 2.
    ASSERT_EQ(tool({"incomplete", img, host("b", "123456"), "\\DOCS\\A.TXT", "2"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("c", "x"), "\\GR\x81N.TXT"}).code, kOk);  // cp437 u-umlaut
    Outcome list = tool({"list", img, "--json"});
    ASSERT_EQ(list.code, kOk) << list.err;
    expectObjects(list.out);
    EXPECT_EQ(linesOf(list.out).front(), R"({"entry":"volume","initialised":true,"label":"TEST"})");
    EXPECT_TRUE(hasLine(list.out, {R"({"entry":"directory","path":"\\DOCS","date":")"}))
        << list.out;
    // JSON doubles the backslashes of the path, and the raw string shows them as they are printed.
    EXPECT_TRUE(hasLine(list.out, {R"({"entry":"version","path":"\\DOCS\\A.TXT","version":2,)",
                                   R"("size":2,"status":"incomplete","date":")", R"(","time":")"}))
        << list.out;
    EXPECT_TRUE(hasLine(
        list.out, {R"("path":"\\DOCS\\A.TXT","version":1,"size":5,)", R"("status":"complete")"}))
        << list.out;
    // An ordinary string, since a raw one would not turn \xc3\xbc into bytes; its four backslashes
    // are the two that JSON prints.
    EXPECT_TRUE(hasLine(list.out, {"\"path\":\"\\\\GR\xc3\xbcN.TXT\""})) << "names in UTF-8";
    // Looked for in the last line alone, as the totals must end the output. The incomplete version
    // counts: two of A.TXT and one of the other file make 3.
    EXPECT_TRUE(hasLine(linesOf(list.out).back(),
                        {R"({"entry":"totals","directories":1,"files":2,"versions":3,"free":)"}))
        << list.out;
    std::string never = image("blank.img");
    // Created with neither a label nor --init, so the volume is not initialised and its label is
    // null, not an empty string.
    ASSERT_EQ(tool({"create", never}).code, kOk);
    Outcome blank = tool({"list", never, "--json"});
    EXPECT_EQ(blank.out, "{\"entry\":\"volume\",\"initialised\":false,\"label\":null}\n");
}

TEST_F(JsonOutput, CheckNamesTheVersionOfEachDamagedRecord) {
    std::string img = twoVersions("damaged.img");
    damage(img, one);
    damage(img, two);
    // The text form gives one damaged record as the error itself and the other as "also damaged",
    // and both have to name their version.
    Outcome text = tool({"check", img});
    EXPECT_EQ(text.code, kCorrupt);
    EXPECT_NE(text.err.find("data record payload checksum mismatch (data of \\R.BIN[1])"),
              std::string::npos)
        << text.err;
    EXPECT_NE(text.err.find("also damaged: offset"), std::string::npos) << text.err;
    EXPECT_NE(text.err.find("(data of \\R.BIN[2])"), std::string::npos) << text.err;

    Outcome json = tool({"check", img, "--json"});
    EXPECT_EQ(json.code, kCorrupt);
    expectObjects(json.out);
    std::vector<std::string> lines = linesOf(json.out);
    // Two findings and the summary. Fatal, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_TRUE(hasLine(lines[0], {R"({"kind":"damaged","offset":)",
                                   R"(,"reason":"data record payload checksum mismatch",)",
                                   R"("path":"\\R.BIN","version":1})"}))
        << lines[0];
    EXPECT_TRUE(hasLine(lines[1], {R"("path":"\\R.BIN","version":2})"})) << lines[1];
    // The label is an empty string here: twoVersions initialises the volume without giving it one.
    EXPECT_TRUE(
        hasLine(lines[2], {R"({"kind":"summary","result":"corrupt","records":)",
                           R"("damaged":2,"initialised":true,"label":"",)", R"("versions":2,)"}))
        << lines[2];
    EXPECT_EQ(json.err, "") << "the findings are the output";

    std::string clean = fresh("clean.img");
    Outcome ok = tool({"check", clean, "--json"});
    EXPECT_EQ(ok.code, kOk);
    EXPECT_TRUE(hasLine(ok.out, {R"({"kind":"summary","result":"ok",)", R"("label":"TEST")"}))
        << ok.out;
    // A torn tail: the unfinished bytes at their offset.
    std::string torn = (dir.path() / "torn.img").string();
    // A copy with 30 bytes added that make no whole record. They belong to no version, so the path
    // is null, and the exit code differs from that of damage.
    spit(torn, slurp(clean) + std::string(30, '\x07'));
    Outcome tail = tool({"check", torn, "--json"});
    EXPECT_EQ(tail.code, kTornTail);
    EXPECT_TRUE(hasLine(tail.out, {R"({"kind":"torn tail","offset":)", R"("path":null)"}))
        << tail.out;
}

TEST_F(JsonOutput, VerifyGivesItsFindingsAndSummary) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("r1", one), "\\R.BIN"}).code, kOk);
    Outcome sealed = tool({"seal", img});
    if (sealed.code == kUsage) GTEST_SKIP() << "this voltool has no digest: " << sealed.err;
    // The seal is printed with a newline after it, which must go before it can be an argument.
    std::string seal = sealed.out.substr(0, sealed.out.size() - 1);
    Outcome intact = tool({"verify", img, seal, "--json"});
    EXPECT_EQ(intact.code, kOk) << intact.err;
    EXPECT_TRUE(hasLine(intact.out, {R"({"kind":"summary","result":"intact","records":)",
                                     R"("image_bytes":)", R"("erased_records":0})"}))
        << intact.out;
    // Both changes come after the seal. The finding is about version 1, which the seal covered;
    // version 2 was added and erased later.
    ASSERT_EQ(tool({"put", img, host("r2", two), "\\R.BIN"}).code, kOk);
    ASSERT_EQ(tool({"erase", img, "\\R.BIN", "--all"}).code, kOk);
    Outcome erased = tool({"verify", img, seal, "--json"});
    EXPECT_EQ(erased.code, kErasedAfterSeal) << erased.err;
    EXPECT_TRUE(hasLine(erased.out, {R"({"kind":"erased","record":)",
                                     R"("reason":"erased after the seal","path":"\\R.BIN",)",
                                     R"("version":1,"erase_offset":)"}))
        << erased.out;
    EXPECT_TRUE(hasLine(erased.out, {R"("result":"erased after the seal")"})) << erased.out;

    std::string other = twoVersions("other.img");
    // Taken while the image is whole, so that verify compares the damaged record with what was
    // sealed.
    Outcome otherSeal = tool({"seal", other});
    damage(other, one);
    Outcome differs =
        tool({"verify", other, otherSeal.out.substr(0, otherSeal.out.size() - 1), "--json"});
    EXPECT_EQ(differs.code, kCorrupt);
    EXPECT_TRUE(hasLine(differs.out,
                        {R"({"kind":"differs","record":)", R"("path":"\\R.BIN","version":1})"}))
        << differs.out;
    EXPECT_TRUE(hasLine(differs.out, {R"("result":"differs")"})) << differs.out;
    EXPECT_EQ(differs.out.find("erase_offset"), std::string::npos) << "nothing was erased";
}

}  // namespace
