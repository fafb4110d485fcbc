// Version, country, vectors, extended error, clock, device control and console input
// at the interrupt level.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc_dos/fake_drive.h"
#include "support/int21.h"
#include "support/test_machine.h"

namespace {

using dos_test::bytesAt;
using dos_test::call;
using dos_test::extendedError;
using dos_test::scratchAddress;

// The tests here share one pattern: boot a machine, issue INT 21h through call() with AX, BX, CX,
// DX and DS in that order, then check the returned registers, the PC's memory or the captured
// output. Without a DS argument the call uses the scratch segment. Booting again within a test
// brings in another configuration, as the version test does.
pc::Machine& boot(pc::MachineConfig config = {}) {
    return testing_support::bootTestMachine(config);
}

TEST(VersionService, ReportsTheConfiguredVersion) {
    boot();
    pc::Cpu r = call(0x3000);
    EXPECT_EQ(r.al(), 3);
    // The minor version is a plain number, not BCD: 3.30 gives AH=30, which is 1Eh.
    EXPECT_EQ(r.ah(), 30);
    pc::MachineConfig two;
    two.dosMajor = 2, two.dosMinor = 11;
    boot(two);
    r = call(0x3000);
    EXPECT_EQ(r.al(), 2);
    EXPECT_EQ(r.ah(), 11);
}

// One configuration and the fields expected back. The separators and clock24 are compared only
// from DOS 3 on, so the DOS 2 row leaves them 0.
struct CountryCase {
    uint16_t country;
    // 0 keeps the country's own habit, while 12 or 24 overrides it: country 1 with 24 expects
    // clock24 = 1, country 49 with 12 expects 0.
    uint8_t hourForm;
    uint8_t dosMajor;
    // 0 is month-day-year, 1 day-month-year, 2 year-month-day; the service returns it as the first
    // word of the buffer.
    uint8_t dateOrder;
    char dateSeparator, timeSeparator;
    uint8_t clock24;
};

class CountryService : public testing::TestWithParam<CountryCase> {};

TEST_P(CountryService, FillsTheLayoutOfTheVersion) {
    const CountryCase& c = GetParam();
    pc::MachineConfig config;
    config.country = c.country;
    config.hourForm = c.hourForm;
    config.dosMajor = c.dosMajor;
    boot(config);
    // The AAh fill shows where the service stopped writing: a byte still AAh was not touched. 40
    // bytes leave a margin behind the longer layout of 34.
    std::memset(pc::memory().at(scratchAddress(0x400), 40), 0xAA, 40);
    // AL=0 asks for the current country, here the one from the configuration; DX is the offset of
    // the buffer.
    pc::Cpu r = call(0x3800, 0, 0, 0x400);
    ASSERT_FALSE(r.carry);
    auto b = bytesAt(scratchAddress(0x400), 40);
    EXPECT_EQ(pc::le16(&b[0]), c.dateOrder);
    if (c.dosMajor >= 3) {
        EXPECT_EQ(r.bx, c.country);
        // The separators are zero-terminated strings in two-byte fields, so the date separator at
        // 11 is followed by a zero at 12 and the time separator starts at 13.
        EXPECT_EQ(b[11], c.dateSeparator);
        EXPECT_EQ(b[12], 0);
        EXPECT_EQ(b[13], c.timeSeparator);
        EXPECT_EQ(b[17], c.clock24);
        EXPECT_EQ(b[34], 0xAA);  // 34 bytes and no more
        EXPECT_EQ(b[33], 0x00);
    } else {
        EXPECT_EQ(b[3], 0);  // one-character currency field
        EXPECT_EQ(b[31], 0x00);
        EXPECT_EQ(b[32], 0xAA);  // DOS 2 fills 32 bytes
    }
}

INSTANTIATE_TEST_SUITE_P(
    Countries, CountryService,
    testing::Values(CountryCase{1, 0, 3, 0, '/', ':', 0}, CountryCase{1, 24, 3, 0, '/', ':', 1},
                    CountryCase{49, 0, 3, 1, '.', '.', 1}, CountryCase{49, 12, 3, 1, '.', '.', 0},
                    CountryCase{46, 0, 3, 2, '-', '.', 1}, CountryCase{81, 0, 3, 2, '-', ':', 0},
                    CountryCase{44, 0, 3, 1, '/', ':', 1}, CountryCase{49, 0, 2, 1, 0, 0, 0}));

TEST(CountryServiceErrors, UnknownCountriesAndShortBuffers) {
    boot();
    // AL=FFh means that the country code is in BX, for codes that do not fit in AL. 999 is unknown
    // and gives error 2.
    pc::Cpu r = call(0x38FF, 999, 0, 0x400);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);
    // AL=2Ch is 44 itself, so BX=0 plays no part in the request and comes back as 44.
    r = call(0x382C, 0, 0, 0x400);  // 44: another country's information
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.bx, 44);
    // Only 16 bytes lie between FFF0h and the segment's end. The request must fail with error 13
    // rather than wrap round to offset 0.
    r = call(0x3800, 0, 0, 0xFFF0);  // 34 bytes from FFF0h run past the segment
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 13);
}

