// The forms of PROMOTE and the source text each makes: a numbered version, the latest,
// every version (asked for by index, oldest first, so that the newest ends newest);
// shared by the driver or copied byte by byte.
#include <gtest/gtest.h>

#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "optical/version_query.h"
#include "platform/byte_order.h"
#include "platform/far_memory.h"
#include "promote/promote_machine.h"
#include "support/dos_call_spy.h"

namespace {

using promote_test::pattern;
using promote_test::PromoteMachine;

class FormsTest : public testing::Test {
  protected:
    void SetUp() override {
        m.secondDrive = 4 * 1024 * 1024;
        m.boot();
        m.makeDirectory({"DIR"});
        m.put({"DIR", "A.DAT"}, "first", 0x1000, 0x0A61);
        m.put({"DIR", "A.DAT"}, "second", 0x2000, 0x0A62);
        m.put({"DIR", "A.DAT"}, "third!", 0x3000, 0x0A63);
        m.answerBoxes();
    }
    // The shared-copy requests sent: keepDate and the two texts.
    struct Sent {
        int keepDate;
        std::string source, target;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sharedRequests() {
        std::vector<Sent> out;
        for (const auto& c : m.callsOf(0x44, 0x05)) {
            EXPECT_EQ(c.cx, 10);
            out.push_back({c.keepDate, c.source, c.target});
        }
        return out;
    }
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& c : m.callsOf(0x3D)) out.push_back(c.text);
        return out;
    }
    std::vector<std::string> created() {
        std::vector<std::string> out;
        for (const auto& c : m.callsOf(0x3C)) out.push_back(c.text);
        return out;
    }
    PromoteMachine m;
};

// ---- One version ----

struct OneVersionCase {
    const char* name;
    std::vector<std::string> words;  // after PROMOTE
    std::string source, target;      // the texts DOS or the driver was given
    int shared;                      // -1: copied; else shared, with this keepDate
    char drive;                      // of the target
    std::vector<std::string> file;   // the target on its drive (a host name on C:)
    std::string bytes;               // of the target's newest version
    size_t versions;                 // of the target afterwards
};

class OneVersionTest : public FormsTest, public testing::WithParamInterface<OneVersionCase> {};

