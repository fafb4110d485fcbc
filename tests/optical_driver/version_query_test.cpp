// The version enumeration (INT 21h AX=4404h, request code 1): the entry answers, the
// version answers newest first, next file, the count-down by versionIndex, and the
// search texts and refusals, all checked in the packet's bytes.
#include <gtest/gtest.h>

#include "optical_machine.h"

namespace {

using optical_test::OpticalMachine;
using optical_test::putFar;
using optical_test::putText;
using optical_test::scratchBytes;
using pc::DosError;

constexpr uint8_t kNextVersion = 3, kNextFile = 2;

// One search: its VersionQuery at `at`, its VersionEntry 0x40 bytes on, its search
// text 0x80 bytes on.
class Search {
  public:
    Search(OpticalMachine& m, uint16_t at = 0) : m_(m), at_(at) {}

    void start(const std::string& text, uint8_t attributes = 0x17) {
        std::memset(q(), 0, 30);
        std::memset(entry(), 0, 36);
        q()[0] = 1;
        q()[2] = kNextVersion;
        q()[3] = attributes;
        putFar(q() + 12, putText(static_cast<uint16_t>(at_ + 0x80), text));
        pc::putLe16(q() + 16, static_cast<uint16_t>(text.size()));
        putFar(q() + 18, optical_test::scratchAddress(static_cast<uint16_t>(at_ + 0x40)));
    }
    DosError query(uint8_t subfunction, uint16_t versionIndex = 0) {
        q()[2] = subfunction;
        pc::putLe16(q() + 10, versionIndex);
        return m_.request(true, 30, at_);
    }
    // The listing's next-file step: the program sets `version` to 1 after each one.
    DosError nextFile() {
        DosError e = query(kNextFile);
        pc::putLe16(q() + 8, 1);
        return e;
    }

    uint8_t* q() { return scratchBytes(at_); }
    uint8_t* entry() { return scratchBytes(static_cast<uint16_t>(at_ + 0x40)); }
    uint8_t attributes() { return q()[3]; }
    uint8_t status() { return q()[4]; }
    uint16_t count() { return pc::le16(q() + 6); }
    uint16_t version() { return pc::le16(q() + 8); }
    uint32_t size() { return pc::le32(q() + 22); }
    uint16_t time() { return pc::le16(q() + 26); }
    uint16_t date() { return pc::le16(q() + 28); }
    std::string name() { return reinterpret_cast<const char*>(entry() + 16); }

    // The names a whole search reports, first query and next-file steps.
    std::vector<std::string> names(const std::string& text, uint8_t attributes = 0x17) {
        start(text, attributes);
        std::vector<std::string> out;
        for (DosError e = query(kNextVersion); e == DosError::None; e = nextFile())
            out.push_back(name());
        return out;
    }

  private:
    OpticalMachine& m_;
    uint16_t at_;
};

struct VersionQueryTest : ::testing::Test {
    VersionQueryTest() {
        m.write({"A.DAT"}, "one", 0x6000, 0x0A61);
        m.write({"A.DAT"}, "two!", 0x6100, 0x0A62);
        m.write({"A.DAT"}, "three", 0x6200, 0x0A63);
        m.makeDirectory({"SUB"}, 0x5000, 0x0A50);
        m.write({"B"}, "bee", 0x7000, 0x0A70);
        m.write({"C.TXT"}, "complete", 0x7100, 0x0A71);
        m.write({"C.TXT"}, "cut off", 0x7200, 0x0A72, false);  // never closed
        m.write({"SUB", "INNER.DAT"}, "inner", 0x7300, 0x0A73);
    }
    OpticalMachine m;
    Search s{m};
};

TEST_F(VersionQueryTest, FirstAnswerIsTheEntryWithItsCountByteForByte) {
    s.start("E:\\*.*");
    s.q()[1] = 0xAA;  // reserved bytes are never written
    s.q()[5] = 0xBB;
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    const uint8_t* q = s.q();
    // Far pointers into scratch memory, whose segment's low byte is 0.
    static_assert((testing_support::kScratchSegment & 0xFF) == 0);
    constexpr uint8_t kSeg = testing_support::kScratchSegment >> 8;
    const uint8_t expected[30] = {1,    0xAA, 3,    0x20, 0,    0xBB, 3,    0,    1,    0,
                                  0,    0,    0x80, 0,    0x00, kSeg, 6,    0,    0x40, 0,
                                  0x00, kSeg, 5,    0,    0,    0,    0x00, 0x62, 0x63, 0x0A};
    EXPECT_EQ(std::vector<uint8_t>(q, q + 30), std::vector<uint8_t>(expected, expected + 30));
    const uint8_t name[20] = {'A', '.', 'D', 'A', 'T'};
    EXPECT_EQ(std::vector<uint8_t>(s.entry() + 16, s.entry() + 36),
              std::vector<uint8_t>(name, name + 20));
}

TEST_F(VersionQueryTest, CountFormWalksEntriesWithTheirNewestVersion) {
    s.start("E:\\*.*");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.name(), "A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);  // the newest version
    EXPECT_EQ(s.version(), 3);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s.time(), 0x6200);
    EXPECT_EQ(s.date(), 0x0A63);
    EXPECT_EQ(s.status(), 0);

