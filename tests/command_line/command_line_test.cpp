// The command-line grammar: what a line leaves in RequestState and which operation
// it runs, against a machine whose C: and E: are temporary host directories.
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "control/request_state.h"
#include "support/test_machine.h"

namespace {

// Which operation ran, and how often.
int lastOperation = -1;
// The count catches an operation that runs twice for one line, which lastOperation alone would
// hide.
int operationsRun = 0;

// Each N gives a separate function that reports its own number. With record<N> at index N of the
// table below, the recorded number tells which entry was called.
template <int N>
void record() {
    lastOperation = N;
    ++operationsRun;
}

}  // namespace

// This test program's own operations in place of the real ones.
const CommandOperation commandOperations[kCommandCount] = {record<0>, record<1>, record<2>,
                                                           record<3>};

namespace {

// These are positions in commandOperations, so reordering that table means changing them too.
// kNone lies outside the table, so no operation can record it.
constexpr int kNone = -1, kOpinit = 0, kPromote = 1, kVlist = 2, kEradicate = 3;

// The fields a case looks at; unset ones are not checked.
struct Expect {
    // Null means unchecked, which leaves the empty string free as an expectation: the plain OPINIT
    // case sets label to "" and has it compared.
    const char* drive = nullptr;
    const char* primary = nullptr;
    const char* secondary = nullptr;
    const char* label = nullptr;
    // Minus one marks an unset number because 0 is a value that cases ask for, such as labelGiven
    // = 0 when /V is absent.
    int labelGiven = -1;
    int keepDate = -1;
    int shareData = -1;
    int pauseListing = -1;
    int countOnly = -1;
    // Zero means unchecked here, unlike the numbers, so a case cannot demand a mode of zero
    // through this field.
    char versionMode = 0;
    int versionNumber = -1;
    int wholeDirectory = -1;
    int pathNotFound = -1;
};

struct LineCase {
    std::vector<std::string> arguments;  // after the program path
    int operation;                       // kNone: the line is refused
    // The default lets a refused line stop after kNone; check() then looks only at the result and
    // at what ran.
    Expect expect = {};
};

// GoogleTest builds a new fixture for each test, so each one boots its own machine. The cases
// within a test share that machine, and parse() clears the request between them.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // Paths below E:\DIR resolve because it exists. E:\NODIR is not created, and the cases
        // that expect pathNotFound depend on that.
        std::filesystem::create_directories(e_.path() / "DIR" / "SUB");
        std::ofstream(e_.path() / "DIR" / "X.DAT") << "x";
        pc::MachineConfig config;
        // A: gets no directory here, yet a Promote case names A:X.DAT[3] and expects A:X.DAT,
        // without a root backslash. On E:, the similar E:X.DAT becomes E:\X.DAT.
        config.hostDrives = {{'C', c_.path().string()}, {'E', e_.path().string()}};
        config.currentDrive = 'C';
        testing_support::bootTestMachine(config);
    }

    // Runs the parser as the program does: fresh state, writable upper-cased arguments.
    int parse(const std::vector<std::string>& arguments) {
        // Without a reset, a field left by the previous case could make the next one pass.
        resetRequestState();
        // The mode and number are zeroed explicitly because the Eradicate test expects both to be
        // zero still after a line without /ALL.
        requestState().versionMode = 0;
        requestState().versionNumber = 0;
        // Cleared before the parse, so a refused line must leave kNone and a count of zero behind.
        lastOperation = kNone;
        operationsRun = 0;
        // Argument 0 is the program path, which makes the command word argument 1. The positions
        // expected from unclearArgument() count the same way.
        storage_.assign(1, "C:\\UTIL7D40.EXE");
        storage_.insert(storage_.end(), arguments.begin(), arguments.end());
        pointers_.clear();
        // Pointers are taken only once storage_ has its final size, since growing the vector could
        // move the strings and leave earlier pointers dangling.
        for (std::string& s : storage_) pointers_.push_back(s.data());
        // The closing null follows the argv convention and is not counted. For VLIST /P the parser
        // gets a count of 3, while pointers_ holds 4 entries.
        pointers_.push_back(nullptr);
        return parseCommandLine(static_cast<int>(storage_.size()), pointers_.data());
    }

    // The brackets make an empty argument visible as []. Cutting each argument to 20 characters
    // keeps the 127- and 128-character paths from filling a failure message.
    static std::string describe(const std::vector<std::string>& arguments) {
        std::string line;
        for (const std::string& a : arguments) line += "[" + a.substr(0, 20) + "]";
        return line;
    }

    // Runs one case, then compares the result, the operation and only those fields the case sets.
    // The EXPECT_ macros carry on after a mismatch, so one run can report several wrong fields,
    // each with its line.
    void check(const LineCase& c) {
        std::string line = describe(c.arguments);
        int result = parse(c.arguments);
        EXPECT_EQ(result, c.operation == kNone ? 0 : 1) << line;
        EXPECT_EQ(lastOperation, c.operation) << line;
        EXPECT_EQ(operationsRun, c.operation == kNone ? 0 : 1) << line;
        const RequestState& r = requestState();
        const Expect& e = c.expect;
        if (e.drive) {
            // Exactly two characters are taken, so the comparison does not depend on a terminator
            // after the drive.
            EXPECT_EQ(std::string(r.drive, 2), e.drive) << line;
        }
        if (e.primary) {
            EXPECT_EQ(std::string(r.primaryPath), e.primary) << line;
        }
        if (e.secondary) {
            EXPECT_EQ(std::string(r.secondaryPath), e.secondary) << line;
        }
        if (e.label) {
            EXPECT_EQ(std::string(r.volumeLabel), e.label) << line;
            // Checked apart from the text: a short label such as MYLABEL ends earlier, and
            // comparing strings would not notice a stray last byte.
            EXPECT_EQ(r.volumeLabel[kLabelSize - 1], 0) << line;
        }
        if (e.labelGiven >= 0) {
            EXPECT_EQ(r.labelGiven, e.labelGiven) << line;
        }
        if (e.keepDate >= 0) {
            EXPECT_EQ(r.keepDate, e.keepDate) << line;
        }
        if (e.shareData >= 0) {
            EXPECT_EQ(r.shareData, e.shareData) << line;
        }
        if (e.pauseListing >= 0) {
            EXPECT_EQ(r.pauseListing, e.pauseListing) << line;
        }
        if (e.countOnly >= 0) {
            EXPECT_EQ(r.countOnly, e.countOnly) << line;
        }
        if (e.versionMode) {
            EXPECT_EQ(r.versionMode, e.versionMode) << line;
        }
        if (e.versionNumber >= 0) {
            EXPECT_EQ(r.versionNumber, e.versionNumber) << line;
        }
        if (e.wholeDirectory >= 0) {
            EXPECT_EQ(r.wholeDirectory, e.wholeDirectory) << line;
        }
        if (e.pathNotFound >= 0) {
            EXPECT_EQ(r.pathNotFound, e.pathNotFound) << line;
        }
    }

    testing_support::TempDir c_, e_;
    // Kept as members, not locals of parse(), so the argument strings still exist while check()
    // reads the request.
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

