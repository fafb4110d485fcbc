// What the emulated PC must do for PROMOTE, through DOS as the program calls it: a
// version opened by its suffix stays that version while a new version of the same file
// is written; creating a file starts a new version; a date and time set on a version
// being written is the one it keeps; a shared copy moves no data bytes and carries the
// source's stamp or the clock's; a version cut short is withdrawn, never completed.
#include <gtest/gtest.h>

#include "optical/copy_version.h"
#include "platform/data_segment.h"
#include "platform/registers.h"
#include "platform/runtime.h"
#include "promote/promote_machine.h"

namespace {

using promote_test::kClockDate;
using promote_test::kClockTime;
using promote_test::pattern;
using promote_test::PromoteMachine;

class DriverTest : public testing::Test {
  protected:
    void SetUp() override {
        m.boot();
        m.put({"A.DAT"}, older, 0x1000, 0x0A61);
        m.put({"A.DAT"}, newer, 0x2000, 0x0A62);
    }
    static std::string readAll(int handle, unsigned chunk = 1000) {
        std::string out;
        std::vector<char> buffer(chunk);
        for (;;) {
            int n = platform::readHandle(handle, buffer.data(), chunk);
            if (n <= 0) break;
            out.append(buffer.data(), static_cast<size_t>(n));
        }
        return out;
    }
    static std::string readSome(int handle, unsigned bytes) {
        std::vector<char> buffer(bytes);
        int n = platform::readHandle(handle, buffer.data(), bytes);
        return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
    }
    static bool write(int handle, const std::string& bytes) {
        return platform::writeHandle(handle, bytes.data(), static_cast<unsigned>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }
    static platform::Registers setStamp(int handle, uint16_t time, uint16_t date) {
        platform::Registers in, out;
        in.ax = 0x5701;
        in.bx = static_cast<uint16_t>(handle);
        in.cx = time;
        in.dx = date;
        platform::callInterrupt(0x21, in, out);
        return out;
    }
    // A write of 0 bytes: DOS makes the file end at the current position.
    static platform::Registers cut(int handle) {
        platform::Registers in, out;
        in.ax = 0x4000;
        in.bx = static_cast<uint16_t>(handle);
        platform::callInterrupt(0x21, in, out);
        return out;
    }
    PromoteMachine m;
    const std::string older = pattern(5000, 1), newer = pattern(7000, 2);
};

TEST_F(DriverTest, AVersionOpenedBySuffixStaysThatVersionWhileANewOneIsWritten) {
    int latest = platform::openHandle("E:\\A.DAT[.]", platform::kReadOnly);
    int first = platform::openHandle("E:\\A.DAT[1]", platform::kReadOnly);
    int plain = platform::openHandle("E:\\A.DAT", platform::kReadOnly);
    ASSERT_GE(latest, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(plain, 0);
    std::string fromLatest = readSome(latest, 1000);
    std::string fromFirst = readSome(first, 1000);

    int created = platform::createHandle("E:\\A.DAT", 0x20);
    ASSERT_GE(created, 0);
    ASSERT_TRUE(write(created, "a third version, being written"));
    // While version 3 is being written, and after it is complete, the handles read the
    // versions they opened.
    fromLatest += readSome(latest, 1000);
    fromFirst += readSome(first, 1000);
    ASSERT_EQ(platform::closeHandle(created), 0);
    fromLatest += readAll(latest);
    fromFirst += readAll(first);
    EXPECT_EQ(fromLatest, newer);
    EXPECT_EQ(fromFirst, older);
    EXPECT_EQ(readAll(plain), newer);
    for (int h : {latest, first, plain}) EXPECT_EQ(platform::closeHandle(h), 0);

    // Opened now, the latest is the third.
    int now = platform::openHandle("E:\\A.DAT[.]", platform::kReadOnly);
    EXPECT_EQ(readAll(now), "a third version, being written");
    platform::closeHandle(now);
}

TEST_F(DriverTest, CreatingAFileStartsANewVersionAndKeepsTheOthers) {
    for (int round = 0; round < 2; ++round) {
        int h = platform::createHandle("E:\\A.DAT", 0x20);
        ASSERT_GE(h, 0);
        ASSERT_TRUE(write(h, "round " + std::to_string(round)));
        // Recorded at once, incomplete until the close.
        auto during = m.versions({"A.DAT"});
        ASSERT_EQ(during.size(), 3u + round);
        EXPECT_NE(during[0].status, 0);
        ASSERT_EQ(platform::closeHandle(h), 0);
    }
    auto v = m.versions({"A.DAT"});
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].number, 4);
    EXPECT_EQ(v[0].status, 0);
    EXPECT_EQ(m.read({"A.DAT"}, "[3]"), "round 0");
    EXPECT_EQ(m.read({"A.DAT"}, "[4]"), "round 1");
    EXPECT_EQ(m.read({"A.DAT"}, "[1]"), older);
    EXPECT_EQ(m.read({"A.DAT"}, "[2]"), newer);
}

TEST_F(DriverTest, ADateAndTimeSetOnAVersionBeingWrittenAreTheOnesItKeeps) {
    int h = platform::createHandle("E:\\B.DAT", 0x20);
    ASSERT_TRUE(write(h, "stamped"));
    EXPECT_FALSE(setStamp(h, 0x70AF, 0x0A67).carry);
    ASSERT_EQ(platform::closeHandle(h), 0);
    auto v = m.versions({"B.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].time, 0x70AF);
    EXPECT_EQ(v[0].date, 0x0A67);

    // A write after the stamp: DOS stamps the file with its clock at the close.
    h = platform::createHandle("E:\\B.DAT", 0x20);
    EXPECT_FALSE(setStamp(h, 0x70AF, 0x0A67).carry);
    ASSERT_TRUE(write(h, "written after"));
    ASSERT_EQ(platform::closeHandle(h), 0);
    v = m.versions({"B.DAT"});
    EXPECT_EQ(v[0].time, kClockTime);
    EXPECT_EQ(v[0].date, kClockDate);

    // Nothing set: the clock's.
    h = platform::createHandle("E:\\C.DAT", 0x20);
    ASSERT_TRUE(write(h, "plain"));
    ASSERT_EQ(platform::closeHandle(h), 0);
    EXPECT_EQ(m.versions({"C.DAT"})[0].date, kClockDate);
}

TEST_F(DriverTest, ASharedCopyMovesNoDataBytesAndCarriesTheRightStamp) {
    const std::string big = pattern(1 << 20, 3);
    m.put({"BIG.DAT"}, big, 0x3000, 0x0A63);
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        requestState().keepDate = static_cast<uint8_t>(keep);
        requestState().shareData = 1;
        requestState().drive[0] = 'E';
        requestState().drive[1] = ':';
        const uintmax_t before = std::filesystem::file_size(m.image());
        const char* target = keep ? "E:\\KEPT.DAT" : "E:\\NOW.DAT";
        ASSERT_EQ(copyVersion("E:\\BIG.DAT[1]", target), 0);
        const uintmax_t grown = std::filesystem::file_size(m.image()) - before;
        EXPECT_LT(grown, 200u);  // a version record, a file record: no data
        EXPECT_TRUE(m.callsOf(0x3F).empty());
        auto v = m.versions({keep ? "KEPT.DAT" : "NOW.DAT"});
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].size, big.size());
        EXPECT_EQ(v[0].status, 0);
        EXPECT_EQ(v[0].date, keep ? 0x0A63 : kClockDate);
        EXPECT_EQ(v[0].time, keep ? 0x3000 : kClockTime);
        EXPECT_EQ(m.read({keep ? "KEPT.DAT" : "NOW.DAT"}), big);
    }
}

