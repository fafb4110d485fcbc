// One way of reading options for every command: the parser's rules on a small table,
// and each command of the built voltool held to them.
#include "tools/voltool/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/voltool/voltool_fixture.h"

namespace {

using namespace voltool_test;
using voltool::Invocation;
using voltool::OptionSpec;
using voltool::Parsed;

constexpr OptionSpec kOptions[] = {
    {"json", 0, nullptr, "flag"},
    {"foreground", 'f', nullptr, "flag"},
    {"quiet", 'q', nullptr, "flag"},
    {"label", 'l', "LABEL", "a label"},
};
const voltool::CommandLineSpec kSpec{kOptions, 1, 2};

struct ParseResult {
    Parsed parsed;
    Invocation line;
    std::string why;
};

ParseResult parse(std::vector<std::string> words) {
    ParseResult r;
    r.parsed = voltool::parseCommandLine(kSpec, words, r.line, r.why);
    return r;
}

TEST(CommandLine, OptionsAnywhereInEitherForm) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> operands;
        const char* label;  // nullptr: not given
        bool json, foreground, quiet;
    } cases[] = {
        {{"a.img", "--json"}, {"a.img"}, nullptr, true, false, false},
        {{"--json", "a.img", "\\X"}, {"a.img", "\\X"}, nullptr, true, false, false},
        {{"a.img", "--label", "ONE"}, {"a.img"}, "ONE", false, false, false},
        {{"a.img", "--label=TWO"}, {"a.img"}, "TWO", false, false, false},
        {{"--label=", "a.img"}, {"a.img"}, "", false, false, false},
        {{"a.img", "--label", "-starts-with-dash"},
         {"a.img"},
         "-starts-with-dash",
         false,
         false,
         false},
        {{"-l", "X", "a.img"}, {"a.img"}, "X", false, false, false},
        {{"-lY", "a.img"}, {"a.img"}, "Y", false, false, false},
        {{"-fq", "a.img"}, {"a.img"}, nullptr, false, true, true},
        {{"-qlZ", "a.img"}, {"a.img"}, "Z", false, false, true},
        {{"--label", "A", "a.img", "--label", "B"}, {"a.img"}, "B", false, false, false},
        {{"a.img", "-"}, {"a.img", "-"}, nullptr, false, false, false},
        {{"--", "--json", "-f"}, {"--json", "-f"}, nullptr, false, false, false},
        {{"a.img", "--", "-x"}, {"a.img", "-x"}, nullptr, false, false, false},
    };
    // The last --label holds; "-" is standard input or output; after "--" every word is
    // an operand.
    for (const Case& c : cases) {
        ParseResult r = parse(c.words);
        std::string shown = ::testing::PrintToString(c.words);
        ASSERT_EQ(r.parsed, Parsed::Run) << shown << ": " << r.why;
        EXPECT_EQ(r.line.operands, c.operands) << shown;
        EXPECT_EQ(r.line.value("label").value_or("(none)"), c.label ? c.label : "(none)") << shown;
        EXPECT_EQ(r.line.has("json"), c.json) << shown;
        EXPECT_EQ(r.line.has("foreground"), c.foreground) << shown;
        EXPECT_EQ(r.line.has("quiet"), c.quiet) << shown;
    }
}

TEST(CommandLine, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> words;
        const char* why;
    } cases[] = {
        {{"a.img", "--jsn"}, "unknown option --jsn"},
        {{"a.img", "--jsn=1"}, "unknown option --jsn"},
        {{"-x.img"}, "unknown option -x"},  // never a file to create
        {{"a.img", "-fz"}, "unknown option -z"},
        {{"a.img", "--json=yes"}, "--json takes no value"},
        {{"a.img", "--label"}, "--label needs a value: LABEL, a label"},
        {{"a.img", "-l"}, "-l needs a value"},
        {{}, "operands are missing"},
        {{"--json"}, "operands are missing"},
        {{"a", "b", "c"}, "unexpected c"},
    };
    for (const Case& c : cases) {
        ParseResult r = parse(c.words);
        std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(r.parsed, Parsed::Wrong) << shown;
        EXPECT_NE(r.why.find(c.why), std::string::npos) << shown << ": " << r.why;
    }
}

TEST(CommandLine, HelpAnywhereBeforeTheEndOfOptions) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--help"}, {"a.img", "-h"}, {"--jsn", "--help"}, {"a", "b", "c", "--help"}})
        EXPECT_EQ(parse(words).parsed, Parsed::Help) << ::testing::PrintToString(words);
    ParseResult after = parse({"--", "--help"});
    EXPECT_EQ(after.parsed, Parsed::Run);
    EXPECT_EQ(after.line.operands, std::vector<std::string>{"--help"});
}

TEST(CommandLine, HelpListsEveryOption) {
    std::string help = voltool::describeOptions(kOptions);
    for (const char* line : {"      --json ", "  -f, --foreground ", "  -l, --label LABEL "})
        EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
}

// Every command of the built voltool: --help anywhere answers and touches nothing, an
// unknown option is named with exit status 2, and a word with a dash is no file.
class VoltoolOptions : public Voltool {};