    ASSERT_EQ(s.nextFile(), DosError::None);
    EXPECT_EQ(s.name(), "SUB");
    EXPECT_EQ(s.attributes(), 0x10);
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.time(), 0x5000);
    EXPECT_EQ(s.date(), 0x0A50);
    // A directory has no versions to report.
    EXPECT_EQ(s.query(kNextVersion), DosError::NoMoreFiles);

    ASSERT_EQ(s.nextFile(), DosError::None);
    EXPECT_EQ(s.name(), "B");
    EXPECT_EQ(s.attributes(), 0x20);
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.version(), 1);
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.size(), 3u);

    ASSERT_EQ(s.nextFile(), DosError::None);
    EXPECT_EQ(s.name(), "C.TXT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.version(), 2);
    EXPECT_NE(s.status(), 0);  // incomplete: its handle was never closed
    EXPECT_EQ(s.size(), 7u);   // with the bytes that reached it
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.version(), 1);
    EXPECT_EQ(s.status(), 0);

    EXPECT_EQ(s.nextFile(), DosError::NoMoreFiles);
    EXPECT_EQ(s.nextFile(), DosError::NoMoreFiles);
    EXPECT_EQ(s.query(kNextVersion), DosError::NoMoreFiles);
}

TEST_F(VersionQueryTest, AllVersionsComeNewestFirstAndThenFail) {
    s.start("E:\\A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    std::vector<std::pair<uint16_t, uint32_t>> seen;
    while (s.query(kNextVersion) == DosError::None) seen.push_back({s.version(), s.size()});
    EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, uint32_t>>{{3, 5}, {2, 4}, {1, 3}}));
    EXPECT_EQ(s.query(kNextVersion), DosError::NoMoreFiles);
}

TEST_F(VersionQueryTest, AVersionAddedDuringTheWalkNeitherRepeatsNorSkipsOne) {
    s.start("E:\\A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.version(), 3);
    m.write({"A.DAT"}, "four", 0, 0x21);  // version 4 now heads the list
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.version(), 2);
    EXPECT_EQ(s.count(), 4);
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.version(), 1);
    EXPECT_EQ(s.query(kNextVersion), DosError::NoMoreFiles);
}

