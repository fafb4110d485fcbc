// The page test: where the listing waits for a key, on displays of several heights,
// and that it waits only with the pause option.
#include <gtest/gtest.h>

#include <cstdio>

#include "vlist/vlist_machine.h"

namespace {

using vlist_test::full;
using vlist_test::kKeyX;
using vlist_test::kPressAnyKey;

// Every version in these volumes: 7 bytes, 7 March 1985, 14:05.
std::string versionLine(const std::string& name, int version, int count, bool countForm) {
    char text[100];
    if (countForm) {
        std::snprintf(text, sizeof text, "%-13s       7   3/07/85   2:05p   A  %5d  %5d version(s)",
                      name.c_str(), version, count);
        return text;
    }
    std::snprintf(text, sizeof text, "%-13s       7   3/07/85   2:05p   A  %5d", name.c_str(),
                  version);
    return full(text);
}

struct PageCase {
    const char* name;
    uint8_t textRows;
    bool enhancedBios;
    int directories;  // DIRnn, listed first
    int files;        // Fnnn.DAT
    int versions;     // of each file
    bool countForm;
    std::vector<int> pausesAfter;  // listed lines before each pause
};

class PagingTest : public testing::TestWithParam<PageCase> {
  protected:
    void SetUp() override {
        const PageCase& c = GetParam();
        m.prepare("PAGES", [&c](volume::Volume& v) {
            for (int d = 0; d < c.directories; ++d) {
                char name[16];
                std::snprintf(name, sizeof name, "DIR%02d", d);
                ASSERT_EQ(v.makeDirectory({name}, 0x70A0, 0x0A67), volume::Code::Ok);
            }
            for (int n = 1; n <= c.versions; ++n) {
                for (int f = 0; f < c.files; ++f) {
                    char name[16];
                    std::snprintf(name, sizeof name, "F%03d.DAT", f);
                    vlist_test::VlistMachine::addVersion(v, {name}, 7);
                }
            }
        });
        m.configure = [&c](pc::MachineConfig& config) {
            config.textRows = c.textRows;
            config.enhancedBios = c.enhancedBios;
        };
        m.boot();
    }

    // The listed lines, in order.
    std::vector<std::string> listedLines() const {
        const PageCase& c = GetParam();
        std::vector<std::string> lines;
        for (int d = 0; d < c.directories; ++d) {
            char name[16];
            std::snprintf(name, sizeof name, "DIR%02d", d);
            lines.push_back(full(std::string(name) + "        <DIR>      3/07/85   2:05p"));
        }
        for (int f = 0; f < c.files; ++f) {
            char name[24];
            std::snprintf(name, sizeof name, "F%03d     DAT", f);
            for (int n = c.versions; n >= 1; --n) {
                bool first = n == c.versions;
                lines.push_back(versionLine(first ? name : "", n, c.versions, c.countForm));
                if (c.countForm) break;
            }
        }
        return lines;
    }

    vlist_test::VlistMachine m;
};

TEST_P(PagingTest, WaitsAfterEachScreenfulAndGoesOnWithAKey) {
    const PageCase& c = GetParam();
    ASSERT_EQ(displayInfo().rows, c.textRows);
    std::vector<std::string> lines = listedLines();

    // The expected output, and where it stands at each pause.
    std::string expected = "\n   Volume in drive E is PAGES\nDirectory of E:\\\n\n";
    std::vector<std::string> atPause;
    size_t nextPause = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        expected += lines[i] + "\n";
        if (nextPause < c.pausesAfter.size() && int(i + 1) == c.pausesAfter[nextPause]) {
            expected += kPressAnyKey;
            atPause.push_back(expected);
            expected += "\n";
            ++nextPause;
        }
    }
    int entries = static_cast<int>(lines.size());
    expected +=
        "       File(s) " + std::to_string(entries) + "      " + m.freeBytes() + " bytes free";

    m.keysOnWait(std::vector<uint16_t>(c.pausesAfter.size(), kKeyX));
    EXPECT_EQ(m.list("E:\\", c.countForm, /*pause=*/true), expected);
    EXPECT_EQ(m.keysLeft(), 0u);
    EXPECT_EQ(m.printedAtWait, atPause);
}

TEST_P(PagingTest, WithoutThePauseOptionNeverWaits) {
    const PageCase& c = GetParam();
    m.keysOnWait({});  // a wait would end the program
    std::string listing = m.list("E:\\", c.countForm, /*pause=*/false);
    EXPECT_EQ(listing.find(kPressAnyKey), std::string::npos);
    std::string expected = "\n   Volume in drive E is PAGES\nDirectory of E:\\\n\n";
    for (const std::string& line : listedLines()) expected += line + "\n";
    expected += "       File(s) " + std::to_string(listedLines().size()) + "      " +
                m.freeBytes() + " bytes free";
    EXPECT_EQ(listing, expected);
    EXPECT_TRUE(m.printedAtWait.empty());
}

// With R rows the first pause comes after R - 4 listed lines (the heading counts 3),
// then every R - 1 lines.
INSTANTIATE_TEST_SUITE_P(
    Screens, PagingTest,
    testing::Values(PageCase{"countForm25Rows", 25, true, 0, 60, 1, true, {21, 45}},
                    PageCase{"noEnhancedBios24Rows", 24, false, 0, 60, 1, true, {20, 43}},
                    PageCase{"fiftyRows", 50, true, 0, 100, 1, true, {46, 95}},
                    PageCase{"pauseInsideTheVersionsOfAFile", 25, true, 0, 1, 50, false, {21, 45}},
                    PageCase{"versionsOfSeveralFiles", 25, true, 0, 7, 7, false, {21, 45}},
                    PageCase{"directoriesCountAsLines", 25, true, 10, 40, 3, true, {21, 45}},
                    PageCase{"lastLineFillsTheScreen", 25, true, 0, 21, 1, true, {21}},
                    PageCase{"oneLineShortOfAScreen", 25, true, 0, 20, 1, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
