// OPINIT and ERADICATE from the shell: the built program in a real terminal (tmux on a
// private socket, 80x25) on images made with the built volume tool, checked afterwards
// with the same tool.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e_terminal/tmux_session.h"
#include "support/fault_shim.h"
#include "support/test_machine.h"

namespace {

using e2e::TmuxSession;

using e2e::kProgram;
using e2e::kVoltool;
constexpr const char* kPressAnyKey = "Press any key to continue...";
// What the volume's versions hold: texts found nowhere else in the image.
constexpr const char* kFirst = "first draft, 0c4f17e2";
constexpr const char* kSecond = "second draft, 93ab60d5";
constexpr const char* kOther = "another file, 5e21c8a9";

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

class EndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        std::ofstream(dir_.path() / "machine.cfg") << "drive C = .\noptical E = e.img\n";
    }

    // Runs the volume tool in the test's directory; its standard output, and the exit
    // code in `code`.
    std::string voltool(const std::string& arguments, int* code = nullptr) {
        std::string out =
            e2e::runCommand("cd " + e2e::quoted(dir_.path().string()) + " && " +
                            e2e::quoted(kVoltool) + " " + arguments + "; echo \"exit $?\"");
        size_t at = out.rfind("exit ");
        if (code) *code = at == std::string::npos ? -1 : std::stoi(out.substr(at + 5));
        return at == std::string::npos ? out : out.substr(0, at);
    }
    // \DIR\A.DAT with two versions and \B.DAT, on a volume labelled WORM.
    void fillVolume() {
        std::ofstream(dir_.path() / "first") << kFirst;
        std::ofstream(dir_.path() / "second") << kSecond;
        std::ofstream(dir_.path() / "other") << kOther;
        int code = 0;
        voltool("create e.img --label WORM && " + e2e::quoted(kVoltool) +
                    " mkdir e.img '\\DIR' && " + e2e::quoted(kVoltool) +
                    " put e.img first '\\DIR\\A.DAT' && " + e2e::quoted(kVoltool) +
                    " put e.img second '\\DIR\\A.DAT' && " + e2e::quoted(kVoltool) +
                    " put e.img other '\\B.DAT' >/dev/null",
                &code);
        ASSERT_EQ(code, 0);
    }

    // The program with `command` between two lines of the shell; the exit code goes to rc.
    std::string script(const std::string& command) {
        return "ulimit -c 0; printf 'shell line before\\n'; " + command +
               "; echo $? > rc.tmp; mv rc.tmp rc; printf 'shell line after\\n'; sleep 60";
    }
    std::string program(const std::string& arguments) {
        return "UTIL_MACHINE=machine.cfg LANG=C.UTF-8 " + e2e::quoted(kProgram) + " " + arguments;
    }
    std::string exitCode() {
        std::string rc = e2e::waitForFile(dir_.path() / "rc");
        return rc.empty() ? "(no end)" : rc.substr(0, rc.size() - 1);
    }
    std::string image() {
        std::ifstream in(dir_.path() / "e.img", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The shell's two lines, and nothing the program drew, are on the screen again.
    void expectShellScreenBack(const TmuxSession& session) {
        ASSERT_TRUE(session.waitForScreen("shell line after")) << session.screen();
        const std::string shown = session.screen();
        EXPECT_EQ(shown.rfind("shell line before\nshell line after\n", 0), 0u) << shown;
        EXPECT_FALSE(shows(shown, "╔")) << shown;
    }

    testing_support::TempDir dir_;
};

TEST_F(EndToEnd, OpinitLabelsABlankImage) {
    int code = 0;
    voltool("create e.img >/dev/null", &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(shows(voltool("list e.img"), "not initialised"));

    TmuxSession session(80, 25, script(program("OPINIT E: /V mylabel")), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen(kPressAnyKey)) << session.screen();
    const std::string shown = session.screen();
    EXPECT_EQ(shown.rfind("╔══", 0), 0u) << shown;
    EXPECT_TRUE(shows(shown, "║" + std::string(31, ' ') + "Initializing...")) << shown;
    session.sendKeys("Enter");
    EXPECT_EQ(exitCode(), "0");
    expectShellScreenBack(session);

    EXPECT_TRUE(shows(voltool("list e.img"), "Volume MYLABEL")) << voltool("list e.img");
    voltool("check e.img >/dev/null", &code);
    EXPECT_EQ(code, 0);
}

TEST_F(EndToEnd, OpinitRefusesAVolumeThatHoldsData) {
    fillVolume();
    const std::string before = image();
    TmuxSession session(80, 25, script(program("OPINIT E: /V NEW")), dir_.path());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForScreen("Access denied.")) << session.screen();
    session.sendKeys("Enter");
    EXPECT_EQ(exitCode(), "0");
    expectShellScreenBack(session);
    EXPECT_EQ(image(), before);
}

struct AnswerCase {
    const char* name;
    const char* arguments;
    const char* question;
    const char* answer;  // typed at the question; nullptr: "echo y |" feeds it
    std::vector<const char*> gone;
    std::vector<const char*> kept;
};

class EradicateEndToEnd : public EndToEnd, public testing::WithParamInterface<AnswerCase> {};

TEST_P(EradicateEndToEnd, AnswersTheQuestionAndGivesTheScreenBack) {
    const AnswerCase& c = GetParam();
    fillVolume();
    const std::string before = image();
    for (const char* text : c.gone) ASSERT_TRUE(shows(before, text)) << text;
    const std::string command =
        c.answer ? program(c.arguments) : "echo y | " + program(c.arguments);
    TmuxSession session(80, 25, script(command), dir_.path());
    ASSERT_TRUE(session.started());
    if (c.answer) {
        ASSERT_TRUE(session.waitForScreen(c.question)) << session.screen();
        EXPECT_TRUE(shows(session.screen(), "║[ ]")) << session.screen();
        session.sendKeys(c.answer);
    }
    EXPECT_EQ(exitCode(), "0");
    expectShellScreenBack(session);

    const std::string after = image();
    if (c.gone.empty()) {
        EXPECT_EQ(after, before) << "nothing changed";
    }
    for (const char* text : c.gone) EXPECT_FALSE(shows(after, text)) << text;
    for (const char* text : c.kept) EXPECT_TRUE(shows(after, text)) << text;
    int code = 0;
    std::string check = voltool("check e.img", &code);
    EXPECT_EQ(code, 0) << check;
}

INSTANTIATE_TEST_SUITE_P(Answers, EradicateEndToEnd,
                         testing::Values(AnswerCase{"allAnsweredY",
                                                    "ERADICATE 'E:\\DIR\\A.DAT' /ALL",
                                                    "Eradicate all versions. Are you sure [Y/N]?",
                                                    "y",
                                                    {kFirst, kSecond},
                                                    {kOther}},
                                         AnswerCase{"allAnsweredN",
                                                    "eradicate 'e:\\dir\\a.dat' /all",
                                                    "Eradicate all versions. Are you sure [Y/N]?",
                                                    "n",
                                                    {},
                                                    {kFirst, kSecond, kOther}},
                                         AnswerCase{"latestFromAPipe",
                                                    "ERADICATE 'E:\\DIR\\A.DAT'",
                                                    nullptr,
                                                    nullptr,
                                                    {kSecond},
                                                    {kFirst, kOther}}),
                         [](const auto& info) { return std::string(info.param.name); });

// From a script (`echo y |`, output to a log) the newline after the answer dismisses
// the next box at once: every box the run showed is on standard error all the same,
// the answered question as well as the failure.
TEST_F(EndToEnd, ScriptedAnswersLeaveEveryBoxOnStandardError) {
    fillVolume();
    struct Case {
        const char* name;
        const char* arguments;
        std::string err;
    };
    const std::string question = "Eradicate all versions. Are you sure [Y/N]?\n[ ]\n";
    const Case cases[] = {
        {.name = "a file that is not there",
         .arguments = "ERADICATE 'E:\\NOPE.DAT' /ALL",
         .err = question + "File not found.\n" + kPressAnyKey + "\n"},
        {.name = "erased", .arguments = "ERADICATE 'E:\\DIR\\A.DAT' /ALL", .err = question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string code =
            e2e::runCommand("cd " + e2e::quoted(dir_.path().string()) + " && echo y | " +
                            program(c.arguments) + " >out 2>err; echo $?");
        EXPECT_EQ(code, "0\n");
        std::ifstream err(dir_.path() / "err");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), c.err);
    }
    EXPECT_FALSE(shows(image(), kFirst)) << "the second case erased";
}

