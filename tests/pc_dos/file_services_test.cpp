// Handle services at the interrupt level on a host-directory drive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "pc/dos/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "support/int21.h"
#include "support/test_machine.h"

namespace {

using dos_test::call;
using dos_test::extendedError;
using dos_test::readBytes;
using dos_test::withPath;
using dos_test::writeBytes;
using testing_support::TempDir;

// The temporary stream closes at the end of the statement, so the data has been handed to the host
// file before the function returns.
void writeHostFile(const std::filesystem::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
}

// A file that cannot be opened also reads as an empty string.
std::string readHostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileServices : public testing::Test {
  protected:
    // The drive is configured before its contents exist, so the services have to find "sub" and
    // "Hello.Txt" at the time of the call. The mixed case of the file name is deliberate test
    // data: the tests ask for it as HELLO.TXT and hello.txt.
    void SetUp() override {
        pc::MachineConfig config;
        config.hostDrives = {{'C', dir.path().string()}};
        config.fixedClock = pc::DateTime{1985, 3, 7, 14, 5, 30, 0};
        machine = &testing_support::bootTestMachine(config);
        std::filesystem::create_directory(dir.path() / "sub");
        writeHostFile(dir.path() / "Hello.Txt", "hello, world");
    }
    // The access mode goes into AL, so mode 2 calls 3D02h. A failed open is reported but does not
    // stop the test, since an ASSERT cannot be used in a function that returns a value; what comes
    // back is then the error code in AX, not a handle.
    uint16_t openOk(const std::string& path, uint8_t mode) {
        pc::Cpu r = withPath(static_cast<uint16_t>(0x3D00 | mode), path);
        EXPECT_FALSE(r.carry) << path << " error " << r.ax;
        return r.ax;
    }
    TempDir dir;
    // Refers to the machine that bootTestMachine returns by reference; the fixture does not delete
    // it.
    pc::Machine* machine = nullptr;
};

TEST_F(FileServices, CreateWriteCloseThenOpenReadSeek) {
    pc::Cpu created = withPath(0x3C00, "C:\\SUB\\NEW.DAT", 0x20);
    ASSERT_FALSE(created.carry);
    EXPECT_EQ(created.ax, 5);  // 0 to 4 are the standard devices
    pc::Cpu wrote = writeBytes(created.ax, "0123456789");
    EXPECT_FALSE(wrote.carry);
    EXPECT_EQ(wrote.ax, 10);
    EXPECT_FALSE(call(0x3E00, created.ax).carry);
    // Read after the close, once DOS has finished with the file. The new name appears in lower
    // case on the host.
    EXPECT_EQ(readHostFile(dir.path() / "sub" / "new.dat"), "0123456789");

    uint16_t h = openOk("c:/sub/new.dat", 0);
    // From the end, back 4: DX:AX is the new position.
    pc::Cpu sought = call(0x4202, h, 0xFFFF, 0xFFFC);
    // CX:DX is a signed 32-bit offset: FFFF:FFFC is -4, and 10 - 4 = 6.
    EXPECT_FALSE(sought.carry);
    EXPECT_EQ(sought.dx, 0);
    EXPECT_EQ(sought.ax, 6);
    EXPECT_EQ(readBytes(h, 100), "6789");
    EXPECT_EQ(readBytes(h, 100), "");  // at the end: 0 bytes, no error
    // Seeking from the start also leaves the end-of-file state behind: position 2 gives "234"
    // again.
    call(0x4200, h, 0, 2);
    EXPECT_EQ(readBytes(h, 3), "234");
    EXPECT_FALSE(call(0x3E00, h).carry);
}

TEST_F(FileServices, ZeroLengthWriteCutsTheFileAtThePosition) {
    uint16_t h = openOk("HELLO.TXT", 2);
    call(0x4200, h, 0, 5);
    // CX is 0, so no bytes are taken from the buffer and the file ends at the position set above:
    // the 12 bytes of "hello, world" become 5.
    pc::Cpu cut = call(0x4000, h, 0, 0x1000);
    EXPECT_FALSE(cut.carry);
    EXPECT_EQ(cut.ax, 0);
    call(0x3E00, h);
    EXPECT_EQ(readHostFile(dir.path() / "Hello.Txt"), "hello");
}

TEST_F(FileServices, CreateEmptiesAnExistingFileAndNamesItWithoutRegardToCase) {
    pc::Cpu r = withPath(0x3C00, "hello.txt", 0);
    ASSERT_FALSE(r.carry);
    call(0x3E00, r.ax);
    EXPECT_EQ(readHostFile(dir.path() / "Hello.Txt"), "");
    // On a host that tells case apart, a second file beside "Hello.Txt" would show that create had
    // missed the existing one.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hello.txt"));
}

TEST_F(FileServices, AccessModesAreEnforced) {
    uint16_t readOnly = openOk("HELLO.TXT", 0);
    pc::Cpu w = writeBytes(readOnly, "x");
    EXPECT_TRUE(w.carry);
    EXPECT_EQ(w.ax, 5);
    uint16_t writeOnly = openOk("HELLO.TXT", 1);
    pc::Cpu r;
    // The third argument brings back the registers, because the returned string cannot tell a
    // refused read from one at the end of the file.
    readBytes(writeOnly, 4, &r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    EXPECT_EQ(extendedError(), 5);
}

// The name becomes part of the test name, and ax carries the function in AH and its subfunction or
// access mode in AL.
struct ErrorCase {
    const char* name;
    uint16_t ax;
    const char* path;
    uint16_t error;
};

// FileServices is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FileServiceErrors : public FileServices, public testing::WithParamInterface<ErrorCase> {};

TEST_P(FileServiceErrors, SetCarryAxAndTheExtendedError) {
    const ErrorCase& c = GetParam();
    pc::Cpu r = withPath(c.ax, c.path, 0);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.error);
    // The error has to outlive the failing call, so that a program can ask for it later.
    EXPECT_EQ(extendedError(), c.error);
}

// Error 2 means the last name was not found, error 3 that the path to it is missing or malformed.
// So C:\NOPE.TXT gives 2, but C:\NODIR\HELLO.TXT gives 3.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileServiceErrors,
    testing::Values(ErrorCase{"missing file", 0x3D00, "C:\\NOPE.TXT", 2},
                    ErrorCase{"missing directory", 0x3D00, "C:\\NODIR\\HELLO.TXT", 3},
                    ErrorCase{"file used as directory", 0x3D00, "C:\\HELLO.TXT\\X", 3},
                    ErrorCase{"directory opened", 0x3D00, "C:\\SUB", 5},
                    ErrorCase{"bad access code", 0x3D03, "C:\\HELLO.TXT", 12},
                    ErrorCase{"no such drive", 0x3D00, "Q:\\HELLO.TXT", 15},
                    ErrorCase{"illegal character", 0x3D00, "C:\\HEL<LO.TXT", 3},
                    ErrorCase{"wild card", 0x3D00, "C:\\*.TXT", 3},
                    ErrorCase{"version suffix on a host drive", 0x3D00, "C:\\HELLO.TXT[2]", 2},
                    ErrorCase{"create in a missing directory", 0x3C00, "C:\\NODIR\\NEW", 3},
                    ErrorCase{"create over a directory", 0x3C00, "C:\\SUB", 5},
                    ErrorCase{"create with a suffix", 0x3C00, "C:\\NEW[3]", 2},
                    ErrorCase{"attributes of a missing file", 0x4300, "C:\\NOPE", 2},
                    ErrorCase{"attributes of the root", 0x4300, "C:\\", 3},
                    ErrorCase{"path that climbs out", 0x3D00, "C:\\..\\HELLO.TXT", 3},
                    ErrorCase{"trailing backslash", 0x3D00, "C:\\HELLO.TXT\\", 3}),
    [](const testing::TestParamInfo<ErrorCase>& i) {
        std::string n = i.param.name;
        // GoogleTest accepts only letters, digits and underscores here, so "missing file" becomes
        // "missing_file". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

TEST_F(FileServices, BadHandlesAreRefusedByEveryHandleService) {
    for (uint16_t ax : {0x3E00, 0x3F00, 0x4000, 0x4200, 0x5700, 0x5701}) {
        // 7 lies inside the table of 20 handles but is not open, 20 is the first number past the
        // table, and FFFFh is the largest value BX can hold.
        for (uint16_t handle : {uint16_t{7}, uint16_t{20}, uint16_t{0xFFFF}}) {
            pc::Cpu r = call(ax, handle, 1, 0x1000);
            EXPECT_TRUE(r.carry) << std::hex << ax << " " << handle;
            EXPECT_EQ(r.ax, 6);
        }
    }
    EXPECT_EQ(extendedError(), 6);
}

TEST_F(FileServices, TwentyHandlesAtMostThenTooManyOpenFiles) {
    // Handles 5 to 19 are 15 opens, which with the five standard devices fill all 20 places.
    for (int i = 5; i < 20; ++i) openOk("HELLO.TXT", 0);
    pc::Cpu r = withPath(0x3D00, "HELLO.TXT");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 4);
    call(0x3E00, 12);
    EXPECT_EQ(openOk("HELLO.TXT", 0), 12);  // the lowest free number is reused
}

TEST_F(FileServices, BuffersOutsideMemoryAreRefusedNotFollowed) {
    uint16_t h = openOk("HELLO.TXT", 2);
    // 0x100 bytes from offset FF80h run past the end of the segment.
    pc::Cpu r = call(0x3F00, h, 0x100, 0xFF80);
    // FF80h + 100h = 10080h, which is past the 10000h bytes of a segment.
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 13);
    r = call(0x4000, h, 0x100, 0xFF80);
    EXPECT_TRUE(r.carry);
    // FFFF:FFF0 + 0x20 leaves the address space.
    r = call(0x3F00, h, 0x20, 0xFFF0, 0xFFFF);
    EXPECT_TRUE(r.carry);
    // A path that runs off its segment without a terminator.
    std::memset(pc::memory().at(dos_test::scratchAddress(0xFFF0), 16), 'A', 16);
    // Offsets FFF0h to FFFFh hold sixteen letters and no zero byte. The expected error is 13, not
    // the 3 of a malformed path, because no complete text was found.
    r = call(0x3D00, 0, 0, 0xFFF0);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 13);
}

