// voltool as scripts use it: the built executable, its output and its exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/byte_fields.h"
#include "support/file_storage.h"
#include "tests/voltool/voltool_fixture.h"
#include "tests/volume/fault_storage.h"
#include "tests/volume/volume_model.h"
#include "volume/record.h"

namespace {

using namespace voltool_test;

// Takes one volume through three versions of a file and a shared copy of the oldest, then reads
// them back by each form of path. The final counts follow from the steps: \DOCS is the one
// directory, DATA.BIN and COPY.BIN are the two files, and three versions plus the shared one make
// four.
TEST_F(Voltool, PutGetListShareRoundTrip) {
    std::string img = fresh();
    std::string binary;
    // 31 is odd, so i * 31 % 256 runs through all 256 byte values before it repeats. NUL, line
    // feed and bytes above 0x7F are therefore all in the data, and a copy that treated it as text
    // would differ.
    for (int i = 0; i < 70'000; ++i) binary += static_cast<char>(i * 31 % 256);
    ASSERT_EQ(tool({"mkdir", img, "\\DOCS"}).code, kOk);
    // The path is typed in lower case though the directory was made as \DOCS, so the put succeeds
    // only if case is folded before the directory is looked up.
    Outcome put = tool({"put", img, host("a", binary), "\\docs\\data.bin"});
    ASSERT_EQ(put.code, kOk) << put.err;
    EXPECT_EQ(put.out, "\\DOCS\\DATA.BIN[1]\n") << "names are made upper case";
    ASSERT_EQ(tool({"put", img, host("b", "second"), "\\DOCS\\DATA.BIN"}).out,
              "\\DOCS\\DATA.BIN[2]\n");
    // Slashes instead of backslashes must lead to the same file. The listing below would lack
    // DATA.BIN[3] if this put had gone elsewhere.
    ASSERT_EQ(tool({"put", img, host("c", "third"), "/DOCS/DATA.BIN"}).code, kOk);
    // Version 1 is named on purpose while the newest holds "third": if the suffix were dropped,
    // \COPY.BIN would read back as "third" and not as the 70,000 bytes.
    Outcome share = tool({"share", img, "\\DOCS\\DATA.BIN[1]", "\\COPY.BIN"});
    ASSERT_EQ(share.code, kOk) << share.err;
    EXPECT_EQ(share.out, "\\COPY.BIN[1]\n");

    // The last two paths to DATA.BIN show that [.] and no suffix at all both mean the newest
    // version, while a number picks exactly that one.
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
        // Each case gets an output name of its own, out0, out1 and so on, because get refuses a
        // host file that exists already.
        std::string out = (dir.path() / ("out" + std::to_string(n++))).string();
        Outcome get = tool({"get", img, c.path, out});
        ASSERT_EQ(get.code, kOk) << c.path << ": " << get.err;
        EXPECT_EQ(slurp(out), c.bytes) << c.path;
    }
    EXPECT_EQ(tool({"get", img, "\\DOCS\\DATA.BIN[2]", "-"}).out, "second");
    // A copied-out file is its owner's to read and write, and readable by others as far
    // as the umask allows.
    const std::string masked = (dir.path() / "masked").string();
    // The umask is set in the shell that runs the command, so the test process keeps its own. With
    // 027 a file asked for as 0666 ends as 0640: the group loses write and others lose everything,
    // which is the mode expected below.
    ASSERT_EQ(shell("umask 027 && " + toolCommand({"get", img, "\\COPY.BIN", masked})).code, kOk);
    struct stat st;
    ASSERT_EQ(::stat(masked.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    Outcome list = tool({"list", img});
    ASSERT_EQ(list.code, kOk) << list.err;
    // A find result of 0 means that the listing starts with this line; TEST is the label fresh()
    // gives the volume.
    EXPECT_EQ(list.out.find("Volume TEST\n"), 0u) << list.out;
    for (const char* line : {"\\DOCS\\\n", "\\DOCS\\DATA.BIN[3]\n", "\\DOCS\\DATA.BIN[1]\n",
                             "\\COPY.BIN[1]\n", "1 directories, 2 files, 4 versions"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << " in\n" << list.out;
    // Both names were found by the loop above. Without that, a missing DATA.BIN[1] would give
    // npos, which is larger than any offset, and this comparison would pass for nothing.
    EXPECT_LT(list.out.find("DATA.BIN[3]"), list.out.find("DATA.BIN[1]")) << "newest first";
    EXPECT_NE(list.out.find("A      70000  "), std::string::npos) << list.out;
    Outcome one = tool({"list", img, "\\DOCS\\DATA.BIN"});
    EXPECT_EQ(one.code, kOk);
    // Given a file's path, the listing and its summary cover that file alone, so \COPY.BIN is not
    // counted here.
    EXPECT_NE(one.out.find("1 files, 3 versions"), std::string::npos) << one.out;
}

// Covers the two ways in which a version is not simply there: cut off while being written, or
// erased. The image stays in `written`, so the check at the end also shows that an incomplete
// version by itself is no fault.
TEST_F(Voltool, IncompleteVersionAndErasure) {
    std::string img = fresh();
    // A long, unmistakable string, so that searching the raw image file tells whether the bytes
    // are still on it, whatever the listing says.
    const std::string secret = "PAYLOAD-THAT-MUST-GO-" + std::string(200, 'z');
    ASSERT_EQ(tool({"put", img, host("s", secret), "\\S.TXT"}).code, kOk);
    // The trailing 4 is how many bytes are recorded before the version is left uncommitted: of
    // "0123456789" only "0123" gets onto the volume.
    Outcome cut = tool({"incomplete", img, host("p", "0123456789"), "\\P.TXT", "4"});
    ASSERT_EQ(cut.code, kOk) << cut.err;
    Outcome list = tool({"list", img});
    EXPECT_NE(list.out.find("I          4  "), std::string::npos) << list.out;
    // The recorded bytes are handed out, never as a finished file.
    for (const char* named : {"\\P.TXT", "\\P.TXT[1]"}) {
        // Three things must hold together: the bytes come out on standard output, the exit code
        // sets them apart from a finished file, and the warning goes to standard error, where it
        // cannot mix with the data.
        Outcome got = tool({"get", img, named, "-"});
        EXPECT_EQ(got.out, "0123") << named;
        EXPECT_EQ(got.code, kIncomplete) << named;
        EXPECT_NE(got.err.find("is incomplete (status I)"), std::string::npos) << got.err;
    }
    const std::string kept = (dir.path() / "q").string();
    // With a host file as the target the exit code is the same and the partial copy stays. Compare
    // a read that fails on damaged data, after which no output file may remain.
    EXPECT_EQ(tool({"get", img, "\\P.TXT", kept}).code, kIncomplete);
    EXPECT_EQ(slurp(kept), "0123") << "the host file is kept";
    // A put after an incomplete version adds version 2 and does not complete version 1. Reading
    // [1] therefore still ends with kIncomplete, while the plain name now gives a finished file
    // and no warning.
    ASSERT_EQ(tool({"put", img, host("d", "done"), "\\P.TXT"}).code, kOk);
    Outcome older = tool({"get", img, "\\P.TXT[1]", "-"});
    EXPECT_EQ(older.code, kIncomplete) << "still the cut-off one";
    Outcome newest = tool({"get", img, "\\P.TXT", "-"});
    EXPECT_EQ(newest.code, kOk) << newest.err;
    EXPECT_EQ(newest.err, "");
    // Shows that the payload lies in the image as plain, contiguous bytes. The search after the
    // erase would prove nothing if the string could not be found before it.
    EXPECT_NE(slurp(img).find(secret), std::string::npos);
    ASSERT_EQ(tool({"erase", img, "\\S.TXT"}).code, kOk);
    EXPECT_EQ(slurp(img).find(secret), std::string::npos) << "erased bytes are gone";
    EXPECT_EQ(tool({"get", img, "\\S.TXT", "-"}).code, kRefused);
    // The host file t is rewritten between the two puts, so \T gets two differing versions and
    // --all has more than one to remove.
    ASSERT_EQ(tool({"put", img, host("t", "a"), "\\T"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("t", "b"), "\\T"}).code, kOk);
    ASSERT_EQ(tool({"erase", img, "\\T", "--all"}).code, kOk);
    // What is left is \P.TXT with its incomplete version 1 and finished version 2: one file, two
    // versions. \S.TXT lost its only version and \T both of its versions, so neither counts as a
    // file any more.
    EXPECT_NE(tool({"list", img}).out.find("0 directories, 1 files, 2 versions"),
              std::string::npos);
    // Without a count, half the host file's bytes are recorded.
    ASSERT_EQ(tool({"incomplete", img, host("h", "0123456789"), "\\H.TXT"}).code, kOk);
    // Ten bytes in the host file, so five are recorded.
    EXPECT_EQ(tool({"get", img, "\\H.TXT", "-"}).out, "01234");
}

// Each usage error says what is wrong with the command line.
TEST_F(Voltool, UsageErrors) {
    std::string img = fresh();
    std::string file = host("f", "x");
    // The first case has no arguments at all, and the last has a valid --wait with no command
    // after it; both must end in the usage text. The version numbers 0 and 70000 lie on either
    // side of the range 1 to 65535. \A is not on the fresh volume, so kUsage for these suffixes
    // shows that a malformed path is reported ahead of a missing file.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "usage: voltool [--wait SECONDS] COMMAND"},
        {{"frobnicate", img}, "unknown command frobnicate"},
        {{"put", img, file}, "put: an operand is missing"},
        {{"put", img, file, "\\A", "extra"}, "put: unexpected extra"},
        {{"put", img, file, "\\A[2]"}, "a version suffix is not accepted here"},
        {{"get", img, "\\A[x]", "-"}, "bad version number [x]"},
        {{"get", img, "\\A[0]", "-"}, "version numbers run from 1 to 65535"},
        {{"get", img, "\\A[70000]", "-"}, "version numbers run from 1 to 65535"},
        {{"mkdir", img, "\\A\\\\B"}, "empty path component in \\A\\\\B"},
        {{"share", img, "\\A", "\\B", "--later"}, "share: unknown option --later"},
        {{"erase", img, "\\A", "--some"}, "erase: unknown option --some"},
        {{"create", (dir.path() / "n.img").string(), "--capacity", "lots"},
         "--capacity takes a size such as 650M"},
        {{"incomplete", img, file, "\\A", "many"}, "incomplete: bad byte count many"},
        {{"init", img, "MY.DISK"}, "invalid label \"MY.DISK\""},
        {{"repair", img, "extra"}, "repair: unexpected extra"},
        {{"check", img, "extra"}, "check: unexpected extra"},
        {{"--wait", "soon"}, "--wait takes a number of seconds such as 5 or 0.5"},
        {{"--wait", "5"}, "usage: voltool [--wait SECONDS] COMMAND"},
    };
    for (const Case& c : cases) {
        Outcome r = tool(c.args);
        std::string shown;
        // The arguments joined with spaces serve only to tell from a failure message which case it
        // was, since many cases share the same command.
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.code, kUsage) << shown << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << r.err;
    }
    // Help that was asked for is a success, whereas the empty command line in the first case is an
    // error.
    EXPECT_EQ(tool({"--help"}).code, kOk);
}

TEST_F(Voltool, RefusalsLeaveEverythingAsItWas) {
    std::string img = fresh();
    ASSERT_EQ(tool({"mkdir", img, "\\D"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("a", "a"), "\\A"}).code, kOk);
    std::string existing = host("exists", "do not touch");
    // The expected codes separate three kinds of refusal: kRefused when the volume or an existing
    // file forbids the work, kIo when a host file or image cannot be found, and kUsage when the
    // operand is the wrong kind of thing. `says` needs to be only a part of the message.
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
        {{"import", img, (dir.path() / "nodir").string(), "\\IN"},
         kIo,
         "nodir: No such file or directory"},
    };
    // Taken after the setup and before the first case. The image is compared again after each
    // case, so the first command that writes a byte is the one named in the failure.
    std::string before = slurp(img);
    for (const Case& c : cases) {
        Outcome r = tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(slurp(img), before) << c.args[0];
    }
    EXPECT_EQ(slurp(existing), "do not touch");
    // This is the target of the get that asks for \NONE. The output file must not be created, even
    // empty, when there is no version to copy into it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x")) << "no half copy left";
}

// The capacity a volume was made with, as the store reads it back.
uint64_t capacityOf(const std::string& image) {
    volume::Status e;
    auto vol = volume::Volume::mount(testing_support::fileStorage(image, false, true), 0, e);
    // A volume that does not mount gives 0. No case expects 0, so a failed mount shows up as a
    // wrong capacity and not as a crash.
    return vol ? vol->capacity() : 0;
}

TEST_F(Voltool, CapacityIsWrittenAsInTheMachineFile) {
    // The suffixes are powers of 1024 and may be in either case: 650M is 650 * 1,048,576 =
    // 681,574,400 bytes and 64k is 65,536. A bare number counts bytes.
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
    // The path is built by hand and not through image(), which would register it at once: the
    // check at the end of the test expects an image to be there. It is registered only just before
    // the create that should succeed.
    const std::string img = (dir.path() / "new.img").string();
    // Two bad labels and four bad sizes: a word, a fraction, an unknown suffix, and the option
    // with its value missing. The capacity cases all look for "650M", the example that the message
    // gives of a proper size.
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
        // The same path serves all the cases, and create refuses an existing image with kRefused.
        // A file left by one case would thus also give the next ones the wrong exit code.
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
    // The suggestion is the typed path without its letter, otherwise kept as typed: e:\A[1] keeps
    // its version suffix and E:/B its slash. Where no separator follows the colon one is put in,
    // so E:DIR becomes \DIR and a bare E: becomes the root.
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
    std::vector<std::string> examples = manualExamples();
    // This has to be an ASSERT, since the next statement takes element 0 and an empty vector has
    // none.
    ASSERT_FALSE(examples.empty()) << "no examples found";
    // Only the first example block is run. The line after this one makes sure that it is the block
    // which creates a volume, so that a reordered manual page fails here with a clear message.
    const std::string& script = examples[0];
    ASSERT_NE(script.find("voltool create"), std::string::npos) << "no examples found";
    // The host file that the example works on; the same text must come back as old-budget.txt once
    // the script has run.
    host("budget.txt", "Budget 1987: 12,900.\n");
    written.push_back((dir.path() / "archive.img").string());
    // Each script from manualExamples() begins with `set -e` and a shell function named voltool
    // that calls the built executable. A failing step thus ends the script with its code, and the
    // commands can stay exactly as printed. The outer cd keeps the files they make inside the test
    // directory.
    Outcome r = shell("cd " + quote(dir.path().string()) + " && bash -c " + quote(script));
    EXPECT_EQ(r.code, kOk) << script << r.err;
    EXPECT_EQ(slurp(dir.path() / "old-budget.txt"), "Budget 1987: 12,900.\n");
    EXPECT_NE(r.out.find("intact"), std::string::npos) << r.out;
}

// A file is refused before its first byte when it cannot fit: on a write-once volume the
// room an incomplete version took is lost for good. A pipe's length is known only at its
// end: it is written until the volume is full, and that version is left incomplete.
TEST_F(Voltool, AFileTooLargeIsRefusedBeforeItsFirstByteAPipeFillsTheVolume) {
    // fresh() has no way to pass a capacity, so the volume is created here. --init is needed
    // because a volume created with neither a label nor --init is not initialised and refuses
    // files.
    std::string img = image();
    ASSERT_EQ(tool({"create", img, "--capacity", "3000", "--init"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("small", "fits"), "\\SMALL"}).code, kOk);
    const std::string before = slurp(img);
    const std::string big = host("big", std::string(10'000, 'b'));
    // incomplete has to follow the same rule as put: its version would take room that can't be had
    // back, so the size is checked before anything is written.
    for (const char* command : {"put", "incomplete"}) {
        Outcome r = tool({command, img, big, "\\BIG"});
        EXPECT_EQ(r.code, kRefused) << command;
        EXPECT_NE(r.err.find("\\BIG: volume full: its "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << command;
        // Compared inside EXPECT_TRUE so that a failure does not print two binary images.
        EXPECT_TRUE(slurp(img) == before) << command << ": the image changed";
    }
    // The same 10,000 bytes through a pipe. A pipeline's exit status is that of its last command,
    // so the code seen here is voltool's and not cat's.
    Outcome piped = shell("cat " + quote(big) + " | " + toolCommand({"put", img, "-", "\\BIG"}));
    EXPECT_EQ(piped.code, kRefused);
    EXPECT_NE(piped.err.find("\\BIG[1] (left incomplete after "), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("volume full"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.out, "") << "the name is printed only once the version is committed";
    const std::string list = tool({"list", img}).out;
    const size_t named = list.find("\\BIG[1]");
    ASSERT_NE(named, std::string::npos) << list;
    // Goes back from the name to the newline before it and takes the first two characters of that
    // row, which is where the status letter stands. Were the row the first of the output, rfind
    // would give npos, and npos + 1 wraps to 0, the start of the text.
    EXPECT_EQ(list.substr(list.rfind('\n', named) + 1, 2), "I ") << list;

    // Just what is free, with the records of a new file and one of data: it fits, whole;
    // a byte more is refused.
    std::string exact = image("exact.img");
    ASSERT_EQ(tool({"create", exact, "--capacity", "3000", "--init"}).code, kOk);
    const std::string listed = tool({"list", exact}).out;
    // The free space is the last item of the listing's summary: the number after the final comma
    // and space. stoull stops at the first character that is not a digit, so the words after it do
    // no harm.
    const size_t free = std::stoull(listed.substr(listed.rfind(", ") + 2));
    // What the records around the data take: two headers of 40 bytes, 64 bytes of contents and the
    // five letters of EXACT make 149, and the data record's own header makes it 189. With 2,800
    // bytes free, for example, 2,611 would fit. The sum is unsigned, so it holds only while more
    // than 189 bytes are free.
    const size_t fits = free - (2 * 40 + 64 + std::string("EXACT").size()) - 40;
    // The file that is one byte too long goes first. Had its refusal cost any room, the exact fit
    // that follows would be refused as well.
    Outcome over = tool({"put", exact, host("over", std::string(fits + 1, 'o')), "\\EXACT"});
    EXPECT_EQ(over.code, kRefused) << over.err;
    Outcome whole = tool({"put", exact, host("exact", std::string(fits, 'e')), "\\EXACT"});
    EXPECT_EQ(whole.code, kOk) << whole.err;
    EXPECT_EQ(whole.out, "\\EXACT[1]\n");
    // This reads the first image again, the one the pipe filled: a full volume still hands out
    // what it held before.
    EXPECT_EQ(tool({"get", img, "\\SMALL", "-"}).out, "fits");
}

TEST_F(Voltool, CheckNamesEachFaultWithItsOwnExitCode) {
    // Only this image is registered for the check at the end. The damaged ones below are written
    // straight to the test directory, since each of them is meant to fail that check.
    std::string good = fresh("good.img");
    ASSERT_EQ(tool({"put", good, host("a", std::string(3000, 'a')), "\\A"}).code, kOk);
    ASSERT_EQ(tool({"put", good, host("b", "bb"), "\\B"}).code, kOk);
    const std::string bytes = slurp(good);
    Outcome ok = tool({"check", good});
    ASSERT_EQ(ok.code, kOk) << ok.err;
    EXPECT_NE(ok.out.find("ok: "), std::string::npos);
    EXPECT_NE(ok.out.find("2 files, 2 versions"), std::string::npos) << ok.out;

    std::string middle = bytes;
    // The 3,000 bytes of \A make up most of the image, so its middle byte falls among them.
    middle[bytes.size() / 2] ^= 1;  // inside the data of \A, with records after it
    std::string unfinished = withUnfinishedErasure(bytes, {"A"});
    // Each image is the good one with one thing wrong, or no image at all. Bytes after the last
    // whole record count as a torn tail whether they begin like a record or are all zeros. A file
    // that is not a volume from its first byte on is corrupt, and so is an empty one.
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
        // Holds for the torn tail and the unfinished erasure too: a later write or a repair would
        // deal with those, but check only reports them.
        EXPECT_EQ(slurp(path), c.bytes) << "check never changes an image";
    }
    // A file that isn't there is an input error, unlike the empty file above, which can be opened
    // and is judged as an image.
    Outcome missing = tool({"check", (dir.path() / "none.img").string()});
    EXPECT_EQ(missing.code, kIo);
    std::string torn = (dir.path() / "torn.img").string();
    Outcome cut = tool({"check", torn});
    // torn.img is still on disk from the loop. Its tail starts where the good image ended, so the
    // offset named must be the good image's length.
    EXPECT_NE(cut.err.find("offset " + std::to_string(bytes.size())), std::string::npos)
        << "the offset of the torn tail: " << cut.err;
}

TEST_F(Voltool, DamagedImagesAreReadButNotChanged) {
    std::string img = fresh("damaged.img");
    ASSERT_EQ(tool({"put", img, host("b", "kept"), "\\B"}).code, kOk);
    // The image is about to be damaged, and the check at the end of the test would otherwise
    // report it as a failure. The later tests that damage an image clear the list for the same
    // reason.
    written.clear();
    std::string bytes = slurp(img);
    size_t file = 0;
    for (auto [at, type] : recordsOf(bytes))
        if (type == 4) file = at;
    ASSERT_GT(file, 0u);
    // Byte 8 lies inside the 40-byte header. With the file record gone, the one version of \B has
    // no file to belong to, which is why the listing below shows no file and counts one version as
    // lost whole.
    bytes[file + 8] ^= 1;  // the file record of \B, which the index needs
    spit(img, bytes);
    // \C has nothing to do with the damaged record, yet its put is refused: damage to a record the
    // index needs makes the whole volume read-only.
    Outcome put = tool({"put", img, host("c", "c"), "\\C"});
    EXPECT_EQ(put.code, kCorrupt);
    EXPECT_NE(put.err.find(img + ": the volume is damaged; it can only be read"), std::string::npos)
        << put.err;
    EXPECT_EQ(slurp(img), bytes);
    // Listed as far as the damage leaves it, which the exit code and a count tell.
    Outcome list = tool({"list", img});
    EXPECT_EQ(list.code, kCorrupt);
    EXPECT_NE(list.err.find("committed data damaged at offset"), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("damage left 1 version out of the listing (1 lost whole)"),
              std::string::npos)
        << list.err;
    EXPECT_NE(list.out.find("0 files, 0 versions"), std::string::npos) << list.out;
}

// A damaged data record costs the bytes of the versions that use it, nothing more: the
// check names it, a read of it fails, and the volume takes new work.
TEST_F(Voltool, DamagedDataIsNamedByTheCheckAndFoundByARead) {
    std::string img = fresh("data.img");
    ASSERT_EQ(tool({"put", img, host("a", std::string(3000, 'a')), "\\A"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("b", "kept"), "\\B"}).code, kOk);
    written.clear();
    std::string bytes = slurp(img);
    // 0 can stand for "not found yet", because the image does not begin with a data record. The
    // !data test keeps the first match, the data of \A, which was written before \B.
    size_t data = 0;
    for (auto [at, type] : recordsOf(bytes))
        if (type == 6 && !data) data = at;
    ASSERT_GT(data, 0u);
    // Skips the 40-byte header and lands 1,000 bytes into the payload. The header stays valid, so
    // the record can still be found and only its payload checksum fails.
    bytes[data + 40 + 1000] ^= 1;
    spit(img, bytes);

    Outcome check = tool({"check", img});
    EXPECT_EQ(check.code, kCorrupt) << check.err;
    EXPECT_NE(check.err.find("corrupt: offset " + std::to_string(data) +
                             ": data record payload checksum mismatch"),
              std::string::npos)
        << check.err;
    // The quick check goes no further than mounting the volume, so it passes where the full one
    // fails.
    Outcome quick = tool({"check", img, "--quick"});
    EXPECT_EQ(quick.code, kOk) << "a mount does not read the data: " << quick.err;
    EXPECT_EQ(tool({"check", img, "--fast"}).code, kUsage);

    // The listing comes from the index, which is whole, so it ends with kOk and shows \A[1]
    // although its bytes can't be read.
    Outcome list = tool({"list", img});
    EXPECT_EQ(list.code, kOk) << list.err;
    EXPECT_NE(list.out.find("\\A[1]"), std::string::npos) << list.out;
    Outcome get = tool({"get", img, "\\A", (dir.path() / "out").string()});
    EXPECT_EQ(get.code, kCorrupt) << get.err;
    // The mismatch shows only while the copy is being made, so get has to remove the output file
    // it had begun.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out")) << "no half copy is left";
    EXPECT_EQ(tool({"get", img, "\\B", "-"}).out, "kept");
    Outcome put = tool({"put", img, host("c", "new"), "\\C"});
    EXPECT_EQ(put.code, kOk) << put.err;
    EXPECT_EQ(tool({"get", img, "\\C", "-"}).out, "new");
    // The put of \C left the damaged record where it was; a volume that accepts new work may still
    // fail its check.
    EXPECT_EQ(tool({"check", img}).code, kCorrupt) << "the damage is still named";
}

// A version whose data record the damage took is cut short: get hands out what survives
// of it, never as a whole file, and list shows it incomplete; both end with the damage
// exit code and say why.
TEST_F(Voltool, AVersionCutShortByDamageIsHandedOutAsDamaged) {
    std::string img = fresh("cut.img");
    ASSERT_EQ(tool({"put", img, host("s", "small bytes"), "\\SMALL.TXT"}).code, kOk);
    // Two versions written after the record that will be damaged. They show that reading picks up
    // again past a record whose header is broken, and that the newest of them, "others", is found.
    for (const char* other : {"other", "others"})
        ASSERT_EQ(tool({"put", img, host("o", other), "\\OTHER.TXT"}).code, kOk);
    written.clear();
    std::string bytes = slurp(img);
    // The text is the start of the payload, so 40 bytes back is the start of its record, and byte
    // 9 from there is in the header. Damage to the header loses the whole record, where damage to
    // the payload would leave a version of full length that fails when read.
    bytes[bytes.find("small bytes") - 40 + 9] ^= 0x55;  // the data record's header
    spit(img, bytes);

    // The version had a single data record, so nothing of it survives and 0 bytes are copied. The
    // exit code is that of damage and not kIncomplete, since the version was once committed whole.
    Outcome get = tool({"get", img, "\\SMALL.TXT", "-"});
    EXPECT_EQ(get.code, kCorrupt) << get.err;
    EXPECT_EQ(get.out, "");
    EXPECT_NE(get.err.find("warning: \\SMALL.TXT is incomplete (status I), cut off by damage: "
                           "the 0 bytes copied are what survives of it"),
              std::string::npos)
        << get.err;
    Outcome other = tool({"get", img, "\\OTHER.TXT", "-"});
    EXPECT_EQ(other.code, kOk) << other.err;
    EXPECT_EQ(other.out, "others");
    Outcome list = tool({"list", img});
    EXPECT_EQ(list.code, kCorrupt) << list.err;
    EXPECT_NE(list.out.find("I          0  "), std::string::npos) << list.out;
}

// A volume that reads as not initialised because damage took its initialisation holds
// what nobody can tell: each reading command ends as damage, not as an empty volume or a
// refusal; a volume merely not initialised stays a refusal (and lists as such).
TEST_F(Voltool, AVolumeDamageLeftUninitialisedEndsAsDamage) {
    std::string img = fresh("init.img");
    ASSERT_EQ(tool({"put", img, host("a", "bytes"), "\\A.TXT"}).code, kOk);
    written.clear();  // damaged on purpose
    std::string bytes = slurp(img);
    // Two bytes past the 40-byte header, so the payload of the initialisation record no longer
    // matches its checksum and the volume reads as if it had not been initialised.
    bytes[offsetsOf(bytes, volume::RecordType::Init).front() + 42] ^= 0x20;
    spit(img, bytes);
    // Created with neither --label nor --init, so it really is uninitialised. It is registered
    // after the list was cleared, and is therefore still checked at the end.
    std::string blank = image("blank.img");
    ASSERT_EQ(tool({"create", blank}).code, kOk);
    // The same commands run on both images. The blank one may be listed, which ends with kOk, but
    // has nothing to get or export, which is a refusal; the damaged one must end with kCorrupt in
    // each case.
    struct Case {
        std::vector<std::string> args;  // "IMG" for the image
        int damaged, blank;             // exit codes
        const char* to;
    } cases[] = {
        {{"list", "IMG"}, kCorrupt, kOk, "to list"},
        {{"list", "IMG", "--json"}, kCorrupt, kOk, "to list"},
        {{"export", "IMG", "OUT"}, kCorrupt, kRefused, "to export"},
        {{"get", "IMG", "\\A.TXT", "-"}, kCorrupt, kRefused, "to get"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const std::string& on : {img, blank}) {
            std::vector<std::string> args = c.args;
            for (std::string& a : args) {
                if (a == "IMG") a = on;
                // The number rises with each export, so the second one does not meet an output
                // file from the first.
                if (a == "OUT") a = (dir.path() / ("out" + std::to_string(n++) + ".iso")).string();
            }
            Outcome r = tool(args);
            const bool damaged = on == img;
            EXPECT_EQ(r.code, damaged ? c.damaged : c.blank) << args[0] << " " << on << r.err;
            if (damaged) {
                EXPECT_NE(r.err.find(img +
                                     ": the volume reads as not initialised, and damage was "
                                     "found: what the damaged records held cannot be "
                                     "told; nothing " +
                                     c.to),
                          std::string::npos)
                    << r.err;
            }
        }
    }
}

// What damage cost a listing is said in the counts it has, and no count of none: versions
// left out, versions shown but cut short, or records whose contents nobody can tell.
TEST_F(Voltool, AListingSaysWhatTheDamageCostItAndNoCountOfNone) {
    std::string img = fresh("costs.img");
    ASSERT_EQ(tool({"mkdir", img, "\\EMPTY"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("s", "small bytes"), "\\SMALL.TXT"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("l", "last bytes"), "\\LAST.TXT"}).code, kOk);
    written.clear();
    const std::string whole = slurp(img);
    const size_t emptyDirectory = offsetsOf(whole, volume::RecordType::Directory).front();
    const size_t smallData = offsetsOf(whole, volume::RecordType::Data).front();
    const size_t lastVersion = offsetsOf(whole, volume::RecordType::Version).back();
    const size_t lastCommit = offsetsOf(whole, volume::RecordType::Commit).back();
    // An offset of + 9 hits a record's header and + 42 the third byte of its payload; either way
    // the record is lost. Losing a data record or a commit leaves the version in the listing but
    // cut short, and losing its version record removes it. So the damaged data of \SMALL.TXT with
    // the last commit gives two cut short, and with the last version record one of each.
    struct Case {
        const char* name;
        std::vector<size_t> flips;  // a byte of each record's header or payload
        std::string says;           // after "voltool: IMG: damage "
    } cases[] = {
        {"a record of no version",
         {emptyDirectory + 42},
         "took records whose contents cannot be told"},
        {"a version cut short",
         {smallData + 9},
         "cut short 1 version of the listing, shown incomplete; what else the damaged records "
         "held cannot be told"},
        {"the last commit, the volume's last record",
         {lastCommit + 42},
         "cut short 1 version of the listing, shown incomplete; what else the damaged records "
         "held cannot be told"},
        {"damage, and the last commit too",
         {smallData + 9, lastCommit + 42},
         "cut short 2 versions of the listing, shown incomplete; what else the damaged records "
         "held cannot be told"},
        {"one lost whole and one cut short",
         {smallData + 9, lastVersion + 42},
         "left 1 version out of the listing (1 lost whole); 1 version shown incomplete was cut "
         "short by it; what else the damaged records held cannot be told"},
    };
    for (const Case& c : cases) {
        // Each case starts from the undamaged image again, so the flips do not add up.
        std::string bytes = whole;
        for (size_t at : c.flips) bytes[at] ^= 0x55;
        spit(img, bytes);
        Outcome list = tool({"list", img});
        EXPECT_EQ(list.code, kCorrupt) << c.name << ": " << list.err;
        // The newline is part of the text looked for: the message has to end there, so a count of
        // none tacked on at the end would fail the test.
        EXPECT_NE(list.err.find("voltool: " + img + ": damage " + c.says + "\n"), std::string::npos)
            << c.name << ": " << list.err;
    }
}

// Damage costs only what it touches: a damaged record is named at its own offset, every
// version whose own records are whole stays readable, and check and mount list alike.
TEST_F(Voltool, DamageIsNamedWhereItIsAndCostsOnlyWhatItTouches) {
    std::string img = fresh("erased.img");
    ASSERT_EQ(tool({"put", img, host("a", "the first file"), "\\A"}).code, kOk);
    ASSERT_EQ(tool({"put", img, host("b", "the second file"), "\\B"}).code, kOk);
    ASSERT_EQ(tool({"erase", img, "\\A"}).code, kOk);
    written.clear();
    const std::string bytes = slurp(img);
    // Type 8 is the erase record. The first record of type 6 is the data of \A, which is still in
    // its place after the erasure, with its contents wiped.
    size_t erase = 0, erasedData = 0;
    for (auto [at, type] : recordsOf(bytes)) {
        if (type == 8) erase = at;
        if (type == 6 && !erasedData) erasedData = at;
    }
    ASSERT_GT(erase, 0u);
    ASSERT_GT(erasedData, 0u);
    // The two cases differ in who notices. The erase record is part of the index, so its loss
    // makes the volume read-only for all commands. A changed byte in wiped data is seen only by a
    // check, which reads the data, so put and list go on as usual.
    struct Case {
        const char* name;
        size_t flip;         // the byte changed
        size_t namedAt;      // the offset check must name first
        const char* reason;  // part of what it says
        bool writable;       // a mount, which trusts the wiped record, finds nothing
    } cases[] = {
        {.name = "sequence of the erase record",
         .flip = erase + 8,
         .namedAt = erase,
         .reason = "record header checksum mismatch",
         .writable = false},
        {.name = "a byte of the erased data",
         .flip = erasedData + 40 + 3,
         .namedAt = erasedData,
         .reason = "erased data was not destroyed",
         .writable = true},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        damaged[c.flip] = static_cast<char>(damaged[c.flip] ^ 0x21);
        std::string path = host(std::string("damaged-") + std::to_string(c.flip) + ".img", damaged);
        Outcome check = tool({"check", path});
        EXPECT_EQ(check.code, kCorrupt) << c.name << ": " << check.err;
        // Only the first line is examined, because a check may report several faults and the
        // damaged record must be the one named first.
        std::string first = check.err.substr(0, check.err.find('\n'));
        EXPECT_NE(first.find("corrupt: offset " + std::to_string(c.namedAt) + ": "),
                  std::string::npos)
            << c.name << ": " << check.err;
        EXPECT_NE(first.find(c.reason), std::string::npos) << c.name << ": " << check.err;
        // A damaged record the index needs: served read-only, never written.
        Outcome put = tool({"put", path, host("c", "c"), "\\C"});
        // In the writable case this put really adds \C to the image, so the file is compared with
        // its earlier bytes only when the put was refused.
        EXPECT_EQ(put.code, c.writable ? kOk : kCorrupt) << c.name << ": " << put.err;
        if (!c.writable) {
            EXPECT_EQ(slurp(path), damaged) << c.name;
        }
        Outcome list = tool({"list", path});
        EXPECT_EQ(list.code, c.writable ? kOk : kCorrupt) << c.name << ": " << list.err;
        EXPECT_NE(list.out.find("\\B[1]"), std::string::npos) << c.name << ": " << list.out;
        EXPECT_EQ(tool({"get", path, "\\B", "-"}).out, "the second file") << c.name;
        // Erased bytes never come back, whatever is lost around them.
        EXPECT_EQ(tool({"get", path, "\\A", "-"}).out.find("first"), std::string::npos) << c.name;
    }
}

// A whole record that the volume refuses (its checksums hold) is named with the version
// it belongs to when it is a version's own, and with none when it is not.
TEST_F(Voltool, CheckNamesTheVersionOfARefusedRecordOnlyWhenItHasOne) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "one"), "\\A"}).code, kOk);  // file 0, version 1
    const std::string bytes = slurp(img);
    // Both payloads are well formed and contradict what the volume holds: one gives file 0 a
    // second version 1, the other gives a directory the name A that the file has in the root.
    struct Case {
        const char* name;
        volume::RecordType type;
        std::vector<uint8_t> payload;
        const char* owner;  // what follows the reason, or nullptr: nothing
    } cases[] = {
        {"a version numbered again", volume::RecordType::Version,
         volume::encode(volume::VersionRecord{2, 0, 1, 0, 0, volume::VersionKind::NewData, 0}),
         " (of \\A[1])"},
        {"a directory over the file's name", volume::RecordType::Directory,
         volume::encode(volume::DirectoryRecord{1, 0, 0, 0, "A"}), nullptr},
    };
    auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        volume::RecordHeader header;
        // The appended record must fit in every respect but its meaning, or the check would
        // complain of something else. Its sequence is the number of records already there, and its
        // volume tag is copied from the header of the first record.
        header.sequence = recordsOf(bytes).size();
        header.volumeTag = common::loadU32(raw + 24);
        header.type = static_cast<uint16_t>(c.type);
        std::vector<uint8_t> record = volume::frameRecord(header, c.payload);
        std::string path = host("refused.img", bytes + std::string(record.begin(), record.end()));
        Outcome check = tool({"check", path});
        EXPECT_EQ(check.code, kCorrupt) << check.err;
        // The refused record was put right behind the good image, so the offset named is the good
        // image's length.
        std::string first = check.err.substr(0, check.err.find('\n'));
        EXPECT_NE(first.find("corrupt: offset " + std::to_string(bytes.size()) + ": "),
                  std::string::npos)
            << first;
        if (c.owner)
            EXPECT_TRUE(first.ends_with(c.owner)) << first;
        else
            EXPECT_EQ(first.find(" (of "), std::string::npos) << first;
    }
}