TEST_P(OneVersionTest, TheSourceTextNamesTheVersion) {
    const OneVersionCase& c = GetParam();
    ASSERT_EQ(m.promote(c.words), 1);
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_EQ(std::string(requestState().primaryPath), c.source);
    if (c.shared >= 0) {
        EXPECT_EQ(sharedRequests(), (std::vector<Sent>{{c.shared, c.source, c.target}}));
        EXPECT_TRUE(opened().empty());  // no byte moves
    } else {
        EXPECT_TRUE(sharedRequests().empty());
        EXPECT_EQ(opened(), std::vector<std::string>{c.source});
        EXPECT_EQ(created(), std::vector<std::string>{c.target});
    }
    if (c.drive == 'C') {
        EXPECT_EQ(m.hostFile(c.file[0]), c.bytes);
        return;
    }
    EXPECT_EQ(m.read(c.file, "", c.drive), c.bytes);
    auto v = m.versions(c.file, c.drive);
    ASSERT_EQ(v.size(), c.versions);
    EXPECT_EQ(v[0].status, 0);
    if (c.file == std::vector<std::string>{"DIR", "A.DAT"}) {
        EXPECT_EQ(m.read(c.file, "[3]"), "third!");  // the others stay
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OneVersionTest,
    testing::Values(OneVersionCase{"numberedOntoItsOwnFile",
                                   {"E:\\DIR\\A.DAT[1]", "E:\\DIR\\A.DAT", "/NOSHR"},
                                   "E:\\DIR\\A.DAT[1]",
                                   "E:\\DIR\\A.DAT",
                                   -1,
                                   'E',
                                   {"DIR", "A.DAT"},
                                   "first",
                                   4},
                    OneVersionCase{"latestWithoutASpecifier",
                                   {"E:\\DIR\\A.DAT", "E:\\DIR\\B.DAT", "/NOSHR"},
                                   "E:\\DIR\\A.DAT[.]",
                                   "E:\\DIR\\B.DAT",
                                   -1,
                                   'E',
                                   {"DIR", "B.DAT"},
                                   "third!",
                                   1},
                    OneVersionCase{"latestBySpecifier",
                                   {"E:\\DIR\\A.DAT[.]", "E:\\B.DAT", "/NOSHR"},
                                   "E:\\DIR\\A.DAT[.]",
                                   "E:\\B.DAT",
                                   -1,
                                   'E',
                                   {"B.DAT"},
                                   "third!",
                                   1},
                    OneVersionCase{"sharedNumberedOntoItsOwnFile",
                                   {"E:\\DIR\\A.DAT[2]", "E:\\DIR\\A.DAT"},
                                   "E:\\DIR\\A.DAT[2]",
                                   "E:\\DIR\\A.DAT",
                                   1,
                                   'E',
                                   {"DIR", "A.DAT"},
                                   "second",
                                   4},
                    OneVersionCase{"sharedLatestWithTheCurrentDate",
                                   {"E:\\DIR\\A.DAT", "E:\\B.DAT", "/DATE"},
                                   "E:\\DIR\\A.DAT[.]",
                                   "E:\\B.DAT",
                                   0,
                                   'E',
                                   {"B.DAT"},
                                   "third!",
                                   1},
                    // Asked to share across drives, the bytes are copied, with no message.
                    OneVersionCase{"sharedOntoAnotherOpticalDrive",
                                   {"E:\\DIR\\A.DAT[2]", "D:\\X.DAT"},
                                   "E:\\DIR\\A.DAT[2]",
                                   "D:\\X.DAT",
                                   -1,
                                   'D',
                                   {"X.DAT"},
                                   "second",
                                   1},
                    OneVersionCase{"sharedOntoAHostDrive",
                                   {"E:\\DIR\\A.DAT[1]", "C:\\OUT.TXT"},
                                   "E:\\DIR\\A.DAT[1]",
                                   "C:\\OUT.TXT",
                                   -1,
                                   'C',
                                   {"out.txt"},
                                   "first",
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The latest version onto its own file: the version opened as the latest stays that
// version while the new one is written, across many reads.
TEST_F(FormsTest, TheLatestOntoItselfCopiesTheVersionThatWasLatest) {
    const std::string big = pattern(300000, 7);
    m.put({"BIG.DAT"}, big, 0x4000, 0x0A64);
    ASSERT_EQ(m.promote({"E:\\BIG.DAT", "E:\\BIG.DAT", "/NOSHR"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_GE(m.callsOf(0x3F).size(), 5u);  // several reads after the new version began
    auto v = m.versions({"BIG.DAT"});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].size, big.size());
    EXPECT_EQ(m.read({"BIG.DAT"}, "[2]"), big);
    EXPECT_EQ(m.read({"BIG.DAT"}, "[1]"), big);
}

// ---- Every version ----

TEST_F(FormsTest, AllVersionsAreAskedForFromIndexNDownAndTheNewestEndsNewest) {
    // The index each query carried, seen as the driver sees it.
    std::vector<uint16_t> indexes;
    std::vector<bool> failed;
    pc::FarAddress traced = pc::getVector(0x21);
    pc::Handler inner = *pc::machine().handlers().at(traced);
    pc::setVector(0x21, pc::machine().handlers().add([&, inner](pc::Cpu& cpu) {
        bool query = cpu.ax == 0x4404;
        if (query)
            indexes.push_back(platform::loadWord(pc::memory().at({cpu.dx, cpu.ds}, 30) + 10));
        inner(cpu);
        if (query) failed.push_back(cpu.carry);
    }));

    ASSERT_EQ(m.promote({"E:\\DIR\\A.DAT[*]", "E:\\B.DAT", "/NOSHR"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    // The first query (index 0), then 3, 2, 1, then 0, which the driver fails.
    EXPECT_EQ(indexes, (std::vector<uint16_t>{0, 3, 2, 1, 0}));
    EXPECT_EQ(failed, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(opened(), (std::vector<std::string>{"E:\\DIR\\A.DAT[1]", "E:\\DIR\\A.DAT[2]",
                                                  "E:\\DIR\\A.DAT[3]"}));
    auto v = m.versions({"B.DAT"});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(m.read({"B.DAT"}, "[1]"), "first");
    EXPECT_EQ(m.read({"B.DAT"}, "[2]"), "second");
    EXPECT_EQ(m.read({"B.DAT"}, "[3]"), "third!");  // index 1, copied last, is newest
    // Each copy keeps its own source's date and time.
    EXPECT_EQ(v[2].date, 0x0A61);
    EXPECT_EQ(v[1].date, 0x0A62);
    EXPECT_EQ(v[0].date, 0x0A63);
    EXPECT_EQ(v[0].time, 0x3000);
}

// The first query of a search, as the driver gets it: every field the program fills.
// The driver reads the text only up to its first zero byte, so the length is checked
// here, where nothing else would notice it.
TEST_F(FormsTest, TheFirstQueryOfASearchCarriesTheWholeRequest) {
    testing_support::DosCallSpy spy;
    ASSERT_EQ(m.promote({"E:\\DIR\\A.DAT[*]", "E:\\B.DAT"}), 1);
    ASSERT_FALSE(spy.deviceControls.empty());
    const testing_support::DeviceControlCall& first = spy.deviceControls[0];
    EXPECT_EQ(first.ax, 0x4404);
    EXPECT_EQ(first.drive, 5);  // E
    EXPECT_EQ(first.length, 30);
    ASSERT_EQ(first.packet.size(), 30u);
    const uint8_t* q = first.packet.data();
    auto word = [q](int at) { return q[at] | q[at + 1] << 8; };
    EXPECT_EQ(q[0], 1);      // requestCode
    EXPECT_EQ(q[2], 3);      // subfunction: the next version, which starts a search
    EXPECT_EQ(q[3], 0x17);   // read-only, hidden, system, directory
    EXPECT_EQ(word(6), 0);   // versionCount
    EXPECT_EQ(word(8), 0);   // version
    EXPECT_EQ(word(10), 0);  // versionIndex
    EXPECT_EQ(testing_support::DosCallSpy::textAt(q + 12), "E:\\DIR\\A.DAT");
    EXPECT_EQ(word(16), 12);  // pathLength
    const platform::FarAddress entry = platform::farOf(&versionEntry());
    EXPECT_EQ(word(18), entry.offset);
    EXPECT_EQ(word(20), entry.segment);
}

TEST_F(FormsTest, AllVersionsSharedSendOneRequestPerVersionInOrder) {
    ASSERT_EQ(m.promote({"E:\\DIR\\A.DAT[*]", "E:\\DIR\\B.DAT"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_EQ(sharedRequests(), (std::vector<Sent>{{1, "E:\\DIR\\A.DAT[1]", "E:\\DIR\\B.DAT"},
                                                   {1, "E:\\DIR\\A.DAT[2]", "E:\\DIR\\B.DAT"},
                                                   {1, "E:\\DIR\\A.DAT[3]", "E:\\DIR\\B.DAT"}}));
    EXPECT_EQ(m.read({"DIR", "B.DAT"}), "third!");
    EXPECT_EQ(m.versions({"DIR", "B.DAT"}).size(), 3u);
}

// Only the very same file is "onto itself": a target whose name begins with the
// source's is another file, and every version goes to it.
TEST_F(FormsTest, AllVersionsOntoAFileWhoseNameBeginsWithTheSourcesAreCarriedOut) {
    m.put({"REPORT"}, "draft", 0x1000, 0x0A61);
    m.put({"REPORT"}, "final", 0x2000, 0x0A62);
    ASSERT_EQ(m.promote({"E:\\REPORT[*]", "E:\\REPORT.BAK"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    ASSERT_EQ(m.versions({"REPORT.BAK"}).size(), 2u);
    EXPECT_EQ(m.read({"REPORT.BAK"}, "[1]"), "draft");
    EXPECT_EQ(m.read({"REPORT.BAK"}, "[2]"), "final");
    EXPECT_EQ(m.versions({"REPORT"}).size(), 2u);
}

TEST_F(FormsTest, AllVersionsNameTheVersionsThatLiveAfterAnErasure) {
    m.put({"DIR", "A.DAT"}, "fourth", 0x4000, 0x0A64);
    ASSERT_EQ(m.store().eradicate({"DIR", "A.DAT"}, false), volume::Code::Ok);  // 4 gone
    m.put({"DIR", "A.DAT"}, "fifth", 0x5000, 0x0A65);
    m.drive().volume().changed();
    ASSERT_EQ(m.promote({"E:\\DIR\\A.DAT[*]", "D:\\B.DAT"}), 1);  // shared, but across drives
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_EQ(opened(), (std::vector<std::string>{"E:\\DIR\\A.DAT[1]", "E:\\DIR\\A.DAT[2]",
                                                  "E:\\DIR\\A.DAT[3]", "E:\\DIR\\A.DAT[5]"}));
    EXPECT_EQ(m.read({"B.DAT"}, "", 'D'), "fifth");
    EXPECT_EQ(m.versions({"B.DAT"}, 'D').size(), 4u);
}

TEST_F(FormsTest, AllVersionsOfAMissingFileEndSilently) {
    ASSERT_EQ(m.promote({"E:\\DIR\\NONE.DAT[*]", "E:\\B.DAT"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    auto asked = m.callsOf(0x44, 0x04);
    ASSERT_EQ(asked.size(), 2u);  // the first query, and the one whose failure ends it
    EXPECT_TRUE(asked[0].carry);
    EXPECT_TRUE(asked[1].carry);
    EXPECT_TRUE(m.callsOf(0x3D).empty());
    EXPECT_TRUE(m.versions({"B.DAT"}).empty());
}

TEST_F(FormsTest, AllVersionsOfADirectoryEndSilently) {
    ASSERT_EQ(m.promote({"E:\\DIR[*]", "E:\\B.DAT"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_TRUE(m.callsOf(0x3D).empty());
    EXPECT_TRUE(m.callsOf(0x44, 0x05).empty());
}

// The first failing copy ends the form; the versions promoted before it stay.
TEST_F(FormsTest, AllVersionsStopAtTheFirstFailingCopy) {
    m.failCall(0x3D, 2, 5);  // the second source cannot be opened: access denied
    ASSERT_EQ(m.promote({"E:\\DIR\\A.DAT[*]", "E:\\B.DAT", "/NOSHR"}), 1);
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgAccessDenied)});
    EXPECT_EQ(m.callsOf(0x44, 0x04).size(), 3u);  // first, index 3, index 2: no more
    EXPECT_EQ(opened().size(), 2u);
    auto v = m.versions({"B.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(m.read({"B.DAT"}), "first");
}

TEST_F(FormsTest, AllVersionsStopWhenTheDriverRefusesAShare) {
    // The target is a directory: the driver refuses the first share.
    ASSERT_EQ(m.promote({"E:\\DIR\\A.DAT[*]", "E:\\DIR"}), 1);
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgAccessDenied)});
    EXPECT_EQ(m.callsOf(0x44, 0x05).size(), 1u);
    EXPECT_EQ(m.callsOf(0x44, 0x04).size(), 2u);
}

}  // namespace