TEST_F(FileServices, DateAndTimeOfAHandle) {
    uint16_t h = openOk("HELLO.TXT", 2);
    // 7 March 1985, 14:05:30.
    EXPECT_FALSE(call(0x5701, h, 0x70AF, 0x0A67).carry);
    // The time packs as hour << 11, minute << 5 and seconds / 2: 7000h + A0h + 0Fh = 70AFh. The
    // date packs as (year - 1980) << 9, month << 5 and day: A00h + 60h + 7 = 0A67h.
    pc::Cpu got = call(0x5700, h);
    EXPECT_FALSE(got.carry);
    EXPECT_EQ(got.cx, 0x70AF);
    EXPECT_EQ(got.dx, 0x0A67);
    // Subfunction 2 is neither get nor set and is refused even though the handle is good.
    EXPECT_TRUE(call(0x5702, h).carry);
    call(0x3E00, h);
    h = openOk("HELLO.TXT", 0);
    got = call(0x5700, h);
    EXPECT_EQ(got.cx, 0x70AF);  // kept after close: nothing was written after it was set
    EXPECT_EQ(got.dx, 0x0A67);
}

TEST_F(FileServices, FilesWrittenThroughDosCarryDosClock) {
    // Replaces the fixed 1985 clock of the fixture, so a stamp from that clock or from the host
    // would fail the test.
    machine->dos().setClock([] { return pc::DateTime{1999, 12, 31, 23, 59, 58, 0}; });
    pc::Cpu created = withPath(0x3C00, "STAMPED", 0);
    writeBytes(created.ax, "x");
    call(0x3E00, created.ax);
    uint16_t h = openOk("STAMPED", 0);
    pc::Cpu got = call(0x5700, h);
    EXPECT_EQ(got.dx, ((1999 - 1980) << 9) | (12 << 5) | 31);
    // Seconds are kept in units of two, so 58 is stored as 29.
    EXPECT_EQ(got.cx, (23 << 11) | (59 << 5) | 29);
}

