/*
 * Checks the decoder that turns the first bytes of terminal input into one key event. It is handed
 * the bytes held so far, whether the wait for more has timed out, and whether full screen mode is
 * on; it answers with a kind, a key word and the number of bytes used. A table covers single
 * events, and a loop then shows how a caller steps through several keys by dropping the bytes
 * used.
 */
#include "pc/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::terminal::decodeKey;
using pc::terminal::KeyEventKind;

// One call and its expected answer. The bytes come from a C string literal, so a zero byte would
// end them early.
struct KeyCase {
    const char* name;
    std::string bytes;
    bool timedOut;
    KeyEventKind kind;
    size_t consumed;
    uint16_t key;
};

// The span borrows the string's storage, so the string must outlive it; the tests below keep
// theirs in named variables for that reason.
std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class DecodeKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(DecodeKeyTest, GivesTheBiosKeyWord) {
    const KeyCase& c = GetParam();
    // The whole table runs in full screen mode; the other mode is tested apart, with Ctrl-C.
    pc::terminal::KeyEvent e = decodeKey(bytesOf(c.bytes), c.timedOut, true);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.consumed, c.consumed);
    // For the other kinds the table's key is a mere filler and is not compared.
    if (c.kind == KeyEventKind::Key) {
        EXPECT_EQ(e.key, c.key) << std::hex << e.key;
    }
}

constexpr auto Key = KeyEventKind::Key;
constexpr auto More = KeyEventKind::NeedMore;
constexpr auto Ignored = KeyEventKind::Ignored;