TEST_F(VersionQueryTest, IndexedQueriesCountDownAndIndexZeroThenFails) {
    // As PROMOTE asks for every version: N from the first answer, then N .. 1, then 0.
    s.start("E:\\A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    uint16_t n = s.count();
    ASSERT_EQ(n, 3);
    std::vector<uint16_t> versions;
    for (uint16_t index = n; index >= 1; --index) {
        ASSERT_EQ(s.query(kNextVersion, index), DosError::None);
        EXPECT_EQ(s.count(), 3);
        versions.push_back(s.version());
    }
    EXPECT_EQ(versions, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(s.query(kNextVersion, 0), DosError::NoMoreFiles);
    EXPECT_EQ(s.query(kNextVersion, 0), DosError::NoMoreFiles);

    // An index past the count fails, and so does index 0 right after it.
    s.start("E:\\A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.query(kNextVersion, 4), DosError::NoMoreFiles);
    EXPECT_EQ(s.query(kNextVersion, 0), DosError::NoMoreFiles);
    // Index 0 with no indexed query before it is the next version, newest first.
    s.start("E:\\A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    ASSERT_EQ(s.query(kNextVersion, 0), DosError::None);
    EXPECT_EQ(s.version(), 3);
}

TEST_F(VersionQueryTest, IndexesFollowTheLiveVersionsAfterAnErasure) {
    ASSERT_EQ(m.drive().volume().store().eradicate({"A.DAT"}, false), volume::Code::Ok);
    m.drive().volume().changed();
    s.start("E:\\A.DAT");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.count(), 2);
    ASSERT_EQ(s.query(kNextVersion, 1), DosError::None);
    EXPECT_EQ(s.version(), 2);
    ASSERT_EQ(s.query(kNextVersion, 2), DosError::None);
    EXPECT_EQ(s.version(), 1);
}

TEST_F(VersionQueryTest, SearchTextsSelectEntries) {
    struct Case {
        std::string text;
        uint8_t attributes;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"E:\\*.*", 0x17, {"A.DAT", "SUB", "B", "C.TXT"}},
        {"\\*.*", 0x17, {"A.DAT", "SUB", "B", "C.TXT"}},
        {"e:\\*.*", 0x17, {"A.DAT", "SUB", "B", "C.TXT"}},
        {"E:\\*.*", 0x07, {"A.DAT", "B", "C.TXT"}},  // directories only when asked for
        {"E:\\?.DAT", 0x17, {"A.DAT"}},
        {"E:\\B", 0x17, {"B"}},
        {"E:\\B.*", 0x17, {"B"}},
        {"E:\\*", 0x17, {"SUB", "B"}},  // no extension
        {"E:\\*.TXT", 0x17, {"C.TXT"}},
        {"E:\\SUB\\*.*", 0x17, {"INNER.DAT"}},
        {"E:\\SUB\\..\\SUB\\.\\INNER.DAT", 0x17, {"INNER.DAT"}},
        {"E:\\SUB", 0x17, {"SUB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(s.names(c.text, c.attributes), c.names);
    }
}

TEST_F(VersionQueryTest, TheSearchTextIsTakenByItsLength) {
    s.start("E:\\B.DAT");
    pc::putLe16(s.q() + 16, 4);  // "E:\B"
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    EXPECT_EQ(s.name(), "B");
}

TEST_F(VersionQueryTest, RefusalsLeaveThePacketAsItWas) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(Search&)> spoil;
        DosError error;
    };
    auto none = [](Search&) {};
    const Case cases[] = {
        {"no match", "E:\\NONE.*", none, DosError::FileNotFound},
        {"missing directory", "E:\\NODIR\\*.*", none, DosError::PathNotFound},
        {"a file as directory", "E:\\A.DAT\\*.*", none, DosError::PathNotFound},
        {"wild card in a directory", "E:\\S*\\*.*", none, DosError::PathNotFound},
        {"another drive", "D:\\*.*", none, DosError::InvalidDrive},
        {"a version suffix", "E:\\A.DAT[2]", none, DosError::PathNotFound},
        {"no name", "E:\\", none, DosError::FileNotFound},
        {"unknown subfunction", "E:\\*.*", [](Search& s) { s.q()[2] = 1; },
         DosError::InvalidFunction},
        {"entry area past its segment", "E:\\*.*",
         [](Search& s) {
             putFar(s.q() + 18, {0xFFF0, 0x3000});
         },
         DosError::InvalidData},
        {"search text past its segment", "E:\\*.*",
         [](Search& s) { pc::putLe16(s.q() + 16, 0xFFFF); }, DosError::InvalidData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.start(c.text);
        c.spoil(s);
        std::vector<uint8_t> before(s.q(), s.q() + 30), entry(s.entry(), s.entry() + 36);
        EXPECT_EQ(m.request(true, 30), c.error);
        EXPECT_EQ(std::vector<uint8_t>(s.q(), s.q() + 30), before);
        EXPECT_EQ(std::vector<uint8_t>(s.entry(), s.entry() + 36), entry);
    }
    EXPECT_EQ(m.request(true, 29), DosError::BadLength);
}

TEST_F(VersionQueryTest, AQueryWithoutASearchBehindItFindsNothing) {
    // Not a first query (version 1), and private bytes the driver never wrote.
    s.start("E:\\*.*");
    pc::putLe16(s.q() + 8, 1);
    EXPECT_EQ(s.query(kNextVersion), DosError::NoMoreFiles);
    EXPECT_EQ(s.query(kNextFile), DosError::NoMoreFiles);
    // A cursor altered after the driver wrote it is not followed.
    s.start("E:\\*.*");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    s.entry()[4] ^= 0x01;
    EXPECT_EQ(s.query(kNextFile), DosError::NoMoreFiles);
    // Nor is one carried over to another search text.
    s.start("E:\\*.*");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    putFar(s.q() + 12, putText(0x80, "E:\\SUB\\*.*"));
    pc::putLe16(s.q() + 16, 10);
    EXPECT_EQ(s.query(kNextFile), DosError::NoMoreFiles);
}

TEST_F(VersionQueryTest, SearchesWithTheirOwnEntryAreasDoNotDisturbEachOther) {
    Search other(m, 0x400);
    s.start("E:\\*.*");
    other.start("E:\\*.*");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    ASSERT_EQ(s.nextFile(), DosError::None);
    ASSERT_EQ(other.query(kNextVersion), DosError::None);
    EXPECT_EQ(other.name(), "A.DAT");
    ASSERT_EQ(s.nextFile(), DosError::None);
    EXPECT_EQ(s.name(), "B");
    ASSERT_EQ(other.nextFile(), DosError::None);
    EXPECT_EQ(other.name(), "SUB");
}

TEST_F(VersionQueryTest, NewFilesMadeDuringASearchAreFoundByIt) {
    s.start("E:\\*.*");
    ASSERT_EQ(s.query(kNextVersion), DosError::None);
    m.write({"D.NEW"}, "new", 0, 0x21);
    std::vector<std::string> rest;
    while (s.nextFile() == DosError::None) rest.push_back(s.name());
    EXPECT_EQ(rest, (std::vector<std::string>{"SUB", "B", "C.TXT", "D.NEW"}));
}

TEST(VersionQueryUninitialisedTest, AVolumeNeverInitialisedIsNotReady) {
    OpticalMachine m(optical_test::kCapacity, false);
    Search s(m);
    s.start("E:\\*.*");
    EXPECT_EQ(s.query(kNextVersion), DosError::DriveNotReady);
}

}  // namespace
