// A label given in the locale's characters is stored in code page 437, as DOS stores it,
// so that the program shows it as given; one the code page cannot hold is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/voltool/voltool_fixture.h"
#include "tools/voltool/locale_text.h"

namespace {

using namespace voltool_test;

// A locale of another character set converts through iconv: its text to UTF-8 and back,
// a character it lacks shown as '?'.
TEST(LocaleText, OtherCharacterSets) {
    std::string out;
    EXPECT_TRUE(voltool::convertCharset("GR\xdcNE", "ISO-8859-1", "UTF-8", out, false));
    EXPECT_EQ(out, "GR\xc3\x9cNE");
    EXPECT_TRUE(voltool::convertCharset("GR\xc3\x9cNE", "UTF-8", "ISO-8859-1", out, false));
    EXPECT_EQ(out, "GR\xdcNE");
    EXPECT_FALSE(
        voltool::convertCharset("A\xe2\x82\xac"
                                "B",
                                "UTF-8", "ISO-8859-1", out, false));
    EXPECT_EQ(out, "A") << "stopped at the euro sign";
    EXPECT_FALSE(
        voltool::convertCharset("A\xe2\x82\xac"
                                "B",
                                "UTF-8", "ISO-8859-1", out, true));
    EXPECT_EQ(out, "A???B") << "each byte of it a '?'";
    EXPECT_FALSE(voltool::convertCharset("x", "NO-SUCH-SET", "UTF-8", out, false));
}

TEST_F(Voltool, LabelsAreStoredInCodePage437) {
    const std::string utf8 = "C.UTF-8";
    std::string img = image();
    Outcome made =
        shell("LC_ALL=" + utf8 + " " + toolCommand({"create", img, "--label", "GR\xc3\x9cNE"}));
    ASSERT_EQ(made.code, kOk) << made.err;
    EXPECT_NE(slurp(img).find("GR\x9aNE"), std::string::npos) << "\xc3\x9c is 9Ah in the code page";
    EXPECT_EQ(slurp(img).find("GR\xc3\x9cNE"), std::string::npos);
    Outcome listed = shell("LC_ALL=" + utf8 + " " + toolCommand({"list", img}));
    EXPECT_EQ(listed.out.find("Volume GR\xc3\x9cNE\n"), 0u) << listed.out;
    // The program shows it in the locale's characters as well.
    std::string config = host("m.cfg", "drive C = .\noptical E = " + img + "\n");
    Outcome vlist = shell("LC_ALL=" + utf8 + " UTIL_MACHINE=" + quote(config) + " " +
                          quote(testing_support::kBuiltProgram) + " VLIST 'E:\\' </dev/null");
    EXPECT_NE(vlist.out.find("Volume in drive E is GR\xc3\x9cNE"), std::string::npos) << vlist.out;

    struct Case {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"create", (dir.path() / "euro.img").string(), "--label", "EURO\xe2\x82\xac"},
         "code page 437 has no '\xe2\x82\xac' (U+20AC)"},
        {{"create", (dir.path() / "byte.img").string(), "--label", "A\xff"},
         "holds the byte 0xFF, which is no UTF-8 character"},
        {{"init", (dir.path() / "blank.img").string(), "\xe2\x82\xac"}, "code page 437 has no"},
    };
    ASSERT_EQ(tool({"create", image("blank.img")}).code, kOk);
    std::string blank = slurp(dir.path() / "blank.img");
    for (const Case& c : cases) {
        Outcome r = shell("LC_ALL=" + utf8 + " " + toolCommand(c.words));
        EXPECT_EQ(r.code, kUsage) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "euro.img")) << "a failed create leaves none";
    EXPECT_EQ(slurp(dir.path() / "blank.img"), blank);
}

}  // namespace