TEST_F(VoltoolOptions, EveryCommandAnswersHelpAndTouchesNothing) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "a"), "\\A"}).code, kOk);
    std::string before = slurp(img);
    std::string out = (dir.path() / "out").string();
    const std::vector<std::vector<std::string>> lines = {
        {"create", "--help"},
        {"create", (dir.path() / "new.img").string(), "--help"},
        {"init", img, "--help"},
        {"put", img, host("b", "b"), "\\B", "--help"},
        {"incomplete", img, host("b", "b"), "\\B", "-h"},
        {"get", img, "\\A", out, "--help"},
        {"mkdir", img, "\\D", "--help"},
        {"share", img, "\\A", "\\C", "--help"},
        {"erase", img, "\\A", "--all", "--help"},
        {"list", "--help", img},
        {"check", img, "--help"},
        {"repair", img, "--help"},
        {"log", img, "--help"},
        {"seal", img, "--help"},
        {"verify", img, "SEAL", "--help"},
        {"export", img, out, "--help"},
        {"import", img, dir.path().string(), "\\IN", "--help"},
        {"mount", img, dir.path().string(), "--help"},
        {"umount", dir.path().string(), "--help"},
        {"--help", "put"},
        {"--version", "--help"},
    };
    for (const auto& words : lines) {
        Outcome r = tool(words);
        std::string shown = ::testing::PrintToString(words);
        EXPECT_EQ(r.code, kOk) << shown << ": " << r.err;
        EXPECT_EQ(r.out.find("usage: voltool "), 0u) << shown << ": " << r.out;
        EXPECT_EQ(r.err, "") << shown;
        EXPECT_NE(r.out.find("--help"), std::string::npos) << shown;
        EXPECT_EQ(r.out.find("voltool 1."), std::string::npos) << "no version: " << shown;
        // Each option's line: "  -f, --foreground ..." or, without a letter, "      --now ...".
        size_t options = r.out.find("\noptions:\n");
        for (size_t at = r.out.find("\n  ", options);
             options != std::string::npos && at != std::string::npos;
             at = r.out.find("\n  ", at + 1)) {
            std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
            bool lettered = line.size() > 6 && line[2] == '-' && std::islower(line[3]) &&
                            line.substr(4, 2) == ", ";
            EXPECT_TRUE(lettered || line.starts_with("      --")) << shown << ": " << line;
        }
    }
    EXPECT_EQ(slurp(img), before);
    for (const char* made : {"new.img", "out", "--help"})
        EXPECT_FALSE(std::filesystem::exists(dir.path() / made)) << made;
}

TEST_F(VoltoolOptions, UnknownOptionsAreNamedAndNothingIsMade) {
    std::string img = fresh();
    std::string before = slurp(img);
    struct Case {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"log", img, "--jsn"}, "log: unknown option --jsn"},
        {{"list", img, "--nonsense"}, "list: unknown option --nonsense"},
        {{"create", "-new.img"}, "create: unknown option -n"},
        {{"export", img, "-out.iso"}, "export: unknown option -o"},
        {{"mount", img, "-d"}, "mount: unknown option -d"},
        {{"--frobnicate", "list", img}, "unknown option --frobnicate"},
        {{"check", img, "--quick=yes"}, "--quick takes no value"},
        {{"create", "x.img", "--label"}, "--label needs a value"},
    };
    for (const Case& c : cases) {
        Outcome r = shell("cd " + quote(dir.path().string()) + " && " + toolCommand(c.words));
        EXPECT_EQ(r.code, kUsage) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(slurp(img), before);
    for (const char* made : {"-new.img", "-out.iso", "x.img"})
        EXPECT_FALSE(std::filesystem::exists(dir.path() / made)) << made;
}

TEST_F(VoltoolOptions, BothFormsAndTheEndOfOptions) {
    std::string img = image();
    Outcome made = tool({"create", "--capacity=1M", img, "--label=ONE"});
    ASSERT_EQ(made.code, kOk) << made.err;
    EXPECT_EQ(tool({"list", img}).out.find("Volume ONE\n"), 0u);
    EXPECT_EQ(tool({"--wait=0", "list", img}).code, kOk);
    EXPECT_EQ(tool({"list", "--wait", "0", img}).code, kOk);
    EXPECT_EQ(tool({"list", img, "--wait=soon"}).code, kUsage);
    // After "--" a word with a dash is a file like any other.
    std::string dashed = "-dashed.img";
    written.push_back((dir.path() / dashed).string());
    Outcome r = shell("cd " + quote(dir.path().string()) + " && " +
                      toolCommand({"create", "--init", "--", dashed}));
    EXPECT_EQ(r.code, kOk) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / dashed));
    Outcome version = tool({"--version"});
    EXPECT_EQ(version.code, kOk);
    EXPECT_EQ(version.out.find("voltool "), 0u);
    EXPECT_EQ(tool({"--", "list", img}).code, kOk) << "-- ends voltool's own options too";
    Outcome alone = tool({});
    EXPECT_EQ(alone.code, kUsage);
    EXPECT_EQ(alone.out, "") << "the usage goes to standard error";
    EXPECT_EQ(alone.err.find("usage: voltool "), 0u) << alone.err;
}

}  // namespace
