// The program's view of the resident driver: the signature behind 0040:00B0, the far
// call with its register images, and the drive query, against the emulated driver in
// each of its settings and against texts placed by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "control/request_state.h"
#include "optical/driver_interface.h"
#include "pc/handlers.h"
#include "pc/machine.h"
#include "support/test_machine.h"

namespace {

// Checks three layers of driver access: detectDriver classifies the signature text, callDriver
// passes register images through the far pointer at 0040:00B0, and queryDrive uses that call for
// the requested drive. The tests boot a machine first and then, where they need their own driver,
// place a text or a handler at 3000:0100 and redirect the pointer. This helper makes E: the only
// optical drive; its image lies in the caller's directory, which must outlive the machine's use of
// it.
pc::MachineConfig configWith(pc::DriverKind kind, const testing_support::TempDir& dir) {
    pc::MachineConfig config;
    config.driver = kind;
    config.opticalDrives['E'] = {(dir.path() / "e.img").string(), 0};
    return config;
}

void setPointer(pc::FarAddress entry) {
    pc::memory().writeFar(pc::linearOf({0xB0, 0x40}), entry);
}

// A text 3 bytes after an entry of our own, and the pointer leading to it.
void placeSignature(const std::string& text) {
    const pc::FarAddress entry{0x0100, 0x3000};
    uint8_t* at = pc::memory().base() + pc::linearOf(entry) + 3;
    // The terminator matters when texts follow one another: without it, "OPTIC" placed over "OPTIC
    // 456789012345678" would leave the longer text in memory.
    std::memcpy(at, text.c_str(), text.size() + 1);
    setPointer(entry);
}

TEST(DetectDriverTest, TheEmulatedDriverInEachSetting) {
    testing_support::TempDir dir;
    const std::pair<pc::DriverKind, int> cases[] = {
        {pc::DriverKind::None, kNoDriver},
        {pc::DriverKind::OtherOptic, kOtherOpticalDriver},
        {pc::DriverKind::FileSystem, kFileSystemDriver},
    };
    for (auto [kind, expected] : cases) {
        testing_support::bootTestMachine(configWith(kind, dir));
        EXPECT_EQ(detectDriver(), expected) << static_cast<int>(kind);
    }
}

TEST(DetectDriverTest, SignatureTexts) {
    struct Case {
        std::string text;
        int expected;
    };
    // The file system text must match in full, so even one trailing blank rejects it, while the
    // optical one needs only "OPTIC" and a blank at the start. Both are limited to 20 characters.
    // The byte 0xC6 is 'F' (0x46) with the top bit set, so a comparison that ignored that bit
    // would wrongly accept it.
    const Case cases[] = {
        {"FILE SYSTEM DRIVER", kFileSystemDriver},
        {"file system driver", kFileSystemDriver},
        {"File System Driver", kFileSystemDriver},
        {"FILE SYSTEM DRIVER ", kNoDriver},
        {"FILE SYSTEM DRIVE", kNoDriver},
        {"FILE SYSTEM DRIVERXY", kNoDriver},   // 20 characters, but not the text
        {"FILE SYSTEM DRIVER V2", kNoDriver},  // longer than 20 characters
        {"OPTIC ", kOtherOpticalDriver},
        {"optic disk driver", kOtherOpticalDriver},
        {"OPTIC 45678901234567", kOtherOpticalDriver},  // exactly 20 characters
        {"OPTIC 456789012345678", kNoDriver},           // 21 characters
        {"OPTIC", kNoDriver},
        {"OPTICAL DRIVER", kNoDriver},
        {"", kNoDriver},
        {"\xC6ILE SYSTEM DRIVER", kNoDriver},  // only A to Z fold
    };
    // One boot is enough, since each case rewrites both the text and the pointer.
    testing_support::bootTestMachine();
    for (const Case& c : cases) {
        placeSignature(c.text);
        EXPECT_EQ(detectDriver(), c.expected) << '"' << c.text << '"';
    }
}

TEST(DetectDriverTest, AZeroPointerIsNoDriverWhateverLiesAtZero) {
    testing_support::TempDir dir;
    testing_support::bootTestMachine(configWith(pc::DriverKind::FileSystem, dir));
    // A zero pointer plus 3 is linear address 3. With a valid signature there, only a test of the
    // pointer itself can give kNoDriver.
    std::memcpy(pc::memory().base() + 3, "FILE SYSTEM DRIVER", 19);
    setPointer({0, 0});
    EXPECT_EQ(detectDriver(), kNoDriver);
}

TEST(CallDriverTest, LoadsTheBlockAndReturnsTheRegistersHighByteFirst) {
    pc::Machine& machine = testing_support::bootTestMachine();
    pc::Cpu seen;
    const pc::FarAddress entry{0x0100, 0x3000};
    machine.handlers().place(entry, [&seen](pc::Cpu& cpu) {
        // The registers are copied before the answer overwrites them.
        seen = cpu;
        cpu.ax = 0x1234, cpu.bx = 0x5678, cpu.cx = 0x9ABC, cpu.dx = 0xDEF0;
        // These three have no place in the 8-byte result, and the caller must still work after the
        // driver has changed them.
        cpu.ds = 0x9999, cpu.es = 0x8888, cpu.bp = 0x7777;
    });
    setPointer(entry);

    // The fields run AH, AL, BX, ES, CX, DH, DL, so 0xA1 and 0xB2 arrive as AX = 0xA1B2, and 0x17
    // and 0x28 as DX = 0x1728.
    DriverRegisterBlock block = {0xA1, 0xB2, 0xC3D4, 0x2345, 0xE5F6, 0x17, 0x28};
    DriverRegisterResult result = {};
    callDriver(block, result);
    EXPECT_EQ(seen.ax, 0xA1B2);
    EXPECT_EQ(seen.bx, 0xC3D4);
    EXPECT_EQ(seen.es, 0x2345);
    EXPECT_EQ(seen.cx, 0xE5F6);
    EXPECT_EQ(seen.dx, 0x1728);
    EXPECT_EQ(seen.ds, 0x0040);
    // AX = 0x1234 must be stored as 12 34, the reverse of the processor's own byte order.
    const uint8_t expected[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(std::memcmp(&result, expected, 8), 0);
}

TEST(CallDriverTest, RecordLayoutsAreByteExact) {
    // Words lie low byte first, so 0x0403 gives the bytes 3, 4. Padding between fields would break
    // the run from 1 to 10.
    DriverRegisterBlock block = {0x01, 0x02, 0x0403, 0x0605, 0x0807, 0x09, 0x0A};
    const uint8_t expected[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(std::memcmp(&block, expected, sizeof expected), 0);
}

TEST(QueryDriveTest, OnlyTheDriversOwnDrivesAreOptical) {
    testing_support::TempDir dir;
    testing_support::bootTestMachine(configWith(pc::DriverKind::FileSystem, dir));
    struct Case {
        char letter;
        int expected;
    };
    // D and F are the neighbours of E, which catches a drive number that is off by one.
    for (Case c : {Case{'E', 0}, Case{'C', 1}, Case{'D', 1}, Case{'F', 1}, Case{'Z', 1}}) {
        requestState().drive[0] = c.letter;
        requestState().drive[1] = ':';
        EXPECT_EQ(queryDrive(), c.expected) << c.letter;
    }
}

TEST(QueryDriveTest, SendsTheDriveQueryWithEverythingElseZero) {
    pc::Machine& machine = testing_support::bootTestMachine();
    pc::Cpu seen;
    const pc::FarAddress entry{0x0100, 0x3000};
    machine.handlers().place(entry, [&seen](pc::Cpu& cpu) {
        seen = cpu;
        cpu.ax = 0xFF00;  // AL = 0: only AL counts
    });
    setPointer(entry);
    requestState().drive[0] = 'G';
    EXPECT_EQ(queryDrive(), 0);
    EXPECT_EQ(seen.ax, 0);
    EXPECT_EQ(seen.bx, 0);
    EXPECT_EQ(seen.cx, 0);
    EXPECT_EQ(seen.es, 0);
    // DL is the drive number counted from A = 1, so 'G' gives 7; DH is 0xFF.
    EXPECT_EQ(seen.dx, 0xFF07);
}

}  // namespace