TEST(VectorServices, SetAndGet) {
    boot();
    // AH=25h takes the vector number in AL (60h) and the handler's address in DS:DX; AH=35h gives
    // it back in ES:BX.
    call(0x2560, 0, 0, 0x1234, 0x5678);
    pc::Cpu r = call(0x3560);
    EXPECT_EQ(r.es, 0x5678);
    EXPECT_EQ(r.bx, 0x1234);
    // Vector 21h has not been set by the test, so it shows where the machine's own handlers live.
    r = call(0x3521);
    EXPECT_EQ(r.es, pc::map::kHandlers);
}

TEST(ExtendedErrorService, DescribesTheLastFailureUntilTheNext) {
    boot();
    EXPECT_EQ(extendedError(), 0);
    call(0x3E00, 15);  // a handle that is not open
    pc::Cpu r = call(0x5900);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(r.bh(), 7);  // application error
    EXPECT_EQ(r.bl(), 4);  // abort
    EXPECT_EQ(r.ch(), 1);
    call(0x3000);  // a success leaves it alone
    EXPECT_EQ(extendedError(), 6);
    // Drive Q: is not mounted, so the open fails with error 15, which replaces the 6 left by the
    // close.
    dos_test::withPath(0x3D00, "Q:\\X");
    r = call(0x5900);
    EXPECT_EQ(r.ax, 15);
    EXPECT_EQ(r.bh(), 8);  // not found
    EXPECT_EQ(r.ch(), 2);  // block device
    // A function number DOS does not know sets carry and gives error 1.
    pc::Cpu unknown = call(0x7700);
    EXPECT_TRUE(unknown.carry);
    EXPECT_EQ(unknown.ax, 1);
}

TEST(ClockServices, DateAndTimeFromDosClock) {
    pc::MachineConfig config;
    config.fixedClock = pc::DateTime{1985, 3, 7, 14, 5, 30, 0};
    pc::Machine& m = boot(config);
    pc::Cpu d = call(0x2A00);
    EXPECT_EQ(d.cx, 1985);
    EXPECT_EQ(d.dh(), 3);
    EXPECT_EQ(d.dl(), 7);
    // The weekday is not part of the configured DateTime; it is worked out from the date, with 0
    // for Sunday.
    EXPECT_EQ(d.al(), 4);  // a Thursday
    pc::Cpu t = call(0x2C00);
    EXPECT_EQ(t.ch(), 14);
    EXPECT_EQ(t.cl(), 5);
    EXPECT_EQ(t.dh(), 30);
    // A clock set later takes effect at the next call. The last field holds hundredths of a
    // second, which AH=2Ch returns in DL.
    m.dos().setClock([] { return pc::DateTime{2000, 2, 29, 0, 0, 1, 50}; });
    EXPECT_EQ(call(0x2A00).al(), 2);  // a Tuesday
    EXPECT_EQ(call(0x2C00).dl(), 50);
}

