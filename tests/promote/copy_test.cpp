// copyVersion: the buffer and its fall-back sizes, each failure with its message, the
// date and time kept or taken from the clock, and both files closed and the buffer
// released on every way out.
#include <gtest/gtest.h>

#include <optional>

#include "messages/catalogue.h"
#include "messages/dos_error_text.h"
#include "messages/message_numbers.h"
#include "promote/promote_machine.h"
#include "tests/volume/fault_storage.h"

namespace {

using promote_test::kClockDate;
using promote_test::kClockTime;
using promote_test::pattern;
using promote_test::PromoteMachine;

constexpr uint16_t kSourceTime = 0x70AF, kSourceDate = 0x0A67;  // 14:05:30, 7 March 1985
constexpr uint32_t kFullBuffer = 64512;

// DOS extended errors.
constexpr uint16_t kFileNotFound = 2, kAccessDenied = 5, kDriveNotReady = 21;
constexpr uint16_t kWriteFault = 29, kReadFault = 30;

std::string errorText(uint16_t code) {
    char buffer[kDosErrorTextSize];
    return dosErrorText(code, buffer);
}

// ---- The buffer ----

struct BufferCase {
    const char* name;
    uint32_t heap;
    unsigned readSize;  // 0: no buffer at all
};

class BufferTest : public testing::TestWithParam<BufferCase> {};

TEST_P(BufferTest, TheLargestSizeTheHeapGivesIsUsed) {
    const BufferCase& c = GetParam();
    PromoteMachine m;
    m.configure = [&c](pc::MachineConfig& config) { config.heapBytes = c.heap; };
    m.boot();
    const std::string bytes = pattern(70000, 1);
    m.put({"A.DAT"}, bytes, kSourceTime, kSourceDate);
    m.answerBoxes();
    ASSERT_EQ(m.promote({"E:\\A.DAT", "E:\\B.DAT", "/NOSHR"}), 1);
    EXPECT_TRUE(m.heapWhole());
    EXPECT_EQ(m.openHandles(), 0);
    if (c.readSize == 0) {
        EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgNoCopyMemory)});
        EXPECT_TRUE(m.callsOf(0x3D).empty());  // nothing opened, nothing created
        EXPECT_TRUE(m.callsOf(0x3C).empty());
        EXPECT_TRUE(m.versions({"B.DAT"}).empty());
        return;
    }
    EXPECT_TRUE(m.boxes.empty());
    auto reads = m.callsOf(0x3F);
    for (const auto& r : reads) EXPECT_EQ(r.cx, c.readSize);
    EXPECT_EQ(reads.size(), (bytes.size() + c.readSize - 1) / c.readSize + 1);  // and the end
    EXPECT_EQ(m.read({"B.DAT"}), bytes);
}

