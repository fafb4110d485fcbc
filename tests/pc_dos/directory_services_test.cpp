// Drives, directories, free space and find first / find next at the interrupt level.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/find.h"
#include "pc/machine.h"
#include "pc_dos/fake_drive.h"
#include "support/int21.h"
#include "support/test_machine.h"

namespace {

using dos_test::call;
using dos_test::extendedError;
using dos_test::FakeDrive;
using dos_test::putText;
using dos_test::scratchAddress;
using dos_test::textAt;
using dos_test::withPath;

// Offset of the disk transfer area (DTA) in the scratch segment, where find first and find next
// leave their results.
constexpr uint16_t kDta = 0x3000;

// C: is a temporary host directory and E: a FakeDrive whose entries a test fills in through `e`.
// Tests issue INT 21h calls and read the answers back from scratch memory.
class DirectoryServices : public testing::Test {
  protected:
    void SetUp() override { boot({}); }
    // Can be called again in the middle of a test to change the DOS version. The new machine gets
    // a new, empty FakeDrive, so entries added before are gone, and the transfer area has to be
    // set again. The caller's hostDrives are replaced.
    void boot(pc::MachineConfig config) {
        config.hostDrives = {{'C', dir.path().string()}};
        machine = &testing_support::bootTestMachine(config);
        auto fake = std::make_unique<FakeDrive>();
        // Taken before the move: the machine owns the drive from then on, and `e` is valid only
        // until the next boot.
        e = fake.get();
        machine->dos().mountDrive('E', std::move(fake));
        call(0x1A00, 0, 0, kDta);
    }
    // The names find first / find next give for `pattern` and `attributes`.
    std::vector<std::string> find(const std::string& pattern, uint16_t attributes,
                                  pc::Cpu* first = nullptr) {
        // Find first (4Eh) starts the search and find next (4Fh) continues it until carry is set.
        // `first` receives the registers of the 4Eh call, so its AX explains a failed start but
        // not the end of a search that found something.
        std::vector<std::string> names;
        pc::Cpu r = withPath(0x4E00, pattern, attributes);
        if (first) *first = r;
        while (!r.carry) {
            names.push_back(textAt(scratchAddress(kDta + pc::dta::kName)));
            r = call(0x4F00);
        }
        return names;
    }
    testing_support::TempDir dir;
    pc::Machine* machine = nullptr;
    FakeDrive* e = nullptr;
};

TEST_F(DirectoryServices, EachDriveKeepsItsOwnCurrentDirectory) {
    std::filesystem::create_directories(dir.path() / "one" / "two");
    e->directories["DIR"] = {};
    EXPECT_FALSE(withPath(0x3B00, "c:\\one\\two").carry);
    // Changes E:'s directory while C: stays the current drive, so the ".." below still applies to
    // C: and leads from \ONE\TWO to \ONE.
    EXPECT_FALSE(withPath(0x3B00, "E:DIR").carry);
    EXPECT_FALSE(withPath(0x3B00, "..").carry);  // relative to C:'s current directory
    // 47h writes its answer to DS:SI without drive letter or leading backslash. DL counts from 1
    // here, so 5 is E:.
    pc::Cpu r = call(0x4700, 0, 0, 0, dos_test::kScratchSegment, 0x100);  // DL=0: the current drive
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0x0100);
    EXPECT_EQ(textAt(scratchAddress(0x100)), "ONE");
    call(0x4700, 0, 0, 5, dos_test::kScratchSegment, 0x100);
    EXPECT_EQ(textAt(scratchAddress(0x100)), "DIR");
    // Drive selection: 19h reports what 0Eh chose; 0Eh ignores a drive that is not there.
    pc::Cpu selected = call(0x0E00, 0, 0, 4);
    EXPECT_GE(selected.al(), 5);
    EXPECT_EQ(call(0x1900).al(), 4);
    call(0x0E00, 0, 0, 17);  // R: is not there
    EXPECT_EQ(call(0x1900).al(), 4);
    pc::Cpu rel = withPath(0x3B00, "..");  // E: is at DIR; its parent is the root
    EXPECT_FALSE(rel.carry);
    call(0x4700, 0, 0, 0, dos_test::kScratchSegment, 0x100);
    EXPECT_EQ(textAt(scratchAddress(0x100)), "");
}