TEST_F(Voltool, TornTailIsCutByTheNextWrite) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "keep"), "\\A"}).code, kOk);
    // The stream is a temporary and is closed at the end of this statement, so the bytes are in
    // the file before the tool opens it. Five bytes are fewer than the 40 of a header and can't be
    // a whole record.
    std::ofstream(img, std::ios::binary | std::ios::app) << std::string("OVOL\x09", 5);
    EXPECT_EQ(tool({"check", img}).code, kTornTail);
    EXPECT_EQ(tool({"get", img, "\\A", "-"}).out, "keep") << "reading ignores the tail";
    // The put succeeds and says that it cut the tail. The image stayed registered, so it must also
    // pass the check when the test ends.
    Outcome put = tool({"put", img, host("b", "new"), "\\B"});
    EXPECT_EQ(put.code, kOk);
    EXPECT_NE(put.err.find("torn tail"), std::string::npos) << put.err;
    EXPECT_EQ(tool({"check", img}).code, kOk);
    EXPECT_EQ(tool({"get", img, "\\A", "-"}).out, "keep");
}

// A damaged last record may hold committed work: every command keeps it (reading ones
// say where it is, changing ones refuse), and only repair cuts it, saying what it cut.
TEST_F(Voltool, DamagedLastRecordIsKeptUntilARepairCutsIt) {
    std::string base = fresh("base.img");
    ASSERT_EQ(tool({"put", base, host("a", "alpha"), "\\A"}).code, kOk);
    const std::string bytes = slurp(base);
    // Runs one command on a fresh copy of the base image and returns the bytes it leaves. The
    // image's path is put in behind the command's name, so callers give only the other arguments.
    // It uses EXPECT because ASSERT works only in a function that returns nothing.
    auto ending = [&](const std::vector<std::string>& args) {
        std::string path = (dir.path() / "work.img").string();
        spit(path, bytes);
        std::vector<std::string> full = args;
        full.insert(full.begin() + 1, path);
        EXPECT_EQ(tool(full).code, kOk) << args[0];
        return slurp(path);
    };
    struct Case {
        const char* name;
        std::string image;
        const char* type;  // of the last record
    };
    // Each way of changing a volume ends it with a different record: a put with its commit, an
    // incomplete version of 0 bytes with the version record, since no data follows, a share with
    // its version record, and the interrupted erasure with the erase record.
    const Case cases[] = {
        {.name = "commit.img",
         .image = ending({"put", host("c", "gamma"), "\\C"}),
         .type = "commit"},
        {.name = "version.img",
         .image = ending({"incomplete", host("c", "gamma"), "\\C", "0"}),
         .type = "version"},
        {.name = "share.img", .image = ending({"share", "\\A", "\\C"}), .type = "version"},
        {.name = "erase.img", .image = withUnfinishedErasure(bytes, {"A"}), .type = "erase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t last = recordsOf(c.image).back().first;
        std::string damaged = c.image;
        // The last byte of the file belongs to the last record, so nothing before that record is
        // touched and a repair has just that one to cut.
        damaged.back() ^= 0x5a;
        std::string path = (dir.path() / c.name).string();
        spit(path, damaged);

        Outcome check = tool({"check", path});
        EXPECT_EQ(check.code, kCorrupt) << check.err;
        EXPECT_NE(check.err.find("offset " + std::to_string(last)), std::string::npos) << check.err;
        EXPECT_NE(check.err.find("kept, not cut (a repair cuts it, when asked)"), std::string::npos)
            << check.err;
        Outcome list = tool({"list", path});
        EXPECT_EQ(list.code, kCorrupt) << "listed as the damage leaves it: " << list.err;
        EXPECT_NE(list.err.find("kept, not cut"), std::string::npos) << list.err;
        // A damaged erase record is left out like any damaged record: what it erased is
        // listed again, read-only, until the repair makes that so for good.
        EXPECT_EQ(tool({"get", path, "\\A", "-"}).out, "alpha");
        EXPECT_EQ(tool({"mkdir", path, "\\D"}).code, kCorrupt);
        EXPECT_EQ(slurp(path), damaged) << "nothing is cut unasked";

        // kRepaired differs from kOk so that a script can tell that something was cut. The message
        // has to give the number of bytes, the offset and the type of record, as what was cut
        // can't be got back.
        Outcome repair = tool({"repair", path});
        EXPECT_EQ(repair.code, kRepaired) << repair.err;
        EXPECT_NE(repair.err.find("repaired: cut " + std::to_string(damaged.size() - last) +
                                  " bytes at offset " + std::to_string(last)),
                  std::string::npos)
            << repair.err;
        EXPECT_NE(repair.err.find(std::string(c.type) + " record: "), std::string::npos)
            << repair.err;
        EXPECT_EQ(slurp(path), damaged.substr(0, last));
        EXPECT_EQ(tool({"check", path}).code, kOk);
        // A second repair finds a volume in order and ends with kOk, so repeating the command cuts
        // nothing more.
        Outcome again = tool({"repair", path});
        EXPECT_EQ(again.code, kOk) << again.err;
        EXPECT_NE(again.out.find("nothing to cut"), std::string::npos) << again.out;
    }

    // A torn tail is cut too (the next write would); damage before the last record is
    // refused and nothing changes.
    std::string torn = (dir.path() / "torn.img").string();
    spit(torn, bytes + std::string("OVOL\x01\x02", 6));
    Outcome cut = tool({"repair", torn});
    EXPECT_EQ(cut.code, kRepaired) << cut.err;
    EXPECT_NE(cut.err.find("torn tail"), std::string::npos) << cut.err;
    EXPECT_EQ(slurp(torn), bytes);
    // An erasure a killed program left unfinished is finished, said, and nothing is cut.
    std::string unfinished = (dir.path() / "unfinished.img").string();
    // The same image as in the erase case above, but with its erase record whole. Repair then
    // completes the zero fill and cuts nothing, which is why it ends with kOk and not kRepaired.
    spit(unfinished, withUnfinishedErasure(bytes, {"A"}));
    EXPECT_EQ(tool({"check", unfinished}).code, kUnfinished);
    Outcome finished = tool({"repair", unfinished});
    EXPECT_EQ(finished.code, kOk) << finished.err;
    EXPECT_NE(finished.err.find("an interrupted erasure was finished"), std::string::npos)
        << finished.err;
    EXPECT_EQ(tool({"check", unfinished}).code, kOk);
    // The erasure was cut off before its zero fill, so the text was still in the image until the
    // repair.
    EXPECT_EQ(slurp(unfinished).find("alpha"), std::string::npos);
    std::string middle = bytes;
    // Byte 8 of the second record, well before the end. Cutting there would take the good records
    // after it too, so repair refuses and leaves the image as it was.
    middle[recordsOf(bytes)[1].first + 8] ^= 1;
    std::string inside = (dir.path() / "middle.img").string();
    spit(inside, middle);
    Outcome refused = tool({"repair", inside});
    EXPECT_EQ(refused.code, kCorrupt) << refused.err;
    EXPECT_NE(refused.err.find("nothing cut: damage before the last record"), std::string::npos)
        << refused.err;
    EXPECT_EQ(slurp(inside), middle);
}

// An image another program holds is waited for (--wait, said on standard error), then
// refused as in use; once it is let go, the command runs.
TEST_F(Voltool, ImageInUseIsWaitedForThenRefused) {
    std::string img = fresh();
    // The test process holds the image open itself; the tool runs as a separate process and so
    // meets it as another program's.
    auto held = testing_support::fileStorage(img, false, false);
    ASSERT_TRUE(held);
    for (const char* command : {"list", "check"}) {
        // Commands that only read have to wait as well, since this holder does not share. The 0.2
        // seconds come back in the message as 200 ms.
        Outcome r = tool({"--wait", "0.2", command, img});
        EXPECT_EQ(r.code, kIo) << command;
        EXPECT_NE(r.err.find("another program is using the image; waiting up to 200 ms"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
    }
    Outcome put = tool({"--wait", "0", "put", img, host("a", "a"), "\\A"});
    EXPECT_EQ(put.code, kIo) << put.err;
    EXPECT_EQ(put.err.find("waiting"), std::string::npos) << "0 does not wait: " << put.err;
    // The image is still held here, so kUsage in place of kIo shows that a malformed --wait is
    // reported ahead of the busy image.
    EXPECT_EQ(tool({"--wait", "soon", "list", img}).code, kUsage);
    held.reset();
    EXPECT_EQ(tool({"--wait", "0.2", "put", img, host("a", "a"), "\\A"}).code, kOk);
}

// While the utility's drive only reads an image, the tool's reading commands work
// beside it; a changing one is refused with the reason, and the image is unchanged.
TEST_F(Voltool, ReadersShareAnImageWithADriveThatReads) {
    std::string img = fresh();
    ASSERT_EQ(tool({"put", img, host("a", "shared"), "\\A"}).code, kOk);
    // Opened through the sharing call, unlike the exclusive hold in the test before: other readers
    // may come in, and a writer may not.
    auto drive = testing_support::sharedFileStorage(img);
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
    // With the last reader gone the same put succeeds, so it was the sharing that stopped it and
    // nothing about the image.
    drive.reset();
    EXPECT_EQ(tool({"put", img, host("b", "more"), "\\B"}).code, kOk) << "once the drive is gone";
}

TEST_F(Voltool, HostFilesThatAreNoImagesAreRefusedAtOnce) {
    // A FIFO must not hang any command; each kind is named, never a stale errno text.
    std::string fifo = (dir.path() / "fifo.img").string();
    // Opening a FIFO to read blocks until someone opens it to write, and no one does here, so a
    // command that simply opened its image would hang.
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
            // Built by hand in place of toolCommand() so that it runs under timeout. A command
            // that hangs is stopped after ten seconds with an exit code of timeout's own, which
            // matches no case, and the test fails without blocking the run.
            std::string line = "timeout 10 " + quote(UTIL_BINARY_DIR "/voltool");
            for (const auto& a : args) line += " " + quote(a);
            Outcome r = shell(line);
            EXPECT_EQ(r.code, c.code) << command << " " << c.image << ": " << r.err;
            EXPECT_NE(r.err.find(c.image + ": " + c.says), std::string::npos)
                << command << " " << c.image << ": " << r.err;
        }
    }
    // One of the commands above was a put, which must not create the image it fails to find.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.img"));
    // An empty file is no image either (create makes one), and is left as it is.
    std::string empty = host("empty.img", "");
    // The put here would be the one to write to the file. It has to be refused like the reading
    // commands, and the file must still be empty afterwards.
    const std::vector<std::string> commands[] = {
        {"list", empty}, {"get", empty, "\\A", "-"}, {"put", empty, host("p", "p"), "\\A"}};
    for (const auto& args : commands) {
        Outcome r = tool(args);
        EXPECT_EQ(r.code, kCorrupt) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(empty + ": empty file, not a volume image"), std::string::npos)
            << args[0] << ": " << r.err;
    }
    EXPECT_EQ(slurp(empty), "");
}

TEST_F(Voltool, DemoVolumeScript) {
    // image() only names and registers the file; the script must find nothing there and create it
    // itself.
    std::string img = image("demo.img");
    std::string script = UTIL_SOURCE_DIR "/scripts/make-demo-volume.sh";
    // The script takes the executable to run from the VOLTOOL variable, so the one just built is
    // tested and not one installed on the system.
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
    // The second run meets the image made by the first. It must fail, say that the image exists
    // and leave its bytes as they are.
    Outcome again = shell(command);
    EXPECT_NE(again.code, kOk) << "an existing image is left alone";
    EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
    EXPECT_EQ(slurp(img), before);
}

}  // namespace