// The halving asks for 64512, 32256, 16128, 8064 and 4032 bytes, then for 512: a heap
// with 2100 bytes gets 512, never 2016.
INSTANTIATE_TEST_SUITE_P(
    Heaps, BufferTest,
    testing::Values(BufferCase{"plenty", 0x80000, 64512}, BufferCase{"exactly64512", 64512, 64512},
                    BufferCase{"below64512", 64511, 32256}, BufferCase{"below32256", 32255, 16128},
                    BufferCase{"below16128", 16127, 8064}, BufferCase{"below8064", 8063, 4032},
                    BufferCase{"below4032", 4031, 512}, BufferCase{"fitsHalfOf4032", 2100, 512},
                    BufferCase{"exactly512", 512, 512}, BufferCase{"below512", 511, 0},
                    BufferCase{"none", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Failures ----

// A volume E: with a 200 000-byte version (four reads of 64512 bytes), a small volume
// D: that already holds a file, and C: on the host.
class CopyFailureTest : public testing::Test {
  protected:
    void SetUp() override {
        m.secondDrive = 100 * 1024;
        m.boot();
        m.makeDirectory({"DIR"});
        m.put({"DIR", "A.DAT"}, source, kSourceTime, kSourceDate);
        m.put({"OTHER.DAT"}, "already there", 0x1000, 0x0A61, 'D');
        m.answerBoxes();
    }
    // Both files closed and the buffer given back after the run; with `beforeTheBox`
    // also while the message was shown (a failed open or create shows it first).
    void expectAllReleased(bool beforeTheBox) {
        EXPECT_EQ(m.openHandles(), 0);
        EXPECT_TRUE(m.heapWhole());
        if (!beforeTheBox) return;
        for (int open : m.boxOpenHandles) EXPECT_EQ(open, 0);
        for (bool whole : m.boxHeapWhole) EXPECT_TRUE(whole);
    }
    PromoteMachine m;
    const std::string source = pattern(200000, 3);
};

struct FailureCase {
    const char* name;
    std::vector<std::string> words;  // after PROMOTE
    struct {
        uint8_t ah = 0;  // 0: nothing made to fail
        int nth = 0;
        uint16_t code = 0;
        bool afterTheCall = false;
        // A write (AH=40h) not failed but made with this many bytes: short, no carry.
        std::optional<uint16_t> shortTo = std::nullopt;
    } fail = {};
    int message = -1;                // the catalogue message shown, or
    uint16_t dosError = 0;           // the DOS error whose text is shown
    std::vector<std::string> calls;  // the file calls made, in order
    bool releasedBeforeTheBox = false;
    size_t targetVersions = 0;  // versions of the target afterwards
};

class FailureTest : public CopyFailureTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ShowsItsMessageAndLeavesNothingOpen) {
    const FailureCase& c = GetParam();
    if (c.fail.shortTo) {
        m.shortenWrite(c.fail.nth, *c.fail.shortTo);
    } else if (c.fail.ah != 0) {
        m.failCall(c.fail.ah, c.fail.nth, c.fail.code, c.fail.afterTheCall);
    }
    m.promote(c.words);
    const std::string shown = c.message >= 0 ? messageText(c.message) : errorText(c.dosError);
    EXPECT_EQ(m.boxes, std::vector<std::string>{shown});
    EXPECT_EQ(m.fileCallOrder(), c.calls);
    expectAllReleased(c.releasedBeforeTheBox);
    EXPECT_EQ(m.versions({"B.DAT"}).size(), c.targetVersions);
}

const std::vector<std::string> kOpenCreate = {"3D", "3C", "3E:5"};

INSTANTIATE_TEST_SUITE_P(
    Ways, FailureTest,
    testing::Values(
        FailureCase{.name = "missingSource",
                    .words = {"E:\\DIR\\NONE.DAT", "E:\\B.DAT", "/NOSHR"},
                    .message = kMsgPromoteSourceNotFound,
                    .calls = {"3D"}},
        // A shared copy's missing source is the driver's refusal, shown as a DOS error.
        FailureCase{.name = "missingSharedSource",
                    .words = {"E:\\DIR\\NONE.DAT", "E:\\B.DAT", "/DATE"},
                    .dosError = kFileNotFound,
                    .calls = {"44"},
                    .releasedBeforeTheBox = true},
        FailureCase{.name = "sourceIsADirectory",
                    .words = {"E:\\DIR", "E:\\B.DAT", "/NOSHR"},
                    .dosError = kAccessDenied,
                    .calls = {"3D"}},
        FailureCase{.name = "targetNotFound",
                    .words = {"E:\\DIR\\A.DAT", "E:\\B.DAT", "/NOSHR"},
                    .fail = {.ah = 0x3C, .nth = 1, .code = kFileNotFound},
                    .message = kMsgPromoteTargetNotOpened,
                    .calls = kOpenCreate},
        FailureCase{.name = "targetIsADirectory",
                    .words = {"E:\\DIR\\A.DAT", "E:\\DIR", "/NOSHR"},
                    .dosError = kAccessDenied,
                    .calls = kOpenCreate},
        // A write that fails outright: nothing more is read; the target, then the source.
        FailureCase{.name = "writeFails",
                    .words = {"E:\\DIR\\A.DAT", "E:\\B.DAT", "/NOSHR"},
                    .fail = {.ah = 0x40, .nth = 2, .code = kWriteFault},
                    .message = kMsgWriteErrorVolumeFull,
                    .calls = {"3D", "3C", "3F", "40", "3F", "40", "3E:6", "3E:5"},
                    .releasedBeforeTheBox = true,
                    .targetVersions = 1},
        // A write that comes back short without an error is a full volume too, even when
        // the next write would succeed: it is the last before the closes.
        FailureCase{.name = "writeFallsShort",
                    .words = {"E:\\DIR\\A.DAT", "E:\\B.DAT", "/NOSHR"},
                    .fail = {.ah = 0x40, .nth = 2, .shortTo = 1000},
                    .message = kMsgWriteErrorVolumeFull,
                    .calls = {"3D", "3C", "3F", "40", "3F", "40", "3E:6", "3E:5"},
                    .releasedBeforeTheBox = true,
                    .targetVersions = 1},
        // The driver cannot complete the version: said, not taken for done.
        FailureCase{.name = "targetCannotBeClosed",
                    .words = {"E:\\DIR\\A.DAT", "E:\\B.DAT", "/NOSHR"},
                    .fail = {.ah = 0x3E, .nth = 1, .code = kDriveNotReady, .afterTheCall = true},
                    .dosError = kDriveNotReady,
                    .calls = {"3D", "3C", "3F", "40", "3F", "40", "3F", "40", "3F", "40", "3F",
                              "57:5", "57:6", "3E:6", "3E:5"},
                    .targetVersions = 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The volume fills up during the copy: message 46 after both files are closed; the
// target keeps what was written, incomplete, so that it never passes for the whole
// file; nothing else on the volume is lost.
TEST_F(CopyFailureTest, AFullVolumeKeepsWhatWasWrittenAndLosesNothingElse) {
    m.promote({"E:\\DIR\\A.DAT", "D:\\B.DAT", "/NOSHR"});
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgWriteErrorVolumeFull)});
    std::vector<std::string> order = m.fileCallOrder();
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
              (std::vector<std::string>{"3E:6", "3E:5"}));  // the target, then the source
    auto writes = m.callsOf(0x40);
    ASSERT_FALSE(writes.empty());
    EXPECT_LT(writes.back().result, writes.back().cx);
    EXPECT_TRUE(m.callsOf(0x57).empty());  // no date for a copy that was cut off
    expectAllReleased(true);

    auto v = m.versions({"B.DAT"}, 'D');
    ASSERT_EQ(v.size(), 1u);
    EXPECT_GT(v[0].size, 0u);
    EXPECT_LT(v[0].size, source.size());
    EXPECT_NE(v[0].status, 0) << "a cut-off copy passed for complete";
    EXPECT_EQ(m.read({"B.DAT"}, "", 'D'), source.substr(0, v[0].size));
    EXPECT_EQ(m.read({"OTHER.DAT"}, "", 'D'), "already there");
    EXPECT_EQ(m.read({"DIR", "A.DAT"}), source);

    volume::CheckReport report = m.check('D');
    EXPECT_EQ(report.state, volume::ImageState::Clean);
    EXPECT_FALSE(report.erasureUnfinished);
    EXPECT_EQ(report.files, 2u);
    EXPECT_EQ(report.versions, 2u);
}

// The host's disk under the image fills up during an E: to E: promote: the same words
// as a full volume, never "Drive not ready." nor a critical error by number, whether a
// write of the copy finds it (a large file), the completion of the version (a small
// one, written at the close) or the driver's record of a shared version.
TEST(FullVolumeTest, AFullHostDiskReadsAsAFullDisk) {
    struct Case {
        size_t size;
        const char* option;  // nullptr: shared
    };
    for (const Case c : {Case{100000, "/NOSHR"}, Case{10, "/NOSHR"}, Case{10, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.size << (c.option ? " copied" : " shared"));
        const size_t size = c.size;
        PromoteMachine m;
        m.boot();
        auto disk = volume_test::blankDisk();
        volume::Status error;
        auto volume = volume_test::mountDisk(disk, error);
        ASSERT_EQ(volume->initialise("HOSTFULL", 0, 0x21), volume::Code::Ok);
        pc::machine().dos().mountDrive(
            'E', std::make_unique<pc::optical::OpticalDrive>('E', std::move(volume)));
        m.put({"A.DAT"}, pattern(size, 5), kSourceTime, kSourceDate);
        disk->noSpace = true;
        m.answerBoxes();
        if (c.option) {
            m.promote({"E:\\A.DAT", "E:\\B.DAT", c.option});
        } else {
            m.promote({"E:\\A.DAT", "E:\\B.DAT"});
        }
        EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgWriteErrorVolumeFull)});
        EXPECT_EQ(m.openHandles(), 0);
        EXPECT_TRUE(m.heapWhole());
    }
}

