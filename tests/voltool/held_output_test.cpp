// Standard output that holds lines until a line is known that goes before some of them:
// what comes out is the lines in order with each one put in at its mark, whether the
// hold stayed in memory or went on in a file.
#include "tools/voltool/held_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs `steps` ("+text" a line made, "h" hold, "m" mark: the next insertion's place,
// "r" release with the insertions marked, "R" release with none) and returns stdout.
std::string run(size_t limit, const std::vector<std::string>& steps) {
    testing::internal::CaptureStdout();
    {
        voltool::HeldOutput out(limit);
        std::vector<std::pair<uint64_t, std::string>> insertions;
        int marked = 0;
        for (const std::string& step : steps) {
            if (step[0] == '+') {
                out.text() += step.substr(1) + "\n";
                out.made();
            } else if (step == "h") {
                out.hold();
            } else if (step == "m") {
                insertions.emplace_back(out.mark(), "<" + std::to_string(++marked) + ">\n");
            } else if (step == "r") {
                out.release(std::move(insertions));
                insertions.clear();
            } else if (step == "R") {
                out.release();
            }
        }
        EXPECT_TRUE(out.finish());
    }
    return testing::internal::GetCapturedStdout();
}

TEST(HeldOutput, LinesComeOutInOrderWithEachInsertionAtItsMark) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        std::string out;
    } cases[] = {
        {"nothing held", {"+a", "+b"}, "a\nb\n"},
        {"a hold let go with nothing put in", {"+a", "h", "+b", "R", "+c"}, "a\nb\nc\n"},
        {"one line put in at its mark",
         {"+a", "h", "+b", "m", "+c", "+d", "r", "+e"},
         "a\nb\n<1>\nc\nd\ne\n"},
        {"two at one place keep the order given",
         {"h", "+a", "m", "m", "+b", "r"},
         "a\n<1>\n<2>\nb\n"},
        {"at the very start and the very end",
         {"h", "m", "+a", "+b", "m", "r"},
         "<1>\na\nb\n<2>\n"},
        {"a hold ended by finish writes what it kept", {"+a", "h", "+b", "m", "+c"}, "a\nb\nc\n"},
        {"holds one after another",
         {"h", "+a", "m", "r", "+b", "h", "+c", "m", "+d", "r"},
         "a\n<1>\nb\nc\n<2>\nd\n"},
    };
    for (const Case& c : cases)
        for (size_t limit : {size_t{1} << 20, size_t{3}, size_t{1}})
            EXPECT_EQ(run(limit, c.steps), c.out) << c.what << ", held in memory up to " << limit;
}

// A long hold past its limit: the file it went on in gives every byte back.
TEST(HeldOutput, LongHoldGoesThroughItsFileWhole) {
    std::vector<std::string> steps = {"h"};
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        steps.push_back("+line " + std::to_string(i));
        expected += "line " + std::to_string(i) + "\n";
        if (i == 12345) {
            steps.push_back("m");
            expected += "<1>\n";
        }
    }
    steps.push_back("r");
    EXPECT_EQ(run(1000, steps), expected);
}

}  // namespace
