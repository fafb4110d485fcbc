// Keys typed and Ctrl-Break pressed while the listing runs: tested once per entry, so
// a file's versions are never cut short; Esc stops, other keys are consumed.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/registers.h"
#include "screen/break_handler.h"
#include "vlist/vlist_machine.h"

namespace {

using vlist_test::full;

constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kKeyA = 0x1E61, kKeyB = 0x3062, kKeyC = 0x2E63, kKeyQ = 0x1071;
constexpr uint16_t kUp = 0x4800;

constexpr int kVersionsOfA = 30;
// The entries, in order: A.DAT with many versions, then three files of one version.
const char* const kFiles[] = {"A.DAT", "B.DAT", "C.DAT", "D.DAT"};

std::string line(const char* name, int version) {
    char text[80];
    std::snprintf(text, sizeof text, "%-13s       7   3/07/85   2:05p   A  %5d", name, version);
    return full(text);
}

// The all-versions listing of the first `entries` entries.
std::string listedLines(int entries) {
    std::string out;
    for (int e = 0; e < entries; ++e) {
        int versions = e == 0 ? kVersionsOfA : 1;
        for (int n = versions; n >= 1; --n) {
            std::string name;
            if (n == versions) {  // "A.DAT" in its columns: the name, the extension from 9
                name = kFiles[e];
                size_t dot = name.find('.');
                name = name.substr(0, dot) + std::string(9 - dot, ' ') + name.substr(dot + 1);
            }
            out += line(name.c_str(), n) + "\n";
        }
    }
    return out;
}

int linesIn(int entries) {
    return entries == 0 ? 0 : kVersionsOfA + entries - 1;
}

class StopKeysTest : public testing::Test {
  protected:
    void SetUp() override {
        m.prepare("KEYS", [](volume::Volume& v) {
            for (int n = 0; n < kVersionsOfA; ++n)
                vlist_test::VlistMachine::addVersion(v, {"A.DAT"}, 7);
            for (const char* name : {"B.DAT", "C.DAT", "D.DAT"})
                vlist_test::VlistMachine::addVersion(v, {name}, 7);
        });
        m.boot();
    }

    // Runs `action` once, when the listing has printed `lines` listed lines.
    void whenListed(int lines, std::function<void()> action) {
        const std::string heading = "\n   Volume in drive E is KEYS\nDirectory of E:\\\n\n";
        m.onPrint([=, done = false](const std::string& printed) mutable {
            if (done || printed.size() < heading.size()) return;
            int listed = 0;
            for (size_t i = heading.size(); i < printed.size(); ++i) listed += printed[i] == '\n';
            if (listed == lines) {
                done = true;
                action();
            }
        });
    }

    std::string expected(int entries) {
        return "\n   Volume in drive E is KEYS\nDirectory of E:\\\n\n" + listedLines(entries) +
               "       File(s) " + std::to_string(linesIn(entries)) + "      " + m.freeBytes() +
               " bytes free";
    }

    vlist_test::VlistMachine m;
};

struct TypedCase {
    const char* name;
    std::vector<uint16_t> typed;  // while the versions of A are listed
    int entriesListed;
    std::vector<uint16_t> keysLeft;
};

class TypedKeysTest : public StopKeysTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedKeysTest, KeysAreTestedOncePerEntry) {
    const TypedCase& c = GetParam();
    m.keysOnWait({});  // the command-line listing without pause never waits
    whenListed(5, [&c] {
        for (uint16_t k : c.typed) pc::machine().keyboard().push(k);
    });
    EXPECT_EQ(m.list("E:\\", /*countForm=*/false), expected(c.entriesListed));
    EXPECT_EQ(m.takeWaitingKeys(), c.keysLeft);

    // No half of an extended key is left behind for the next console read.
    pc::machine().keyboard().push(kKeyQ);
    platform::Registers in, out;
    in.ax = 0x0800;
    platform::callInterrupt(0x21, in, out);
    EXPECT_EQ(out.al(), 'q');
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeysTest,
    testing::Values(
        // Esc during a file with many versions takes effect at the next entry.
        TypedCase{"escStopsAtTheNextEntry", {kEsc}, 1, {}},
        TypedCase{"escEmptiesTheKeyboardBuffer", {kEsc, kKeyA, kUp, kKeyB}, 1, {}},
        // Any other key is read and dropped, one per entry.
        TypedCase{"otherKeyIsConsumed", {kKeyA}, 4, {}},
        TypedCase{"oneKeyPerEntry", {kKeyA, kKeyB, kKeyC}, 4, {}},
        TypedCase{
            "moreKeysThanEntriesStayTyped", {kKeyA, kKeyB, kKeyC, kKeyQ, kKeyA}, 4, {kKeyQ, kKeyA}},
        TypedCase{"escAfterAnotherKey", {kKeyA, kEsc, kKeyB}, 2, {}},
        TypedCase{"extendedKeyIsConsumedWhole", {kUp}, 4, {}},
        TypedCase{"escAfterAnExtendedKey", {kUp, kEsc}, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StopKeysTest, EscBeforeTheFirstEntryListsNothing) {
    m.keysOnWait({});
    pc::machine().keyboard().push(kEsc);
    pc::machine().keyboard().push(kKeyA);
    std::string listing = m.list("E:\\", /*countForm=*/true);
    EXPECT_EQ(listing,
              "\n   Volume in drive E is KEYS\nDirectory of E:\\\n\nFile not found.\n\n"
              "       File(s) 0      " +
                  m.freeBytes() + " bytes free");
    EXPECT_TRUE(m.takeWaitingKeys().empty());
}

TEST_F(StopKeysTest, BreakStopsAtTheNextEntryAndIsCleared) {
    m.keysOnWait({});
    whenListed(5, [] { breakRequested = 1; });
    EXPECT_EQ(m.list("E:\\", /*countForm=*/false), expected(1));
    EXPECT_EQ(breakRequested, 0);
}

TEST_F(StopKeysTest, BreakIsTestedBeforeTheKeysAndDropsThem) {
    m.keysOnWait({});
    whenListed(5, [] {
        pc::machine().keyboard().push(kKeyA);
        breakRequested = 1;
    });
    EXPECT_EQ(m.list("E:\\", /*countForm=*/false), expected(1));
    EXPECT_EQ(breakRequested, 0);
    EXPECT_TRUE(m.takeWaitingKeys().empty());
}

TEST_F(StopKeysTest, CtrlBreakThroughTheInstalledHandlerStopsTheListing) {
    m.keysOnWait({});
    installBreakHandler();
    whenListed(5, [] { pc::machine().keyboard().ctrlBreak(); });
    std::string listing = m.list("E:\\", /*countForm=*/false);
    removeBreakHandler();
    EXPECT_EQ(listing, expected(1));
    EXPECT_EQ(breakRequested, 0);
    // The key word the BIOS queued for the break is dropped with the rest, so it cannot
    // answer the "Press any key" that follows an interactive listing.
    EXPECT_TRUE(m.takeWaitingKeys().empty());
}

TEST_F(StopKeysTest, AKeyAtThePauseIsNotTakenForAnEsc) {
    // In the pause, Esc is just a key: the listing goes on.
    m.configure = [](pc::MachineConfig& config) { config.textRows = 10; };
    m.boot();
    m.keysOnWait({kEsc, kUp, kEsc, kKeyA});
    std::string listing = m.list("E:\\", /*countForm=*/false, /*pause=*/true);
    EXPECT_NE(listing.find("D        DAT"), std::string::npos) << listing;
    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_TRUE(m.takeWaitingKeys().empty());
}

}  // namespace