// The erasure is recorded, then the host fails the zero fill of its data (the image's
// second write): the box on the screen says so, the versions are gone, and the next start
// fills their bytes.
TEST_F(EndToEnd, AnErasureWhoseZeroFillFailsIsToldOnTheScreen) {
    struct Case {
        const char* error;
        const char* box;
        const char* says;  // on standard error
    } cases[] = {
        {"EIO", "Drive not ready.", "zero-filling erased data failed: Input/output error"},
        {"ENOSPC", "Write error: The disk volume is full.",
         "zero-filling erased data failed: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::filesystem::remove(dir_.path() / "e.img");
        std::filesystem::remove(dir_.path() / "rc");
        fillVolume();
        std::string environment;
        for (const std::string& word :
             testing_support::faultEnvironment((dir_.path() / "e.img").string(),
                                               {.calls = "pwrite", .after = 1, .error = c.error}))
            environment += word + " ";
        TmuxSession session(80, 25,
                            script(environment + program("ERADICATE 'E:\\B.DAT' /ALL") + " 2>err"),
                            dir_.path());
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.waitForScreen("Are you sure [Y/N]?")) << session.screen();
        session.sendKeys("y");
        ASSERT_TRUE(session.waitForScreen(c.box)) << session.screen();
        session.sendKeys("Enter");
        EXPECT_EQ(exitCode(), "0");
        expectShellScreenBack(session);
        std::ifstream err(dir_.path() / "err");
        const std::string said(std::istreambuf_iterator<char>(err), {});
        EXPECT_TRUE(shows(said, c.says)) << said;

        EXPECT_TRUE(shows(image(), kOther)) << "the fill failed";
        EXPECT_FALSE(shows(voltool("list e.img"), "B.DAT")) << "erased all the same";
        // The next start finishes the erasure.
        std::filesystem::remove(dir_.path() / "rc");
        TmuxSession next(80, 25, script(program("VLIST 'E:\\'") + " >/dev/null"), dir_.path());
        ASSERT_TRUE(next.started());
        EXPECT_EQ(exitCode(), "0");
        EXPECT_FALSE(shows(image(), kOther));
        int code = 0;
        std::string check = voltool("check e.img", &code);
        EXPECT_EQ(code, 0) << check;
    }
}

}  // namespace