TEST_F(FileServices, AttributesOfFilesAndDirectories) {
    pc::Cpu r = withPath(0x4300, "C:\\SUB");
    EXPECT_FALSE(r.carry);
    // 10h is the directory bit, 20h the archive bit and 01h read-only. Mode 0444 takes away the
    // host's write permission, and the file then shows 20h + 01h = 21h.
    EXPECT_EQ(r.cx, 0x10);
    r = withPath(0x4300, "hello.txt");
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.cx, 0x20);
    ::chmod((dir.path() / "Hello.Txt").c_str(), 0444);
    r = withPath(0x4300, "hello.txt");
    EXPECT_EQ(r.cx, 0x21);
    EXPECT_TRUE(withPath(0x4301, "hello.txt").carry);
}

TEST_F(FileServices, StandardHandlesReachTheConsoleAndDevicesOpenByName) {
    pc::Cpu r = writeBytes(1, "out");
    EXPECT_EQ(r.ax, 3);
    writeBytes(2, "err");
    EXPECT_EQ(machine->capturedOut, "out");
    EXPECT_EQ(machine->capturedErr, "err");
    // A device name counts in any directory and with any extension, so this opens NUL and not a
    // file in SUB.
    pc::Cpu nul = withPath(0x3D01, "C:\\SUB\\NUL.TXT");
    ASSERT_FALSE(nul.carry);
    // The device takes all four bytes and drops them.
    EXPECT_EQ(writeBytes(nul.ax, "gone").ax, 4);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sub" / "nul.txt"));
    pc::Cpu con = withPath(0x3D01, "CON");
    writeBytes(con.ax, "!");
    EXPECT_EQ(machine->capturedOut, "out!");
    // A closed standard handle is free for the next open.
    call(0x3E00, 1);
    EXPECT_EQ(openOk("HELLO.TXT", 0), 1);
}

TEST_F(FileServices, ConsoleReadsAreLinesTypedWithEchoAndBackspace) {
    // The high byte is the scan code and the low byte the character: a, b, backspace, c, Enter.
    // The whole line is queued before the read, so the read has a complete line to take.
    for (uint16_t key : {0x1E61, 0x1F62, 0x0E08, 0x2E63, 0x1C0D}) machine->keyboard().push(key);
    // Two bytes are asked for, but the line is still edited up to Enter. What does not fit is kept
    // for the next read.
    EXPECT_EQ(readBytes(0, 2), "ac");
    EXPECT_EQ(readBytes(0, 10), "\r\n");  // the rest of the line
    // Backspace is echoed as back, space, back, which wipes the "b" from the screen. The echo
    // appears once, although the line was fetched in two reads.
    EXPECT_EQ(machine->capturedOut, "ab\b \bc\r\n");
}

}  // namespace