TEST(DeviceControlService, RoutesToTheDriveOrRefuses) {
    pc::MachineConfig config;
    pc::Machine& m = boot(config);
    auto fake = std::make_unique<dos_test::FakeDrive>();
    // mountDrive takes ownership of the fake, so the plain pointer is taken before the move to
    // inspect the recorded calls afterwards.
    dos_test::FakeDrive* e = fake.get();
    m.dos().mountDrive('E', std::move(fake));

    // BL counts drives from A=1, so 5 is E:. CX is the packet's length and DS:DX its address,
    // which the drive must receive unchanged.
    pc::Cpu r = call(0x4404, 5, 30, 0x500);
    EXPECT_FALSE(r.carry);
    ASSERT_EQ(e->controlCalls.size(), 1u);
    EXPECT_TRUE(e->controlCalls[0].receive);
    EXPECT_EQ(e->controlCalls[0].packet.offset, 0x500);
    EXPECT_EQ(e->controlCalls[0].packet.segment, dos_test::kScratchSegment);
    EXPECT_EQ(e->controlCalls[0].length, 30);

    // The drive's own answer becomes the DOS error: AccessDenied arrives as carry with AX=5 and is
    // also kept as the extended error.
    e->controlAnswer = pc::DosError::AccessDenied;
    r = call(0x4405, 5, 12, 0x500);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    EXPECT_EQ(extendedError(), 5);
    // 4405h sends to the drive and 4404h receives from it; the flag is all that tells the two
    // apart here.
    EXPECT_FALSE(e->controlCalls[1].receive);

    // AH=0Eh counts from A=0, so E: is 4 here although the IOCTL calls name it 5.
    call(0x0E00, 0, 0, 4);  // E: current: BL=0 means it
    e->controlAnswer = pc::DosError::None;
    EXPECT_FALSE(call(0x4404, 0, 30, 0x500).carry);
    EXPECT_EQ(e->controlCalls.size(), 3u);

    struct Refusal {
        uint16_t ax, bx, cx, dx;
        uint16_t error;
    };
    // In the third row 20h bytes from FFF0h would end at 10010h, past the segment. The rows run
    // after E: has answered successfully, so a refusal cannot be blamed on the drive.
    for (Refusal c : {Refusal{0x4404, 3, 30, 0x500, 1},      // C: a host directory: no driver
                      Refusal{0x4404, 17, 30, 0x500, 15},    // Q: not there
                      Refusal{0x4405, 5, 0x20, 0xFFF0, 13},  // the packet leaves its segment
                      Refusal{0x4406, 5, 30, 0x500, 1}}) {
        // Refusals never reach the drive.
        size_t before = e->controlCalls.size();
        r = call(c.ax, c.bx, c.cx, c.dx);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, c.error);
        EXPECT_EQ(e->controlCalls.size(), before);
    }
}

// IOCTL 4400h tells a character device from a file: how a program learns that its
// standard output went to a file or a pipe (and buffers it).
TEST(DeviceControl, DeviceInformationTellsTheConsoleFromAFile) {
    for (bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "output redirected" : "output on the terminal");
        testing_support::TempDir dir;
        pc::MachineConfig config;
        config.hostDrives = {{'C', dir.path().string()}};
        pc::Machine& m = boot(config);
        // The flag is set directly in the DOS state, so the test does not depend on how its own
        // output is connected.
        m.dos().state().outputRedirected = redirected;
        const uint16_t nul =
            call(0x3D00, 0, 0, dos_test::putText(0, "NUL").offset, dos_test::kScratchSegment).ax;
        // The name goes to the same scratch offset as NUL did, which is fine because the open has
        // already finished with it.
        const uint16_t file = call(0x3C00, 0, 0x20, dos_test::putText(0, "C:\\INFO.TMP").offset,
                                   dos_test::kScratchSegment)
                                  .ax;
        // Only handle 1 changes with the redirection. Handles 0 and 2 stay devices in both rounds,
        // and NUL is a device although it was opened by name.
        struct Case {
            uint16_t handle;
            bool device;
        } cases[] = {{0, true}, {1, !redirected}, {2, true}, {nul, true}, {file, false}};
        for (Case c : cases) {
            pc::Cpu r = call(0x4400, c.handle);
            EXPECT_FALSE(r.carry) << c.handle;
            // Bit 7 of DX is the device bit; the other bits are left unchecked.
            EXPECT_EQ((r.dx & 0x80) != 0, c.device) << c.handle;
        }
        EXPECT_TRUE(call(0x4400, 19).carry) << "a handle not open";
        call(0x3E00, file);
    }
}