// A key word holds the scan code in its high byte and the character in its low byte: Q is 0x1051
// and q is 0x1071, one key with two characters, while an arrow has 0 as its character. NeedMore
// uses 0 bytes, so the caller keeps them and asks again with more; an ignored sequence uses its
// full length. In a new case, a hexadecimal digit straight after an escape such as \x1b would be
// read as part of it, so split the literal there.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeKeyTest,
    testing::Values(
        // The keys the program compares, as whole words.
        KeyCase{"enter", "\r", false, Key, 1, 0x1C0D},
        KeyCase{"lineFeedIsEnter", "\n", false, Key, 1, 0x1C0D},
        KeyCase{"backspaceDel", "\x7f", false, Key, 1, 0x0E08},
        KeyCase{"backspaceCtrlH", "\b", false, Key, 1, 0x0E08},
        KeyCase{"upperQ", "Q", false, Key, 1, 0x1051},
        KeyCase{"lowerQ", "q", false, Key, 1, 0x1071},
        KeyCase{"upCsi", "\x1b[A", false, Key, 3, 0x4800},
        KeyCase{"downCsi", "\x1b[B", false, Key, 3, 0x5000},
        KeyCase{"rightCsi", "\x1b[C", false, Key, 3, 0x4D00},
        KeyCase{"leftCsi", "\x1b[D", false, Key, 3, 0x4B00},
        KeyCase{"upApplicationMode", "\x1bOA", false, Key, 3, 0x4800},
        KeyCase{"leftApplicationMode", "\x1bOD", false, Key, 3, 0x4B00},
        KeyCase{"ctrlLeftIsLeft", "\x1b[1;5D", false, Key, 6, 0x4B00},
        // Letters, digits and the Yes/No letters with their real scan codes.
        KeyCase{"lowerA", "a", false, Key, 1, 0x1E61},
        KeyCase{"upperE", "E", false, Key, 1, 0x1245},
        KeyCase{"lowerY", "y", false, Key, 1, 0x1579},
        KeyCase{"upperN", "N", false, Key, 1, 0x314E},
        KeyCase{"lowerZ", "z", false, Key, 1, 0x2C7A},
        KeyCase{"digitOne", "1", false, Key, 1, 0x0231},
        KeyCase{"digitZero", "0", false, Key, 1, 0x0B30},
        KeyCase{"colon", ":", false, Key, 1, 0x273A},
        KeyCase{"backslash", "\\", false, Key, 1, 0x2B5C},
        KeyCase{"space", " ", false, Key, 1, 0x3920}, KeyCase{"tab", "\t", false, Key, 1, 0x0F09},
        KeyCase{"ctrlA", "\x01", false, Key, 1, 0x1E01},
        KeyCase{"ctrlM", "\x0d", false, Key, 1, 0x1C0D},
        // Other keys of the keyboard.
        KeyCase{"home", "\x1b[H", false, Key, 3, 0x4700},
        KeyCase{"endTilde", "\x1b[4~", false, Key, 4, 0x4F00},
        KeyCase{"delete", "\x1b[3~", false, Key, 4, 0x5300},
        KeyCase{"pageDown", "\x1b[6~", false, Key, 4, 0x5100},
        KeyCase{"f1Ss3", "\x1bOP", false, Key, 3, 0x3B00},
        KeyCase{"f5", "\x1b[15~", false, Key, 5, 0x3F00},
        KeyCase{"f10", "\x1b[21~", false, Key, 5, 0x4400},
        KeyCase{"f12", "\x1b[24~", false, Key, 5, 0x8600},
        KeyCase{"f1LinuxConsole", "\x1b[[A", false, Key, 4, 0x3B00},
        KeyCase{"shiftTab", "\x1b[Z", false, Key, 3, 0x0F00},
        KeyCase{"keypadEnter", "\x1bOM", false, Key, 3, 0x1C0D},
        // Esc alone needs the delay to pass; a sequence never seen is dropped whole.
        KeyCase{"escWaits", "\x1b", false, More, 0, 0},
        KeyCase{"escAfterDelay", "\x1b", true, Key, 1, 0x011B},
        KeyCase{"escCsiStartWaits", "\x1b[", false, More, 0, 0},
        KeyCase{"escCsiCutOff", "\x1b[", true, Key, 1, 0x011B},
        KeyCase{"escParametersWait", "\x1b[1;5", false, More, 0, 0},
        KeyCase{"escSs3Waits", "\x1bO", false, More, 0, 0},
        KeyCase{"escThenLetter", "\x1bq", false, Key, 1, 0x011B},
        KeyCase{"escThenEsc", "\x1b\x1b", false, Key, 1, 0x011B},
        KeyCase{"unknownSequence", "\x1b[99x", false, Ignored, 5, 0},
        KeyCase{"unknownTilde", "\x1b[99~", false, Ignored, 5, 0},
        // Characters beyond ASCII: UTF-8 to the code page 437 character.
        KeyCase{"eAcute", "\xc3\xa9", false, Key, 2, 0x0082},
        KeyCase{"sharpS", "\xc3\x9f", false, Key, 2, 0x00E1},
        KeyCase{"boxCorner", "\xe2\x95\x94", false, Key, 3, 0x00C9},
        KeyCase{"utf8Waits", "\xc3", false, More, 0, 0},
        KeyCase{"utf8CutOff", "\xc3", true, Key, 1, 0x00C3},
        KeyCase{"notInCodePage", "\xe2\x82\xac", false, Ignored, 3, 0},
        KeyCase{"strayByteIsItself", "\x82z", false, Key, 1, 0x0082},
        KeyCase{"nothingYet", "", false, More, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The same byte gives two kinds of event, depending on the last argument alone. The break still
// uses its byte, or the caller would meet it again.
TEST(DecodeKeyTest, CtrlCIsBreakOnlyInFullScreenMode) {
    std::string ctrlC = "\x03";
    pc::terminal::KeyEvent full = decodeKey(bytesOf(ctrlC), false, true);
    EXPECT_EQ(full.kind, KeyEventKind::Break);
    EXPECT_EQ(full.consumed, 1u);
    pc::terminal::KeyEvent line = decodeKey(bytesOf(ctrlC), false, false);
    EXPECT_EQ(line.kind, KeyEventKind::Key);
    EXPECT_EQ(line.key, 0x2E03);
}

TEST(DecodeKeyTest, TakesOneKeyOfSeveral) {
    std::string typed = "\x1b[Aab";
    std::span<const uint8_t> rest = bytesOf(typed);
    std::vector<uint16_t> keys;
    // The five bytes go in steps of 3, 1 and 1. The assertion on the kind also ends the loop if
    // the decoder asks for more, since no more will come.
    while (!rest.empty()) {
        pc::terminal::KeyEvent e = decodeKey(rest, false, true);
        ASSERT_EQ(e.kind, KeyEventKind::Key);
        keys.push_back(e.key);
        rest = rest.subspan(e.consumed);
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x4800, 0x1E61, 0x3062}));
}

}  // namespace