TEST_F(DirectoryServices, ChangeDirectoryRefusesWhatIsNoDirectory) {
    std::filesystem::create_directory(dir.path() / "real");
    std::ofstream(dir.path() / "file.txt") << "x";
    // Each path fails for its own reason: nothing there, a file, a climb above the root, a
    // wildcard, a drive with no path, and a version specifier. All give error 3, path not found.
    for (const char* path :
         {"C:\\NOWHERE", "C:\\FILE.TXT", "C:\\REAL\\..\\..", "C:\\RE*", "C:", "C:\\REAL[1]"}) {
        pc::Cpu r = withPath(0x3B00, path);
        EXPECT_TRUE(r.carry) << path;
        EXPECT_EQ(r.ax, 3) << path;
    }
    // An unknown drive is error 15, invalid drive, not 3. In the 47h call below, 17 counted from 1
    // is Q: again.
    pc::Cpu r = withPath(0x3B00, "Q:\\");
    EXPECT_EQ(r.ax, 15);
    EXPECT_EQ(call(0x4700, 0, 0, 17, dos_test::kScratchSegment, 0x100).ax, 15);
}

TEST_F(DirectoryServices, CurrentDirectoryAnswerMustFitItsBuffer) {
    // DOS's answer buffer is 64 bytes, wherever the answer would end.
    pc::Cpu r = call(0x4700, 0, 0, 0, dos_test::kScratchSegment, 0xFFF0);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 13);
}

TEST_F(DirectoryServices, FreeSpaceOfADriveOrFFFFh) {
    // 36h returns sectors per cluster in AX, free clusters in BX, bytes per sector in CX and total
    // clusters in DX. Here a cluster is 4 * 512 = 2048 bytes, so 1000 free clusters are 2,048,000
    // bytes.
    pc::Cpu r = call(0x3600, 0, 0, 5);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 4);
    EXPECT_EQ(r.bx, 1000);
    EXPECT_EQ(r.cx, 512);
    EXPECT_EQ(r.dx, 2000);
    // This function reports a bad drive through FFFFh in AX; the reason has to be fetched as the
    // extended error.
    r = call(0x3600, 0, 0, 17);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(extendedError(), 15);
    r = call(0x3600, 0, 0, 0);  // the current drive, C:, a host directory
    EXPECT_NE(r.ax, 0xFFFF);
    EXPECT_EQ(r.cx, 512);
    // The host's real sizes vary, so only the relation is checked: free clusters never exceed the
    // total.
    EXPECT_LE(r.bx, r.dx);
}

TEST_F(DirectoryServices, FindFirstFillsTheDiskTransferArea) {
    // The fields are name, attributes, time, date and size. The archive bit 20h does not hide a
    // file from a search with attributes 0.
    e->add("", {"REPORT.TXT", 0x20, 0x70AF, 0x0A67, 812});
    pc::Cpu r = withPath(0x4E00, "E:\\*.TXT", 0);
    ASSERT_FALSE(r.carry);
    auto dta = dos_test::bytesAt(scratchAddress(kDta), pc::dta::kBytes);
    EXPECT_EQ(dta[pc::dta::kAttributes], 0x20);
    EXPECT_EQ(pc::le16(&dta[pc::dta::kTime]), 0x70AF);
    EXPECT_EQ(pc::le16(&dta[pc::dta::kDate]), 0x0A67);
    EXPECT_EQ(pc::le32(&dta[pc::dta::kSize]), 812u);
    EXPECT_EQ(textAt(scratchAddress(kDta + pc::dta::kName)), "REPORT.TXT");
    // The pattern is kept as 8 + 3 characters without a dot, with "*" widened to question marks,
    // so that find next can go on matching from the transfer area alone.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dta[pc::dta::kPattern]), 11),
              "????????TXT");
    r = call(0x4F00);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 18);
}

