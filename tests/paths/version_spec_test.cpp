// Version specifiers split off a path and checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "control/request_state.h"
#include "optical/paths.h"
#include "support/test_machine.h"

namespace {

// One row: the text put in the path buffer, the flag that allows numbered versions, the expected
// return value and what the buffer and the request state must hold afterwards.
struct SpecCase {
    const char* typed;
    int allowNumbers;
    int result;  // 0 valid, 1 invalid
    const char* path;
    char mode;       // '?' when the case leaves it alone
    int16_t number;  // -1 when the case leaves it alone
};

// The mode column shows how far parsing got. A text without a bracket still sets '.', and "X[*"
// fails yet leaves '*', while a rejected number such as "X[1A]" leaves both mode and number as
// they were.
const SpecCase kSpecCases[] = {
    {"C:\\A\\FILE.TXT[12]", 1, 0, "C:\\A\\FILE.TXT", 'V', 12},
    {"C:\\A\\FILE.TXT", 1, 0, "C:\\A\\FILE.TXT", '.', -1},
    {"X[.]", 1, 0, "X", '.', -1},
    {"X[*]", 1, 0, "X", '*', -1},
    {"X[*]MORE", 1, 0, "X", '*', -1},
    {"X[.]]", 1, 0, "X", '.', -1},
    {"X[*", 1, 1, "X", '*', -1},
    {"X[.Y]", 1, 1, "X", '.', -1},
    {"X[0]", 1, 0, "X", 'V', 0},
    {"X[00007]", 1, 0, "X", 'V', 7},
    {"X[12345]", 1, 0, "X", 'V', 12345},
    {"X[32767]", 1, 0, "X", 'V', 32767},
    {"[1]", 1, 0, "", 'V', 1},
    {"X]", 1, 0, "X]", '.', -1},
    // Malformed numbers: the specifier is cut off all the same.
    {"X[123456]", 1, 1, "X", '?', -1},
    {"X[A]", 1, 1, "X", '?', -1},
    {"X[1A]", 1, 1, "X", '?', -1},
    {"X[-1]", 1, 1, "X", '?', -1},
    {"X[ 1]", 1, 1, "X", '?', -1},
    {"X[]", 1, 1, "X", '?', -1},
    {"X[3", 1, 1, "X", '?', -1},
    {"X[", 1, 1, "X", '?', -1},
    {"X[3]Y", 1, 1, "X", '?', -1},
    {"X[[1]]", 1, 1, "X", '?', -1},
    // A version number past a signed word would come back as a different version.
    {"X[32768]", 1, 1, "X", '?', -1},
    {"X[65537]", 1, 1, "X", '?', -1},
    {"X[99999]", 1, 1, "X", '?', -1},
    // Without numbered versions only [.] and [*] pass.
    {"X[3]", 0, 1, "X", '?', -1},
    {"X[.]", 0, 0, "X", '.', -1},
    {"X[*]", 0, 0, "X", '*', -1},
};

TEST(ParseVersionSpec, Forms) {
    testing_support::bootTestMachine();
    for (const SpecCase& c : kSpecCases) {
        RequestState& request = requestState();
        // Neither value is a result any row expects from a parsed specifier, so a field that
        // parseVersionSpec leaves alone can be told from one it has set. They are written again
        // for each row because the request state is shared.
        request.versionMode = '?';
        request.versionNumber = -1;
        std::snprintf(request.primaryPath, kPathSize, "%s", c.typed);
        // The path is edited in place: for "X[00007]" the call returns 0, the buffer is left with
        // "X" and the number is 7.
        EXPECT_EQ(parseVersionSpec(request.primaryPath, c.allowNumbers), c.result) << c.typed;
        EXPECT_EQ(std::string(request.primaryPath), c.path) << c.typed;
        EXPECT_EQ(request.versionMode, c.mode) << c.typed;
        EXPECT_EQ(request.versionNumber, c.number) << c.typed;
    }
}

// Checks all 256 byte values, so a code that should pass through unchanged is tested as well as
// the folded ones.
TEST(FoldAccent, TheCodePageTable) {
    struct Fold {
        uint8_t in, out;
    };
    const Fold folded[] = {
        {0x81, 0x9A}, {0x82, 'E'},  {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'},
        {0x86, 0x8F}, {0x87, 0x80}, {0x88, 'E'}, {0x89, 'E'},  {0x8A, 'E'},
        {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'}, {0x91, 0x92}, {0x93, 'O'},
        {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'}, {0x97, 'U'},  {0x98, 'Y'},
        {0xA0, 'A'},  {0xA1, 'I'},  {0xA2, 'O'}, {0xA3, 'U'},  {0xA4, 0xA5},
    };
    uint8_t expected[256];
    // The table starts as identity and the pairs then overwrite their entries: 0x82 expects 'E',
    // while 'a' still expects 'a'. The counter is an int because a uint8_t would wrap to 0 before
    // reaching 256.
    for (int c = 0; c < 256; ++c) expected[c] = static_cast<uint8_t>(c);
    for (const Fold& f : folded) expected[f.in] = f.out;
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(foldAccent(static_cast<uint8_t>(c)), expected[c]) << std::hex << c;
    }
}

}  // namespace
