// DOS aliases of host names that do not fit 8.3, as DOS makes its long-name aliases.
#include "tools/voltool/host/short_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/voltool/voltool_fixture.h"

namespace {

using namespace voltool_test;
using voltool::DosName;
using How = DosName::How;

std::vector<std::string> namesOf(const std::vector<DosName>& dos) {
    std::vector<std::string> out;
    for (const DosName& d : dos) out.push_back(d.name);
    return out;
}

TEST(ShortNames, AliasesAsDosMakesThem) {
    struct Case {
        std::vector<std::string> host;  // one directory's names, in order
        std::vector<std::string> dos;
    } cases[] = {
        {{"readme.txt", "NOEXT", "a$b~.c"}, {"README.TXT", "NOEXT", "A$B~.C"}},  // they fit
        {{"copyright"}, {"COPYRI~1"}},
        {{"README.abs-guide"}, {"README~1.ABS"}},  // the extension cut to three
        {{"changelog.Debian.amd64.gz", "changelog.Debian.gz", "changelog.gz"},
         {"CHANGE~1.GZ", "CHANGE~2.GZ", "CHANGE~3.GZ"}},  // the last dot ends the stem
        {{"my file.txt"}, {"MYFILE~1.TXT"}},              // spaces left out
        {{".bashrc"}, {"BASHRC~1"}},                      // leading dots too
        {{"a+b,c;d=e[f]g.h"}, {"A_B_C_~1.H"}},            // what a DOS name cannot hold
        {{"gr\xc3\xbc\xc3\x9f"
          "e.text"},
         {"GR__E~1.TEX"}},                     // non-ASCII, one '_' each
        {{"bad\xffnames.x"}, {"BAD_NA~1.X"}},  // a byte that is no UTF-8
        {{"..."}, {"_~1"}},
        {{"ab.cdef"}, {"AB~1.CDE"}},
        {{"name."}, {"NAME~1"}},
        // An alias never takes a name that fits, nor another alias; case clashes get one.
        {{"LONGNA~1.TXT", "longnames.txt"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
        {{"OK.TXT", "ok.txt"}, {"OK.TXT", "OK~1.TXT"}},
    };
    for (const Case& c : cases) {
        std::vector<DosName> dos = voltool::dosNames(c.host, true);
        EXPECT_EQ(namesOf(dos), c.dos) << ::testing::PrintToString(c.host);
    }
    // Past nine the number takes a character of the stem, past 99 another.
    std::vector<std::string> many;
    for (int i = 0; i < 120; ++i) many.push_back("longname" + std::to_string(1000 + i) + ".txt");
    std::vector<DosName> dos = voltool::dosNames(many, true);
    EXPECT_EQ(dos[8].name, "LONGNA~9.TXT");
    EXPECT_EQ(dos[9].name, "LONGN~10.TXT");
    EXPECT_EQ(dos[99].name, "LONG~100.TXT");
    std::vector<std::string> names = namesOf(dos);
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), many.size());
}

TEST(ShortNames, WithoutAliasesTheMisfitsAreTold) {
    std::vector<DosName> dos = voltool::dosNames({"OK.TXT", "ok.txt", "toolongname.txt"}, false);
    ASSERT_EQ(dos.size(), 3u);
    EXPECT_EQ(dos[0].how, How::Fits);
    EXPECT_EQ(dos[1].how, How::Clashing);
    EXPECT_EQ(dos[1].name, "OK.TXT");
    EXPECT_EQ(dos[2].how, How::TooLong);
}

TEST_F(Voltool, ImportWithShortNamesPrintsTheMapping) {
    namespace fs = std::filesystem;
    fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "long directory");
    spit(tree / "copyright", "c");
    spit(tree / "long directory" / "changelog.Debian.gz", "d");
    spit(tree / "long directory" / "fits.txt", "f");
    std::string img = fresh();
    Outcome refused = tool({"import", img, tree.string(), "\\DOC"});
    EXPECT_EQ(refused.code, kRefused);
    EXPECT_NE(refused.err.find("--short-names gives it an alias"), std::string::npos);
    Outcome r = tool({"import", img, tree.string(), "\\DOC", "--short-names"});
    ASSERT_EQ(r.code, kOk) << r.err;
    EXPECT_EQ(r.out, tree.string() + "/copyright\t\\DOC\\COPYRI~1\n" + tree.string() +
                         "/long directory\t\\DOC\\LONGDI~1\n" + tree.string() +
                         "/long directory/changelog.Debian.gz\t\\DOC\\LONGDI~1\\CHANGE~1.GZ\n"
                         "\\DOC\\COPYRI~1[1]\n\\DOC\\LONGDI~1\\CHANGE~1.GZ[1]\n"
                         "\\DOC\\LONGDI~1\\FITS.TXT[1]\n");
    // The same names get the same aliases again: nothing changed, nothing added.
    Outcome again = tool({"import", img, tree.string(), "\\DOC", "--short-names"});
    EXPECT_EQ(again.out.find("\\DOC\\COPYRI~1[2]"), std::string::npos) << again.out;
    EXPECT_NE(again.err.find("3 of 3 files unchanged"), std::string::npos) << again.err;
}

}  // namespace
