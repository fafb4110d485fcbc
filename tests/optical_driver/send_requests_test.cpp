// The packets the program sends (INT 21h AX=4405h): initialisation, eradication and
// shared copy, read byte for byte from the PC's memory, and their refusals.
#include <gtest/gtest.h>

#include "optical_machine.h"

namespace {

using optical_test::OpticalMachine;
using optical_test::putFar;
using optical_test::putText;
using optical_test::scratchBytes;
using pc::DosError;

// The packet is built at scratch offset 0 and takes 46 bytes at most, so texts at 0x200 and 0x300
// stay clear of it. The gap of 0x100 between the two leaves room for a first text of 255
// characters and a terminator.
constexpr uint16_t kTextOffset = 0x200;
constexpr uint16_t kSecondTextOffset = 0x300;

// InitRequest as the program builds it: the fixed values, the clock words, the label.
void putInitRequest(uint16_t time, uint16_t date, const std::string& label) {
    // 26 values are listed, so C++ zeroes bytes 26 to 45, which are the label field. Byte 0 is the
    // request code, 2.
    const uint8_t fixed[46] = {2,    0,    0, 0, 0, 0, 0x17, 0, 1, 0, 0xCC, 0x42, 0x00,
                               0x02, 0x54, 0, 6, 0, 1, 1,    1, 1, 1, 0,    1,    0};
    std::memcpy(scratchBytes(), fixed, sizeof fixed);
    // The clock words go in low byte first over bytes 2 to 5, which the table leaves at zero: a
    // time of 0x73C5 is stored as C5 73.
    pc::putLe16(scratchBytes(2), time);
    pc::putLe16(scratchBytes(4), date);
    // No terminator is copied; the zeros already in the field end the label, and an empty label
    // leaves it all zero. The field has 20 bytes and nothing here checks the size, so a longer
    // label would run past the packet.
    std::memcpy(scratchBytes(26), label.data(), label.size());
}

// Builds the ten-byte packet of request code 1: scope in byte 1, a far pointer to the path at 4
// and its length at 8. The length leaves out the terminator, so "\DIR\A.DAT" gives 10. Scope 2
// stands for the newest version and 3 for all of them.
void putEradicateRequest(uint8_t scope, const std::string& text) {
    std::memset(scratchBytes(), 0, 10);
    scratchBytes()[0] = 1;
    scratchBytes()[1] = scope;
    putFar(scratchBytes(4), putText(kTextOffset, text));
    pc::putLe16(scratchBytes(8), static_cast<uint16_t>(text.size()));
}

// Builds the ten-byte packet of request code 3, with far pointers to the source at 2 and the
// target at 6. The fields cover all ten bytes, so nothing needs clearing first. It carries no
// lengths, so the end of each text has to be found by its terminator.
void putShareRequest(uint8_t keepDate, const std::string& source, const std::string& target) {
    scratchBytes()[0] = 3;
    scratchBytes()[1] = keepDate;
    putFar(scratchBytes(2), putText(kTextOffset, source));
    putFar(scratchBytes(6), putText(kSecondTextOffset, target));
}

// Returns a copy, so a packet saved before a request can be compared with memory after it.
std::vector<uint8_t> packetBytes(uint16_t length) {
    return {scratchBytes(), scratchBytes() + length};
}

TEST(InitRequestTest, InitialisesABlankVolumeWithOrWithoutALabel) {
    struct Case {
        std::string label;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"ARCHIVE01", "ARCHIVE01"},
        {"B", "B"},
        {"", std::nullopt},
        {"lower", "LOWER"},  // labels are kept in upper case, as DOS keeps them
        {"ELEVEN CHRS", "ELEVEN CHRS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The second argument leaves the volume uninitialised. Each label gets its own machine,
        // since one that had already been initialised would no longer be blank.
        OpticalMachine m(optical_test::kCapacity, false);
        // In DOS's packed form 0x73C5 is 14:30:10 and 0x0E65 is 5 March 1987.
        putInitRequest(0x73C5, 0x0E65, c.label);
        std::vector<uint8_t> sent = packetBytes(46);
        EXPECT_EQ(m.request(false, 46), DosError::None);
        EXPECT_EQ(packetBytes(46), sent);  // a sent packet is only read
        EXPECT_TRUE(m.drive().volume().ready());
        std::optional<std::string> label = m.drive().volumeLabel();
        if (c.expected) {
            EXPECT_EQ(label, c.expected);
        } else {
            // An empty label may be reported as no label or as an empty one; both count as
            // unlabelled.
            EXPECT_TRUE(!label || label->empty());
        }
        // Listing the root, the empty path, shows that the new volume can be used and does not
        // merely report itself ready.
        EXPECT_TRUE(m.drive().list(optical_test::dosPath({})).ok());
    }
}

TEST(InitRequestTest, RefusesToReinitialiseAVolumeThatHoldsData) {
    OpticalMachine m;
    // This one file is what makes the volume hold data; the request below is otherwise well
    // formed.
    m.write({"KEEP.DAT"}, "precious", 0, 0x21);
    putInitRequest(0, 0x21, "NEW");
    EXPECT_EQ(m.request(false, 46), DosError::AccessDenied);
    // The refusal must come before anything is changed, so both the file and the label the machine
    // started with are looked at.
    EXPECT_EQ(m.read({"KEEP.DAT"}, ""), "precious");
    EXPECT_EQ(m.drive().volumeLabel(), "TESTVOL");
}

TEST(InitRequestTest, RefusesLabelsADosVolumeCannotCarry) {
    // In turn: a dot, twelve characters, a wild card and a control character. With "ELEVEN CHRS"
    // accepted above, the limit is pinned between 11 and 12 characters.
    for (std::string label : {"MY.DISK", "TWELVE CHARS", "A*B", "TAB\tX"}) {
        SCOPED_TRACE(label);
        OpticalMachine m(optical_test::kCapacity, false);
        putInitRequest(0, 0x21, label);
        EXPECT_EQ(m.request(false, 46), DosError::InvalidData);
        EXPECT_FALSE(m.drive().volume().ready());
    }
}

// DIR\A.DAT gets versions 1, 2 and 3 in the order of the writes, and B.DAT a single one. The
// framework builds a new fixture for each test, so an erasure in one is not seen by the next.
struct EradicateFixture : ::testing::Test {
    EradicateFixture() {
        m.makeDirectory({"DIR"});
        m.write({"DIR", "A.DAT"}, "one", 0, 0x21);
        m.write({"DIR", "A.DAT"}, "two", 0, 0x21);
        m.write({"DIR", "A.DAT"}, "three", 0, 0x21);
        m.write({"B.DAT"}, "bee", 0, 0x21);
    }
    OpticalMachine m;
};

TEST_F(EradicateFixture, LatestScopeErasesTheNewestVersionOnly) {
    putEradicateRequest(2, "\\DIR\\A.DAT");
    std::vector<uint8_t> sent = packetBytes(10);
    EXPECT_EQ(m.request(false, 10), DosError::None);
    EXPECT_EQ(packetBytes(10), sent);
    // With version 3 gone the plain name falls back to version 2. The older versions keep their
    // numbers, so "[1]" still finds the first text.
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, ""), "two");
    DosError error;
    m.read({"DIR", "A.DAT"}, "[3]", &error);
    EXPECT_EQ(error, DosError::FileNotFound);
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, "[1]"), "one");
}