// Together the two strings pin the length limit: VLIST with kLong is refused, while VLIST with
// kLongest runs and reports pathNotFound.
const std::string kLong(128, 'A');     // one more than a path buffer holds
const std::string kLongest(127, 'B');  // fills a path buffer

// An accepted line is a two-character drive, alone or followed by /V and one label. An empty
// label, /X in the label's place, or anything after the label refuses the line.
TEST_F(CommandLine, Opinit) {
    const LineCase cases[] = {
        {{"OPINIT", "E:"}, kOpinit, {.drive = "E:", .label = "", .labelGiven = 0}},
        {{"OPINIT", "E:", "/V", "MYLABEL"},
         kOpinit,
         {.drive = "E:", .label = "MYLABEL", .labelGiven = 1}},
        // The label keeps its first 11 characters; the twelfth byte stays zero.
        {{"OPINIT", "E:", "/V", "ABCDEFGHIJKLMNOP"},
         kOpinit,
         {.label = "ABCDEFGHIJK", .labelGiven = 1}},
        {{"OPINIT", "E:", "/V", kLong}, kOpinit, {.label = "AAAAAAAAAAA"}},
        // The drive's form is the command's to judge.
        {{"OPINIT", "1X"}, kOpinit, {.drive = "1X"}},
        {{"OPINIT"}, kNone},
        {{"OPINIT", "E"}, kNone},
        {{"OPINIT", "E:\\"}, kNone},
        {{"OPINIT", ""}, kNone},
        {{"OPINIT", "E:", "/V"}, kNone},
        {{"OPINIT", "E:", "/V", "/X"}, kNone},
        {{"OPINIT", "E:", "/V", ""}, kNone},
        {{"OPINIT", "E:", "/X"}, kNone},
        {{"OPINIT", "E:", "LABEL"}, kNone},
        {{"OPINIT", "E:", "/V", "LABEL", "MORE"}, kNone},
        {{"OPINIT", "E:", "/V", "LABEL", "/V"}, kNone},
    };
    for (const LineCase& c : cases) check(c);
}