TEST_F(DirectoryServices, FindNextReachesEveryEntryOfAHugeDirectory) {
    // More entries than a 16-bit place can count: none is left out, none comes twice.
    constexpr int kEntries = 70000;
    char name[16];
    for (int i = 0; i < kEntries; ++i) {
        std::snprintf(name, sizeof name, "F%07d", i);
        // The size field carries the entry's index, which lets the loop below check the order
        // without comparing names. "F" and seven digits just fill the eight characters of a base
        // name.
        e->add("", {name, 0x20, 0, 0, static_cast<uint32_t>(i)});
    }
    int seen = 0;
    bool inOrder = true;
    pc::Cpu r = withPath(0x4E00, "E:\\*.*", 0);
    // The bound stops a search that starts over from looping forever: it would end at kEntries + 1
    // and fail the count.
    for (; !r.carry && seen <= kEntries; ++seen, r = call(0x4F00)) {
        auto dta = dos_test::bytesAt(scratchAddress(kDta), pc::dta::kBytes);
        inOrder = inOrder && pc::le32(&dta[pc::dta::kSize]) == static_cast<uint32_t>(seen);
    }
    EXPECT_EQ(seen, kEntries);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(r.ax, 18) << "the search ends with no more files";
}

// The names are expected in exactly this order, the order in which the entries were added, with
// "." and ".." first.
struct FindCase {
    const char* pattern;
    uint16_t attributes;
    std::vector<std::string> names;
};

class FindMatching : public DirectoryServices, public testing::WithParamInterface<FindCase> {};

TEST_P(FindMatching, NamesAndAttributesAsDosMatchesThem) {
    // 21h adds read-only to archive and 26h adds hidden and system; 10h marks a directory.
    // Read-only files show up in every search, the others only when their bits are asked for.
    e->directories["DIR"] = {{"A.TXT", 0x20, 0, 0, 1}, {"AB.TXT", 0x21, 0, 0, 1},
                             {"B", 0x20, 0, 0, 1},     {"HIDDEN.SYS", 0x26, 0, 0, 1},
                             {"SUB", 0x10, 0, 0, 0},   {"ABCDEFGH.TXT", 0x20, 0, 0, 1}};
    e->add("", {"DIR", 0x10, 0x1234, 0x5678, 0});
    EXPECT_EQ(find(GetParam().pattern, GetParam().attributes), GetParam().names)
        << GetParam().pattern;
}

// 16h asks for hidden (02h), system (04h) and directories (10h) together. A "*" without a dot
// leaves the extension blank, so it finds B but not A.TXT. ABCDEFGHIJ is cut to eight characters
// before matching. The root, unlike DIR, lists no "." or "..".
INSTANTIATE_TEST_SUITE_P(
    Patterns, FindMatching,
    testing::Values(FindCase{"E:\\DIR\\*.*", 0, {"A.TXT", "AB.TXT", "B", "ABCDEFGH.TXT"}},
                    FindCase{
                        "E:\\DIR\\*.*",
                        0x16,
                        {".", "..", "A.TXT", "AB.TXT", "B", "HIDDEN.SYS", "SUB", "ABCDEFGH.TXT"}},
                    FindCase{"E:\\DIR\\?.TXT", 0, {"A.TXT"}},
                    FindCase{"E:\\DIR\\A*.TXT", 0, {"A.TXT", "AB.TXT", "ABCDEFGH.TXT"}},
                    FindCase{"E:\\DIR\\*", 0, {"B"}},
                    FindCase{"E:\\DIR\\*.", 0x10, {".", "..", "B", "SUB"}},
                    FindCase{"E:\\DIR\\ABCDEFGHIJ.TXT", 0, {"ABCDEFGH.TXT"}},
                    FindCase{"E:\\DIR\\B", 0, {"B"}}, FindCase{"E:\\*.*", 0x10, {"DIR"}}));

TEST_F(DirectoryServices, FindFailuresFollowTheDosVersion) {
    pc::Cpu r;
    EXPECT_TRUE(find("E:\\*.XYZ", 0, &r).empty());
    EXPECT_EQ(r.ax, 18);  // DOS 3: no more files
    EXPECT_EQ(find("E:\\NODIR\\*.*", 0, &r).size(), 0u);
    EXPECT_EQ(r.ax, 3);
    pc::MachineConfig dos2;
    dos2.dosMajor = 2;
    dos2.dosMinor = 11;
    // The new FakeDrive is empty, so the same search fails again and only the error code differs.
    boot(dos2);
    find("E:\\*.XYZ", 0, &r);
    EXPECT_EQ(r.ax, 2);  // DOS 2: file not found
}