TEST(FullVolumeTest, OntoTheSourcesOwnFileNoVersionIsLost) {
    PromoteMachine m;
    m.capacity = 300 * 1024;
    m.boot();
    const std::string source = pattern(200000, 4);
    m.put({"A.DAT"}, source, kSourceTime, kSourceDate);
    m.answerBoxes();
    m.promote({"E:\\A.DAT", "E:\\A.DAT", "/NOSHR"});
    EXPECT_EQ(m.boxes, std::vector<std::string>{messageText(kMsgWriteErrorVolumeFull)});
    auto v = m.versions({"A.DAT"});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].status, 0);
    EXPECT_NE(v[0].status, 0);  // the cut-off copy
    EXPECT_EQ(m.read({"A.DAT"}, "[1]"), source);
    EXPECT_EQ(m.read({"A.DAT"}, "[2]"), source.substr(0, v[0].size));
    volume::CheckReport report = m.check();
    EXPECT_EQ(report.state, volume::ImageState::Clean);
    EXPECT_EQ(report.versions, 2u);
}

// A failed read of the source: nothing more is written, the target is cut at its
// start, both files are closed, then the DOS error is shown. On the optical drive the
// target stays incomplete; a host file is left empty.
struct ReadFailureCase {
    const char* name;
    int failingRead;  // 1: the first
    const char* target;
};