// Both paths come before the options. A specifier on the first path is cut off and stored: [3]
// gives mode 'V' and number 3, [*] gives '*', and [.] or none gives '.'. A malformed one refuses
// the line. So does [65537], which would wrap to 1 in 16 bits and name another version.
TEST_F(CommandLine, Promote) {
    // Accepted does not mean the path was found. For E:\NODIR\X.DAT the operation still runs, with
    // primaryPath cut to E:\NODIR and pathNotFound set, so the operation has to look at that flag.
    const LineCase cases[] = {
        // Without options the copy keeps the source's date and shares its data.
        {{"PROMOTE", "E:\\DIR\\X.DAT", "E:\\Y.DAT"},
         kPromote,
         {.drive = "E:",
          .primary = "E:\\DIR\\X.DAT",
          .secondary = "E:\\Y.DAT",
          .keepDate = 1,
          .shareData = 1,
          .versionMode = '.'}},
        {{"PROMOTE", "E:\\DIR\\X.DAT", "E:\\Y.DAT", "/DATE"},
         kPromote,
         {.keepDate = 0, .shareData = 1}},
        {{"PROMOTE", "E:\\DIR\\X.DAT", "E:\\Y.DAT", "/NOSHR"},
         kPromote,
         {.keepDate = 1, .shareData = 0}},
        // Options in any order, repeated.
        {{"PROMOTE", "A:X.DAT[3]", "E:\\Y.DAT", "/NOSHR", "/DATE"},
         kPromote,
         {.drive = "A:",
          .primary = "A:X.DAT",
          .keepDate = 0,
          .shareData = 0,
          .versionMode = 'V',
          .versionNumber = 3}},
        {{"PROMOTE", "E:\\DIR\\X.DAT", "E:\\Y.DAT", "/DATE", "/NOSHR", "/DATE", "/DATE"},
         kPromote,
         {.keepDate = 0, .shareData = 0}},
        {{"PROMOTE", "E:\\DIR\\X.DAT[*]", "E:\\Y.DAT"},
         kPromote,
         {.primary = "E:\\DIR\\X.DAT", .versionMode = '*'}},
        {{"PROMOTE", "E:\\DIR\\X.DAT[.]", "E:\\Y.DAT"}, kPromote, {.versionMode = '.'}},
        // The target is normalised; its own brackets are the command's to refuse.
        {{"PROMOTE", "E:\\DIR\\X.DAT", "E:Y.DAT[2]"}, kPromote, {.secondary = "E:\\Y.DAT[2]"}},
        {{"PROMOTE", "E:\\NODIR\\X.DAT", "E:\\Y.DAT"},
         kPromote,
         {.primary = "E:\\NODIR", .pathNotFound = 1}},
        {{"PROMOTE", kLongest, "E:\\Y.DAT"}, kPromote, {.primary = "C:", .pathNotFound = 1}},
        {{"PROMOTE"}, kNone},
        {{"PROMOTE", "E:\\X"}, kNone},
        {{"PROMOTE", "E:\\X[4", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X[123456]", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X[A]", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X[]", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X[2]Z", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X[65537]", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X", "E:\\Y", "/Q"}, kNone},
        {{"PROMOTE", "E:\\X", "E:\\Y", "/DATE", "/Q"}, kNone},
        {{"PROMOTE", "E:\\X", "E:\\Y", "E:\\Z"}, kNone},
        {{"PROMOTE", "E:\\X", "E:\\Y", ""}, kNone},
        {{"PROMOTE", "E:\\X", "/DATE"}, kNone},
        {{"PROMOTE", "/DATE", "E:\\X", "E:\\Y"}, kNone},
        {{"PROMOTE", "", "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X", ""}, kNone},
        {{"PROMOTE", kLong, "E:\\Y"}, kNone},
        {{"PROMOTE", "E:\\X", kLong}, kNone},
    };
    for (const LineCase& c : cases) check(c);
}