TEST(ConsoleInput, ExtendedKeysComeAsZeroThenScanCode) {
    pc::Machine& m = boot();
    // A BIOS key holds the scan code in the high byte and the character in the low one: 1E61h is
    // 'a', 4800h has no character, 48E0h is the enhanced form of the same arrow key.
    for (uint16_t key : {0x1E61, 0x4800, 0x48E0, 0x1C0D}) m.keyboard().push(key);
    EXPECT_EQ(call(0x0100).al(), 'a');
    // One extended key takes two calls: the first returns 0, and the scan code 48h waits for the
    // next. A reader that stops after the zero finds 48h, the letter 'H', as its next character.
    EXPECT_EQ(call(0x0800).al(), 0);
    EXPECT_EQ(call(0x0800).al(), 0x48);
    EXPECT_EQ(call(0x0100).al(), 0);  // E0h prefix of an enhanced key: also extended
    EXPECT_EQ(call(0x0100).al(), 0x48);
    EXPECT_EQ(call(0x0100).al(), 0x0D);
    EXPECT_EQ(m.capturedOut, "a\r");  // 01h echoes characters, not the halves of keys
}

TEST(ConsoleInput, CtrlCRunsInt23hAndDosHandlerEndsTheProgram) {
    pc::Machine& m = boot();
    // 2E03h is Ctrl-C. Nothing has replaced vector 23h, so DOS's own handler runs and the exit
    // comes out of call() as an exception.
    m.keyboard().push(0x2E03);
    try {
        call(0x0800);
        FAIL() << "the program went on";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, pc::kCtrlCExitCode);
    }
    EXPECT_EQ(m.capturedOut, "^C\r\n");
}

TEST(ConsoleInput, AProgramsInt23hHandlerThatReturnsLetsTheReadGoOn) {
    pc::Machine& m = boot();
    int breaks = 0;
    // The machine's handler table turns the lambda into an address that a vector can hold; INT 23h
    // then calls it and returns to DOS.
    pc::setVector(0x23, m.handlers().add([&breaks](pc::Cpu&) { ++breaks; }));
    m.keyboard().push(0x2E03);
    m.keyboard().push(0x1E61);
    // The Ctrl-C is used up by the handler and not returned, so the same call goes on to the
    // second key.
    EXPECT_EQ(call(0x0100).al(), 'a');
    EXPECT_EQ(breaks, 1);
}

TEST(ConsoleOutput, PrintStringStopsAtTheDollar) {
    pc::Machine& m = boot();
    dos_test::putText(0x600, "DOS 2.0$ignored");
    pc::Cpu r = call(0x0900, 0, 0, 0x600);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(m.capturedOut, "DOS 2.0");
    // The 'x' fill covers FFF0h to FFFFh exactly. The search has to end there with an error
    // instead of running on into other memory.
    std::memset(pc::memory().at(scratchAddress(0xFFF0), 16), 'x', 16);
    EXPECT_TRUE(call(0x0900, 0, 0, 0xFFF0).carry);  // no '$' before the segment ends
}

TEST(ProgramEnd, TerminateEndsWithTheCode) {
    boot();
    try {
        // AH=4Ch takes the exit code from AL, here 7. The call does not return, so reaching FAIL
        // means that the program went on.
        call(0x4C07);
        FAIL();
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 7);
    }
}

}  // namespace
