// Volume paths shown as text, and the grammar of the text between a version suffix's
// brackets that DOS, the driver and the host tool all read.
#include "volume/path_text.h"

#include <gtest/gtest.h>

namespace volume {
namespace {

TEST(PathText, ShowsARootedPathWithBackslashes) {
    EXPECT_EQ(showPath({}), "\\");
    EXPECT_EQ(showPath({"A.TXT"}), "\\A.TXT");
    EXPECT_EQ(showPath({"DIR", "SUB", "A.TXT"}), "\\DIR\\SUB\\A.TXT");
    // The same text after what a caller has already written.
    std::string text = "in ";
    appendPath(text, {"DIR", "A.TXT"});
    appendPath(text, {});
    EXPECT_EQ(text, "in \\DIR\\A.TXT\\");
}

TEST(PathText, ReadsTheNewestMarkOrUpToFiveDigitsAndLeavesTheRangeToTheReader) {
    using Kind = VersionSuffix::Kind;
    struct Case {
        const char* inside;
        Kind kind;
        uint32_t number;
        bool inRange;
    } const cases[] = {
        {.inside = ".", .kind = Kind::Newest, .number = 0, .inRange = false},
        {.inside = "1", .kind = Kind::Number, .number = 1, .inRange = true},
        {.inside = "00007", .kind = Kind::Number, .number = 7, .inRange = true},
        {.inside = "65535", .kind = Kind::Number, .number = 65535, .inRange = true},
        // Well formed, but no version has these numbers.
        {.inside = "0", .kind = Kind::Number, .number = 0, .inRange = false},
        {.inside = "65536", .kind = Kind::Number, .number = 65536, .inRange = false},
        {.inside = "99999", .kind = Kind::Number, .number = 99999, .inRange = false},
        {.inside = "", .kind = Kind::Malformed, .number = 0, .inRange = false},
        {.inside = "123456", .kind = Kind::Malformed, .number = 0, .inRange = false},
        {.inside = "..", .kind = Kind::Malformed, .number = 0, .inRange = false},
        {.inside = "1a", .kind = Kind::Malformed, .number = 0, .inRange = false},
        {.inside = "-1", .kind = Kind::Malformed, .number = 0, .inRange = false},
        {.inside = "*", .kind = Kind::Malformed, .number = 0, .inRange = false},
    };
    for (const Case& c : cases) {
        VersionSuffix read = readVersionSuffix(c.inside);
        EXPECT_EQ(read.kind, c.kind) << "[" << c.inside << "]";
        EXPECT_EQ(read.number, c.number) << "[" << c.inside << "]";
        if (c.kind == Kind::Number) {
            EXPECT_EQ(versionInRange(read.number), c.inRange) << "[" << c.inside << "]";
        }
    }
}

}  // namespace
}  // namespace volume