TEST_F(EradicateFixture, AllScopeErasesEveryVersion) {
    putEradicateRequest(3, "\\DIR\\A.DAT");
    EXPECT_EQ(m.request(false, 10), DosError::None);
    // The empty suffix asks for the newest version, so the plain name must fail along with each
    // number.
    for (std::string suffix : {"", "[1]", "[2]", "[3]"}) {
        DosError error;
        m.read({"DIR", "A.DAT"}, suffix, &error);
        EXPECT_EQ(error, DosError::FileNotFound) << suffix;
    }
    EXPECT_EQ(m.read({"B.DAT"}, ""), "bee");
}

// The driver keeps the last listing and the last file's versions at hand; an erasure
// must drop them, or a file looked at earlier in the run would outlive its versions.
TEST_F(EradicateFixture, AFileSeenBeforeItsErasureIsGoneAfterIt) {
    // This read and the listing below are made for their side effect: they give the driver
    // something to remember. Without them the checks after the erasure would pass even if stale
    // answers were kept.
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, ""), "three");
    auto listed = m.drive().list(optical_test::dosPath({"DIR"}));
    ASSERT_TRUE(listed.ok());
    // Three versions of one file make a single directory entry.
    ASSERT_EQ(listed.value.size(), 1u);

    putEradicateRequest(3, "\\DIR\\A.DAT");
    EXPECT_EQ(m.request(false, 10), DosError::None);
    DosError error;
    m.read({"DIR", "A.DAT"}, "", &error);
    EXPECT_EQ(error, DosError::FileNotFound);
    // Losing its last version must also take the name out of the directory, not just make the open
    // fail.
    listed = m.drive().list(optical_test::dosPath({"DIR"}));
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed.value.empty());
}