TEST_F(DirectoryServices, VolumeLabelIsTheOnlyAnswerToAttribute08h) {
    e->add("", {"FILE.TXT", 0x20, 0, 0, 1});
    e->label = "BACKUP 1985";
    pc::Cpu r;
    // The label's 11 characters are returned like a file name, with a dot after the eighth:
    // "BACKUP 1" and "985".
    EXPECT_EQ(find("E:\\*.*", 0x08, &r), std::vector<std::string>{"BACKUP 1.985"});
    EXPECT_EQ(dos_test::bytesAt(scratchAddress(kDta + pc::dta::kAttributes), 1)[0], 0x08);
    e->label = "SHORT";
    EXPECT_EQ(find("E:\\????????.???", 0x08), std::vector<std::string>{"SHORT"});
    EXPECT_TRUE(find("E:\\FILE.TXT", 0x08).empty());  // the label must match too
    // With no label at all the search ends with error 18, even though FILE.TXT matches the
    // pattern.
    e->label.reset();
    EXPECT_TRUE(find("E:\\*.*", 0x08, &r).empty());
    EXPECT_EQ(r.ax, 18);
    // The label is no file: a normal search does not show it.
    e->label = "SHORT";
    EXPECT_EQ(find("E:\\*.*", 0x00), std::vector<std::string>{"FILE.TXT"});
}

TEST_F(DirectoryServices, SearchesLiveInTheirOwnTransferAreas) {
    e->directories["A"] = {{"A1", 0x20, 0, 0, 0}, {"A2", 0x20, 0, 0, 0}};
    e->directories["B"] = {{"B1", 0x20, 0, 0, 0}, {"B2", 0x20, 0, 0, 0}};
    // Both searches are started before either goes on, so a position kept anywhere but in the
    // transfer area would be overwritten by the second. Find next must give A2 and B2, each from
    // the area that is current at the time.
    call(0x1A00, 0, 0, 0x3000);
    ASSERT_FALSE(withPath(0x4E00, "E:\\A\\*.*").carry);
    call(0x1A00, 0, 0, 0x3100);
    ASSERT_FALSE(withPath(0x4E00, "E:\\B\\*.*").carry);
    call(0x1A00, 0, 0, 0x3000);
    ASSERT_FALSE(call(0x4F00).carry);
    EXPECT_EQ(textAt(scratchAddress(0x3000 + pc::dta::kName)), "A2");
    call(0x1A00, 0, 0, 0x3100);
    ASSERT_FALSE(call(0x4F00).carry);
    EXPECT_EQ(textAt(scratchAddress(0x3100 + pc::dta::kName)), "B2");
    // Many searches never exhaust anything.
    for (int i = 0; i < 3000; ++i) ASSERT_FALSE(withPath(0x4E00, "E:\\A\\*.*").carry);
}

TEST_F(DirectoryServices, FindNextOnAForeignOrBadTransferAreaEndsCleanly) {
    // Fills the area with bytes that no find first has written; find next must answer "no more
    // files" instead of following them.
    std::memset(pc::memory().at(scratchAddress(kDta), pc::dta::kBytes), 0xEE, pc::dta::kBytes);
    pc::Cpu r = call(0x4F00);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 18);
    // FFFF:FFF0 leaves 16 bytes to the end of the segment, too few for a search record. Setting
    // the address succeeds all the same, as 2Fh shows below by returning it in ES:BX; the refusal,
    // error 13, comes when find first needs the area.
    call(0x1A00, 0, 0, 0xFFF0, 0xFFFF);  // a DTA that leaves memory
    r = withPath(0x4E00, "E:\\*.*");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 13);
    EXPECT_TRUE(call(0x4F00).carry);
    pc::Cpu dta = call(0x2F00);
    EXPECT_EQ(dta.es, 0xFFFF);
    EXPECT_EQ(dta.bx, 0xFFF0);
}

}  // namespace