// ---- Withdrawal: a version cut short ----

TEST_F(DriverTest, AVersionCutAtItsStartIsWithdrawnAndStaysIncomplete) {
    int h = platform::createHandle("E:\\A.DAT", 0x20);
    ASSERT_TRUE(write(h, "partial bytes"));
    EXPECT_EQ(platform::seekHandle(h, 0, 0), 0);
    platform::Registers r = cut(h);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0);
    // Nothing more can be written into it.
    EXPECT_EQ(platform::writeHandle(h, "more", 4), -1);
    EXPECT_EQ(platform::seekHandle(h, 0, 2), 13);
    EXPECT_EQ(platform::writeHandle(h, "more", 4), -1);
    EXPECT_EQ(platform::closeHandle(h), 0);
    auto v = m.versions({"A.DAT"});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NE(v[0].status, 0);  // 'I'
    EXPECT_EQ(v[0].size, 13u);
    EXPECT_EQ(m.read({"A.DAT"}, "[2]"), newer);

    volume::CheckReport report = m.check();
    EXPECT_EQ(report.state, volume::ImageState::Clean);
    EXPECT_EQ(report.incomplete, 1u);
}

TEST_F(DriverTest, AVersionCutBeforeAnythingWasWrittenIsWithdrawnToo) {
    int h = platform::createHandle("E:\\EMPTY.DAT", 0x20);
    EXPECT_FALSE(cut(h).carry);
    EXPECT_EQ(platform::closeHandle(h), 0);
    auto v = m.versions({"EMPTY.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NE(v[0].status, 0);
}

TEST_F(DriverTest, ACutInTheMiddleWithdrawsAndACutAtTheEndChangesNothing) {
    int h = platform::createHandle("E:\\MID.DAT", 0x20);
    ASSERT_TRUE(write(h, "0123456789"));
    EXPECT_EQ(platform::seekHandle(h, 4, 0), 4);
    EXPECT_FALSE(cut(h).carry);
    platform::closeHandle(h);
    EXPECT_NE(m.versions({"MID.DAT"})[0].status, 0);

    h = platform::createHandle("E:\\END.DAT", 0x20);
    ASSERT_TRUE(write(h, "0123456789"));
    EXPECT_FALSE(cut(h).carry);  // at the end: nothing to cut
    ASSERT_TRUE(write(h, "abc"));
    platform::closeHandle(h);
    auto v = m.versions({"END.DAT"});
    EXPECT_EQ(v[0].status, 0);
    EXPECT_EQ(m.read({"END.DAT"}), "0123456789abc");
}

TEST_F(DriverTest, AVersionBeingWrittenCanBeSoughtButOnlyItsEndWritten) {
    int h = platform::createHandle("E:\\SEEK.DAT", 0x20);
    ASSERT_TRUE(write(h, "0123456789"));
    EXPECT_EQ(platform::seekHandle(h, 3, 0), 3);
    EXPECT_EQ(platform::writeHandle(h, "x", 1), -1);  // access denied: bytes stay
    EXPECT_EQ(platform::seekHandle(h, 1, 2), -1);     // nothing beyond the end
    EXPECT_EQ(platform::seekHandle(h, 0, 2), 10);
    ASSERT_TRUE(write(h, "x"));
    EXPECT_EQ(platform::closeHandle(h), 0);
    EXPECT_EQ(m.read({"SEEK.DAT"}), "0123456789x");
    EXPECT_EQ(m.versions({"SEEK.DAT"})[0].status, 0);
}

}  // namespace