TEST_F(CommandLine, Vlist) {
    // wholeDirectory tells a bare directory from a pattern: E:\DIR gives 1 and E:\DIR\*.* gives 0.
    // countOnly starts at 1, and /NOCOUNT clears it.
    const LineCase cases[] = {
        // The current directory of the current drive, one line per file with its count.
        {{"VLIST"},
         kVlist,
         {.drive = "C:",
          .primary = "C:\\",
          .pauseListing = 0,
          .countOnly = 1,
          .wholeDirectory = 1}},
        {{"VLIST", "/P", "/NOCOUNT"},
         kVlist,
         {.drive = "C:", .primary = "C:\\", .pauseListing = 1, .countOnly = 0}},
        {{"VLIST", "/NOCOUNT", "/P", "/P"}, kVlist, {.pauseListing = 1, .countOnly = 0}},
        {{"VLIST", ""}, kVlist, {.drive = "C:", .primary = "C:\\"}},
        {{"VLIST", "E:\\DIR"},
         kVlist,
         {.drive = "E:", .primary = "E:\\DIR", .countOnly = 1, .wholeDirectory = 1}},
        {{"VLIST", "E:\\DIR\\*.*", "/P"},
         kVlist,
         {.drive = "E:", .primary = "E:\\DIR\\*.*", .pauseListing = 1, .wholeDirectory = 0}},
        {{"VLIST", "E:\\NODIR\\X"}, kVlist, {.primary = "E:\\NODIR", .pathNotFound = 1}},
        {{"VLIST", kLongest}, kVlist, {.drive = "C:", .primary = "C:", .pathNotFound = 1}},
        {{"VLIST", "/Q"}, kNone},
        {{"VLIST", "E:\\", "/P", "/X"}, kNone},
        {{"VLIST", "E:\\", "E:\\DIR"}, kNone},
        {{"VLIST", "/P", "E:\\"}, kNone},
        {{"VLIST", "E:\\", ""}, kNone},
        {{"VLIST", kLong}, kNone},
    };
    for (const LineCase& c : cases) check(c);
}

// One path and at most one /ALL after it; unlike Promote's options, /ALL may not be repeated.
// Brackets have to be looked for in the path as typed: for E:\NODIR\X.DAT[2] a search of the
// normalised path would find none, and the line would run.
TEST_F(CommandLine, Eradicate) {
    const LineCase cases[] = {
        // Without /ALL the mode keeps its value: zero in a command-line run.
        {{"ERADICATE", "E:\\DIR\\X.DAT"},
         kEradicate,
         {.drive = "E:", .primary = "E:\\DIR\\X.DAT", .versionNumber = 0}},
        {{"ERADICATE", "E:\\DIR\\X.DAT", "/ALL"},
         kEradicate,
         {.drive = "E:", .primary = "E:\\DIR\\X.DAT", .versionMode = '*'}},
        {{"ERADICATE", "E:X.DAT"}, kEradicate, {.primary = "E:\\X.DAT"}},
        {{"ERADICATE"}, kNone},
        {{"ERADICATE", "E:\\DIR\\X.DAT[2]"}, kNone},
        {{"ERADICATE", "E:\\DIR\\X.DAT[.]"}, kNone},
        {{"ERADICATE", "E:\\DIR\\X[.DAT"}, kNone},
        // Normalising cuts a path whose directory is missing, and its specifier with it.
        {{"ERADICATE", "E:\\NODIR\\X.DAT[2]"}, kNone},
        {{"ERADICATE", "E:\\NODIR\\X.DAT[*]", "/ALL"}, kNone},
        {{"ERADICATE", "E:\\DIR\\X.DAT", "/ALL", "/ALL"}, kNone},
        {{"ERADICATE", "E:\\DIR\\X.DAT", "/P"}, kNone},
        {{"ERADICATE", "E:\\DIR\\X.DAT", "E:\\Y"}, kNone},
        {{"ERADICATE", "/ALL"}, kNone},
        {{"ERADICATE", "/ALL", "E:\\DIR\\X.DAT"}, kNone},
        {{"ERADICATE", ""}, kNone},
        {{"ERADICATE", kLong}, kNone},
    };
    for (const LineCase& c : cases) check(c);

    // The unchanged mode is really left alone, not set to "latest".
    parse({"ERADICATE", "E:\\DIR\\X.DAT"});
    // The table cannot state this, because a versionMode of zero in Expect means unchecked.
    EXPECT_EQ(requestState().versionMode, 0);
}