class ReadFailureTest : public CopyFailureTest,
                        public testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ReadFailureTest, TheTargetNeverPassesForACopy) {
    const ReadFailureCase& c = GetParam();
    m.failCall(0x3F, c.failingRead, kReadFault);
    m.promote({"E:\\DIR\\A.DAT", c.target, "/NOSHR"});
    EXPECT_EQ(m.boxes, std::vector<std::string>{errorText(kReadFault)});
    std::vector<std::string> expected = {"3D", "3C"};
    for (int i = 1; i < c.failingRead; ++i) expected.insert(expected.end(), {"3F", "40"});
    expected.insert(expected.end(), {"3F", "42", "40", "3E:6", "3E:5"});
    EXPECT_EQ(m.fileCallOrder(), expected);
    auto cut = m.callsOf(0x40).back();
    EXPECT_EQ(cut.cx, 0);
    EXPECT_FALSE(cut.carry);
    auto seek = m.callsOf(0x42)[0];
    EXPECT_EQ(seek.ax, 0x4200);
    EXPECT_EQ(seek.bx, 6);
    EXPECT_EQ(seek.cx, 0);
    EXPECT_EQ(seek.dx, 0);
    expectAllReleased(true);

    if (c.target[0] == 'C') {
        EXPECT_TRUE(std::filesystem::exists(m.hostC() / "b.dat"));
        EXPECT_EQ(m.hostFile("b.dat"), "");
        return;
    }
    auto v = m.versions({"B.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NE(v[0].status, 0);  // 'I' in the listing
    EXPECT_EQ(v[0].size, (c.failingRead - 1) * kFullBuffer);
    volume::CheckReport report = m.check();
    EXPECT_EQ(report.state, volume::ImageState::Clean);
    EXPECT_EQ(report.incomplete, 1u);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadFailureTest,
                         testing::Values(ReadFailureCase{"thirdReadOptical", 3, "E:\\B.DAT"},
                                         ReadFailureCase{"firstReadOptical", 1, "E:\\B.DAT"},
                                         ReadFailureCase{"secondReadHost", 2, "C:\\B.DAT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- An incomplete source ----

// The newest version of F.DAT is cut off after 1000 of its bytes, as a crash leaves
// it: PROMOTE without a version number takes it, and what comes of it never passes
// for a finished copy. Shared, the new version is incomplete too; copied, the read
// fails where the recorded bytes stop, so a volume target stays incomplete and a host
// file is left empty, with the error shown. Version 1, complete, is promoted as ever.
struct IncompleteSourceCase {
    const char* name;
    std::vector<std::string> words;  // after PROMOTE
    bool incomplete;                 // the target is incomplete, or (host) empty
    bool readFault = false;          // the read fault is shown
};

class IncompleteSourceTest : public testing::TestWithParam<IncompleteSourceCase> {};

TEST_P(IncompleteSourceTest, NeverPassesForAFinishedCopy) {
    const IncompleteSourceCase& c = GetParam();
    PromoteMachine m;
    m.boot();
    const std::string whole = pattern(100000, 3);
    m.put({"F.DAT"}, whole, kSourceTime, kSourceDate);
    {
        std::unique_ptr<volume::VersionWriter> writer;
        ASSERT_EQ(m.store().createVersion({"F.DAT"}, kSourceTime, kSourceDate, writer),
                  volume::Code::Ok);
        volume::Status e;
        writer->write({reinterpret_cast<const uint8_t*>(whole.data()), 1000}, e);
    }  // the writer goes without its commit
    m.drive().volume().changed();
    m.answerBoxes();
    ASSERT_EQ(m.promote(c.words), 1);
    EXPECT_EQ(m.boxes, c.readFault ? std::vector<std::string>{errorText(kReadFault)}
                                   : std::vector<std::string>{});
    const std::string& target = c.words[1];
    if (target[0] == 'C') {
        EXPECT_EQ(m.hostFile("g.dat"), c.incomplete ? "" : whole);
        return;
    }
    auto v = m.versions({"G.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].status != 0, c.incomplete) << "'I' in the listing";
    EXPECT_EQ(v[0].size, c.incomplete ? 1000u : whole.size());
}

INSTANTIATE_TEST_SUITE_P(
    Promote, IncompleteSourceTest,
    testing::Values(IncompleteSourceCase{.name = "shared",
                                         .words = {"E:\\F.DAT", "E:\\G.DAT"},
                                         .incomplete = true},
                    IncompleteSourceCase{.name = "copied",
                                         .words = {"E:\\F.DAT", "E:\\G.DAT", "/NOSHR"},
                                         .incomplete = true,
                                         .readFault = true},
                    IncompleteSourceCase{.name = "copiedToAHostFile",
                                         .words = {"E:\\F.DAT", "C:\\G.DAT", "/NOSHR"},
                                         .incomplete = true,
                                         .readFault = true},
                    IncompleteSourceCase{.name = "completeVersionShared",
                                         .words = {"E:\\F.DAT[1]", "E:\\G.DAT"},
                                         .incomplete = false},
                    IncompleteSourceCase{.name = "completeVersionCopiedToAHostFile",
                                         .words = {"E:\\F.DAT[1]", "C:\\G.DAT", "/NOSHR"},
                                         .incomplete = false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Dates ----

struct DateCase {
    const char* name;
    std::vector<std::string> options;
    bool kept;
};

class DateTest : public testing::TestWithParam<DateCase> {
  protected:
    void SetUp() override {
        m.boot();
        m.put({"A.DAT"}, "dated bytes", kSourceTime, kSourceDate);
        m.answerBoxes();
    }
    int run(const char* target) {
        std::vector<std::string> words{"E:\\A.DAT", target};
        words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());
        return m.promote(words);
    }
    uint16_t expectedDate() const { return GetParam().kept ? kSourceDate : kClockDate; }
    uint16_t expectedTime() const { return GetParam().kept ? kSourceTime : kClockTime; }
    PromoteMachine m;
};

TEST_P(DateTest, TheNewVersionCarriesTheSourcesOrTheClocksDateAndTime) {
    ASSERT_EQ(run("E:\\B.DAT"), 1);
    EXPECT_TRUE(m.boxes.empty());
    auto v = m.versions({"B.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].date, expectedDate());
    EXPECT_EQ(v[0].time, expectedTime());
    EXPECT_EQ(v[0].status, 0);
    EXPECT_EQ(m.read({"B.DAT"}), "dated bytes");
}

TEST_P(DateTest, AHostCopyCarriesThemToo) {
    ASSERT_EQ(run("C:\\B.DAT"), 1);
    EXPECT_TRUE(m.boxes.empty());
    auto opened = pc::machine().dos().drive('C')->open(pc::DosPath{{"B.DAT"}, ""}, 0);
    ASSERT_TRUE(opened.ok());
    auto stamp = opened.value->timestamp();
    ASSERT_TRUE(stamp.ok());
    EXPECT_EQ(stamp.value >> 16, expectedDate());
    EXPECT_EQ(stamp.value & 0xFFFF, expectedTime());
    opened.value->close();
    EXPECT_EQ(m.hostFile("b.dat"), "dated bytes");
}

INSTANTIATE_TEST_SUITE_P(Options, DateTest,
                         testing::Values(DateCase{"sharedKept", {}, true},
                                         DateCase{"sharedCurrent", {"/DATE"}, false},
                                         DateCase{"copiedKept", {"/NOSHR"}, true},
                                         DateCase{"copiedCurrent", {"/NOSHR", "/DATE"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A source whose date cannot be read: the copy is dated by the clock, not by whatever
// the failed call left in the registers.
TEST(UnreadableDateTest, TheCopyTakesTheClocksDateAndTime) {
    PromoteMachine m;
    m.boot();
    m.put({"A.DAT"}, "dated bytes", kSourceTime, kSourceDate);
    m.answerBoxes();
    m.failCall(0x57, 1, kAccessDenied);
    ASSERT_EQ(m.promote({"E:\\A.DAT", "E:\\B.DAT", "/NOSHR"}), 1);
    EXPECT_TRUE(m.boxes.empty());
    auto v = m.versions({"B.DAT"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].date, kClockDate);
    EXPECT_EQ(v[0].time, kClockTime);
    EXPECT_EQ(m.read({"B.DAT"}), "dated bytes");
}

// The byte copy's order: the source opened for reading, the target created with the
// archive attribute; the source's date read and the target's set after the last write
// and before the target is closed; the target closed before the source.
TEST(CopyOrderTest, TheDateIsSetBeforeTheTargetIsClosed) {
    PromoteMachine m;
    m.boot();
    m.put({"A.DAT"}, pattern(100000, 4), kSourceTime, kSourceDate);
    m.answerBoxes();
    m.promote({"E:\\A.DAT", "E:\\B.DAT", "/NOSHR"});
    EXPECT_EQ(m.fileCallOrder(), (std::vector<std::string>{"3D", "3C", "3F", "40", "3F", "40", "3F",
                                                           "57:5", "57:6", "3E:6", "3E:5"}));
    auto stamps = m.callsOf(0x57);
    EXPECT_EQ(stamps[0].ax, 0x5700);
    EXPECT_EQ(stamps[1].ax, 0x5701);
    EXPECT_EQ(stamps[1].cx, kSourceTime);
    EXPECT_EQ(stamps[1].dx, kSourceDate);
    EXPECT_EQ(m.callsOf(0x3D)[0].ax, 0x3D00);  // read only
    EXPECT_EQ(m.callsOf(0x3C)[0].cx, 0x20);    // the archive attribute
    EXPECT_EQ(m.openHandles(), 0);
    EXPECT_TRUE(m.heapWhole());

    // With the current date only the clock's words are set.
    m.promote({"E:\\A.DAT", "E:\\C.DAT", "/NOSHR", "/DATE"});
    auto set = m.callsOf(0x57);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].ax, 0x5701);
    EXPECT_EQ(set[0].cx, kClockTime);
    EXPECT_EQ(set[0].dx, kClockDate);
}

}  // namespace