TEST_F(EradicateFixture, TheTextIsTakenByItsLengthAndMayCarryTheDrive) {
    // pathLength counts the characters; what follows them is not part of the name.
    putEradicateRequest(2, "\\B.DATXYZ");
    // Cuts the nine characters of "\B.DATXYZ" to the six of "\B.DAT". If the driver read on to the
    // terminator it would look for B.DATXYZ and find nothing.
    pc::putLe16(scratchBytes(8), 6);
    EXPECT_EQ(m.request(false, 10), DosError::None);
    // B.DAT had one version, so erasing the newest leaves none.
    EXPECT_EQ(m.versions({"B.DAT"}).size(), 0u);

    // Drive letter and path are in lower case here, so the match must ignore case. Version 3 goes
    // and "two" becomes the newest.
    putEradicateRequest(2, "e:\\dir\\a.dat");
    EXPECT_EQ(m.request(false, 10), DosError::None);
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, ""), "two");
}

TEST_F(EradicateFixture, RefusalsAndTheirErrors) {
    struct Case {
        const char* what;
        uint8_t scope;
        std::string text;
        DosError error;
    };
    // The rows share one machine, which works because a refused request changes nothing. The
    // suffix row names a version that exists and still fails: this request picks versions by
    // scope, not by suffix. The last row names an existing file, so its error can only come from
    // the scope.
    const Case cases[] = {
        {"missing file", 2, "\\DIR\\NONE.DAT", DosError::FileNotFound},
        {"missing directory", 2, "\\NODIR\\A.DAT", DosError::PathNotFound},
        {"a directory", 3, "\\DIR", DosError::AccessDenied},
        {"the root", 3, "\\", DosError::AccessDenied},
        {"wild cards", 3, "\\DIR\\*.DAT", DosError::PathNotFound},  // as DOS cleans names
        {"a version suffix", 2, "\\DIR\\A.DAT[2]", DosError::FileNotFound},
        {"another drive", 2, "D:\\B.DAT", DosError::InvalidDrive},
        {"no root", 2, "B.DAT", DosError::PathNotFound},
        {"unknown scope", 1, "\\B.DAT", DosError::InvalidData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putEradicateRequest(c.scope, c.text);
        EXPECT_EQ(m.request(false, 10), c.error);
    }
    // The counts are those the fixture made, so no row erased anything before it was refused.
    EXPECT_EQ(m.versions({"DIR", "A.DAT"}).size(), 3u);
    EXPECT_EQ(m.versions({"B.DAT"}).size(), 1u);
}

// Each version has its own time and date, so a date found on a copy tells which version it came
// from. 0x0A67, 0x0A68 and 0x0A69 are 7, 8 and 9 March 1985 in DOS's packed form.
struct ShareFixture : ::testing::Test {
    ShareFixture() {
        m.makeDirectory({"DIR"});
        m.write({"DIR", "A.DAT"}, "one", 0x1000, 0x0A67);
        m.write({"DIR", "A.DAT"}, "two", 0x2000, 0x0A68);
        m.write({"DIR", "A.DAT"}, "three", 0x3000, 0x0A69);
    }
    OpticalMachine m;
};

TEST_F(ShareFixture, ANumberedVersionBecomesTheTargetsNewestKeepingItsDate) {
    // Source and target are the same file: version 2 is put on top of versions 1 to 3 as version
    // 4, and the old version 2 stays where it was.
    putShareRequest(1, "E:\\DIR\\A.DAT[2]", "E:\\DIR\\A.DAT");
    std::vector<uint8_t> sent = packetBytes(10);
    EXPECT_EQ(m.request(false, 10), DosError::None);
    EXPECT_EQ(packetBytes(10), sent);
    auto versions = m.versions({"DIR", "A.DAT"});
    ASSERT_EQ(versions.size(), 4u);
    // The list runs newest first, so index 0 is the version just made. Its time and date are those
    // of version 2 because the packet's keepDate byte is 1.
    EXPECT_EQ(versions[0].number, 4);
    EXPECT_EQ(versions[0].time, 0x2000);
    EXPECT_EQ(versions[0].date, 0x0A68);
    EXPECT_EQ(m.read({"DIR", "A.DAT"}, ""), "two");
}

TEST_F(ShareFixture, NoDataMovesForASharedVersion) {
    const std::string big(100000, 'b');
    m.write({"BIG.DAT"}, big, 0, 0x21);
    // Taken after BIG.DAT is written, so the cost of its own bytes is not counted below.
    uint64_t freeBefore = m.drive().volume().store().freeBytes();
    putShareRequest(1, "E:\\BIG.DAT[1]", "E:\\COPY.DAT");
    EXPECT_EQ(m.request(false, 10), DosError::None);
    // Some space may go on bookkeeping, but less than 10000 bytes for a file of 100000. The
    // subtraction is unsigned: if free space had grown, the result would wrap to a huge number and
    // fail the check.
    EXPECT_LT(freeBefore - m.drive().volume().store().freeBytes(), big.size() / 10);
    EXPECT_EQ(m.read({"COPY.DAT"}, ""), big);
}

TEST_F(ShareFixture, TheLatestVersionGoesToANewFileWithTheCurrentDate) {
    // "[.]" names the newest version without its number, and a keepDate of 0 asks for the current
    // date in place of the source's.
    putShareRequest(0, "E:\\DIR\\A.DAT[.]", "E:\\B.DAT");
    EXPECT_EQ(m.request(false, 10), DosError::None);
    auto versions = m.versions({"B.DAT"});
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(m.read({"B.DAT"}, ""), "three");
    EXPECT_NE(versions[0].date, 0x0A69);  // today, not 1985
    // The top seven bits of a DOS date count years from 1980. 0x0A69 >> 9 is 5, for 1985, while a
    // clock set to 2020 or later gives at least 40.
    EXPECT_GE(versions[0].date >> 9, 2020 - 1980);
}

TEST_F(ShareFixture, RefusalsAndTheirErrors) {
    struct Case {
        const char* what;
        std::string source, target;
        DosError error;
    };
    // A well-formed suffix with no version behind it, such as [9] or [0], is a missing file, while
    // one that cannot be parsed, [X], is a path error. The rows about the target use a source that
    // exists, so their error comes from the target.
    const Case cases[] = {
        {"missing version", "E:\\DIR\\A.DAT[9]", "E:\\B.DAT", DosError::FileNotFound},
        {"missing file", "E:\\DIR\\X.DAT[.]", "E:\\B.DAT", DosError::FileNotFound},
        {"missing source directory", "E:\\NODIR\\A.DAT[1]", "E:\\B.DAT", DosError::PathNotFound},
        {"missing target directory", "E:\\DIR\\A.DAT[1]", "E:\\NODIR\\B.DAT",
         DosError::PathNotFound},
        {"a version for the target", "E:\\DIR\\A.DAT[1]", "E:\\B.DAT[2]", DosError::AccessDenied},
        {"a directory as target", "E:\\DIR\\A.DAT[1]", "E:\\DIR", DosError::AccessDenied},
        {"a directory as source", "E:\\DIR[.]", "E:\\B.DAT", DosError::AccessDenied},
        {"malformed suffix", "E:\\DIR\\A.DAT[X]", "E:\\B.DAT", DosError::PathNotFound},
        {"version zero", "E:\\DIR\\A.DAT[0]", "E:\\B.DAT", DosError::FileNotFound},
        {"wild card target", "E:\\DIR\\A.DAT[1]", "E:\\*.DAT", DosError::PathNotFound},
        {"a name too long for DOS", "E:\\DIR\\A.DAT[1]", "E:\\" + std::string(130, 'X'),
         DosError::PathNotFound},
        {"another drive", "E:\\DIR\\A.DAT[1]", "D:\\B.DAT", DosError::InvalidDrive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putShareRequest(1, c.source, c.target);
        EXPECT_EQ(m.request(false, 10), c.error);
    }
    // No row may add a version to the source or leave a B.DAT behind, even where the source was
    // found before the target was refused.
    EXPECT_EQ(m.versions({"DIR", "A.DAT"}).size(), 3u);
    EXPECT_TRUE(m.versions({"B.DAT"}).empty());
}

// Every pointer and length of a packet is checked against memory before use.
TEST(PacketMemoryTest, PointersAndLengthsOutsideMemoryAreRefused) {
    OpticalMachine m;
    m.write({"A.DAT"}, "data", 0, 0x21);
    pc::optical::OpticalDrive& drive = m.drive();
    // Goes straight to the driver's deviceControl, so a test can pick the packet's address as well
    // as its length.
    auto send = [&](pc::FarAddress at, uint16_t length) {
        return drive.deviceControl(false, at, length);
    };

    // The packet itself running past its segment or the address space.
    putEradicateRequest(2, "\\A.DAT");
    // Puts a valid packet at the odd address, so the refusal must come from its place and not its
    // contents. 0xFFFA + 10 is 0x10004, four bytes past the end of a 64 KB segment.
    std::memcpy(pc::memory().base() + pc::linearOf({0xFFFA, testing_support::kScratchSegment}),
                scratchBytes(), 10);
    EXPECT_EQ(send({0xFFFA, testing_support::kScratchSegment}, 10), DosError::InvalidData);
    // 0xFFF8 + 10 is 0x10002, and in segment 0xFFFF the end of the segment is also the highest
    // address real mode can form.
    EXPECT_EQ(send({0xFFF8, 0xFFFF}, 10), DosError::InvalidData);
    // A length shorter than the packet.
    EXPECT_EQ(send(optical_test::scratchAddress(0), 9), DosError::BadLength);
    // A length of zero gets the same error as one that is a byte short.
    EXPECT_EQ(send(optical_test::scratchAddress(0), 0), DosError::BadLength);

    struct Case {
        const char* what;
        std::function<void()> build;
        uint16_t length;
    };
    // Each builder makes a valid packet first and then spoils one pointer or length, so the error
    // can be laid to that field.
    const Case cases[] = {
        {"eradicate text past its segment",
         [] {
             putEradicateRequest(2, "\\A.DAT");
             // 0xFFFE leaves two bytes in the segment for a text of six characters.
             putFar(scratchBytes(4), {0xFFFE, 0x3000});
         },
         10},
        {"eradicate length running past the segment",
         [] {
             putEradicateRequest(2, "\\A.DAT");
             // The text starts at 0x200, so a length of 0xFFFF would end at 0x101FF, beyond the
             // segment.
             pc::putLe16(scratchBytes(8), 0xFFFF);
         },
         10},
        {"share source without a terminator in its segment",
         [] {
             putShareRequest(1, "\\A.DAT[1]", "\\B.DAT");
             // Fills the last 64 bytes of the segment, 0xFFC0 to 0xFFFF, with letters. The search
             // for a terminator must stop at the segment's end and neither wrap round nor run on.
             std::memset(pc::memory().base() + pc::linearOf({0xFFC0, 0x3000}), 'A', 0x40);
             putFar(scratchBytes(2), {0xFFC0, 0x3000});
         },
         10},
        {"share target beyond the address space",
         [] {
             putShareRequest(1, "\\A.DAT[1]", "\\B.DAT");
             // The last byte real mode can address is made a letter; a zero there would end the
             // text at once and make it an empty name instead.
             pc::memory().write8(pc::linearOf({0xFFFF, 0xFFFF}), 'A');
             putFar(scratchBytes(6), {0xFFFF, 0xFFFF});
         },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.build();
        EXPECT_EQ(m.request(false, c.length), DosError::InvalidData);
    }
    EXPECT_EQ(m.versions({"A.DAT"}).size(), 1u);
    EXPECT_TRUE(m.versions({"B.DAT"}).empty());
}

TEST(PacketMemoryTest, UnknownRequestCodesAreInvalidFunctions) {
    OpticalMachine m;
    // Sending knows codes 1, 2 and 3, so these lie on either side. The length of 46 suits the
    // longest packet, so the length cannot be the cause of the error.
    for (uint8_t code : {0, 4, 0xFF}) {
        std::memset(scratchBytes(), 0, 64);
        scratchBytes()[0] = code;
        EXPECT_EQ(m.request(false, 46), DosError::InvalidFunction) << int(code);
    }
    // In the receiving direction code 1 alone is known: 2 and 3 are valid requests when sent but
    // must be refused here.
    for (uint8_t code : {0, 2, 3}) {
        std::memset(scratchBytes(), 0, 64);
        scratchBytes()[0] = code;
        EXPECT_EQ(m.request(true, 30), DosError::InvalidFunction) << int(code);
    }
}

}  // namespace