// OPINITX is longer than a command word and OPINI shorter, so a prefix comparison in either
// direction would let one of them through. The word also has to come first, which is why E:\DIR
// VLIST is refused.
TEST_F(CommandLine, OnlyTheFourWordsAsTyped) {
    const LineCase cases[] = {
        {{"FOO"}, kNone},
        {{""}, kNone},
        {{"/NLS"}, kNone},
        {{"OPINITX", "E:"}, kNone},
        {{"OPINI", "E:"}, kNone},
        {{"vlist"}, kNone},  // the caller upper-cases; the comparison is exact
        {{"E:\\DIR", "VLIST"}, kNone},
        {{kLong}, kNone},
    };
    for (const LineCase& c : cases) check(c);
}

// A refused line names the argument it could not take (index from the program path),
// or the count of arguments when a word is missing at the end.
TEST_F(CommandLine, RefusedLineNamesTheArgumentNotUnderstood) {
    struct UnclearCase {
        std::vector<std::string> arguments;
        // OPINIT E: /V fills positions 0 to 3, so its missing label is reported as 4, one past the
        // last argument.
        int unclear;
    };
    // Earlier arguments that were understood are passed over: in the PROMOTE line ending /DATE
    // /SHR, /DATE at 4 is accepted and /SHR at 5 is named.
    const UnclearCase cases[] = {
        {.arguments = {"ERADICATEX", "E:\\DIR\\X.DAT"}, .unclear = 1},
        {.arguments = {"ERADICATE", "E:\\DIR\\X.DAT[2]"}, .unclear = 2},
        {.arguments = {"ERADICATE", "E:\\DIR\\X.DAT", "/AL"}, .unclear = 3},
        {.arguments = {"ERADICATE", "E:\\DIR\\X.DAT", "/ALL", "MORE"}, .unclear = 4},
        {.arguments = {"ERADICATE"}, .unclear = 2},
        {.arguments = {"OPINIT", "E:", "/V"}, .unclear = 4},
        {.arguments = {"OPINIT", "E:", "LABEL"}, .unclear = 3},
        {.arguments = {"OPINIT", "E"}, .unclear = 2},
        {.arguments = {"PROMOTE", "E:\\DIR\\X.DAT[X]", "E:\\B"}, .unclear = 2},
        {.arguments = {"PROMOTE", "E:\\DIR\\X.DAT"}, .unclear = 3},
        {.arguments = {"PROMOTE", "E:\\DIR\\X.DAT", "E:\\B", "/DATE", "/SHR"}, .unclear = 5},
        {.arguments = {"VLIST", "E:\\DIR", "/P", "/X"}, .unclear = 4},
        {.arguments = {"VLIST", kLong}, .unclear = 2},
    };
    for (const UnclearCase& c : cases) {
        EXPECT_EQ(parse(c.arguments), 0) << describe(c.arguments);
        // Has to follow the parse() above, since the answer concerns the line just refused.
        EXPECT_EQ(unclearArgument(), c.unclear) << describe(c.arguments);
    }
}

// Calls the parser directly, because parse() always supplies a program path and a non-null pointer
// for each argument.
TEST_F(CommandLine, NoArgumentsRunNothing) {
    char program[] = "C:\\UTIL7D40.EXE";
    char* only[] = {program, nullptr};
    // Needed because parse() is not used here: an earlier test in the same process may have left
    // an operation's number behind.
    lastOperation = kNone;
    EXPECT_EQ(parseCommandLine(1, only), 0);
    EXPECT_EQ(parseCommandLine(0, only), 0);
    EXPECT_EQ(parseCommandLine(2, nullptr), 0);
    // A missing argument string in the middle is no argument at all.
    char word[] = "VLIST";
    // The null sits at index 2, inside the count of 3. VLIST alone would be accepted, so the
    // refusal shows that the hole is not taken for the end of the line.
    char* holed[] = {program, word, nullptr, nullptr};
    EXPECT_EQ(parseCommandLine(3, holed), 0);
    // One check covers the four calls above, as nothing resets lastOperation between them.
    EXPECT_EQ(lastOperation, kNone);
}

}  // namespace
