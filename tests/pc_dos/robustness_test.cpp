// Whatever the registers hold, INT 21h answers: a result or a DOS error, never a crash
// and never a touch outside the PC's memory (the sanitizer build checks the latter).
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "support/int21.h"
#include "support/test_machine.h"

namespace {

TEST(Int21Robustness, RandomRegisterImagesForEveryFunction) {
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "file.txt") << "some bytes";
    pc::MachineConfig config;
    config.hostDrives = {{'C', dir.path().string()}};
    config.programFile = (dir.path() / "prog").string();
    config.programDrive = 'C' + 1;
    pc::Machine& machine = testing_support::bootTestMachine(config);
    std::mt19937 random(7);
    auto word = [&random] {
        // Mostly edges: 0, small, just below a segment's end, all ones.
        static const uint16_t edges[] = {0, 1, 2, 5, 0x40, 0x80, 0xFFF0, 0xFFFE, 0xFFFF};
        return random() % 2 ? edges[random() % std::size(edges)] : static_cast<uint16_t>(random());
    };
    // Some memory full of path-like text, some of it unterminated.
    for (uint32_t i = 0; i < 0x10000; ++i) {
        pc::memory().write8((uint32_t{dos_test::kScratchSegment} << 4) + i,
                            "C:\\FILE.TXT*?.."[i % 15]);
    }
    for (int round = 0; round < 20; ++round) {
        for (int ah = 0; ah < 256; ++ah) {
            if (ah == 0x25) continue;  // would point vectors anywhere; it touches no memory
            pc::Cpu cpu;
            cpu.ax = static_cast<uint16_t>((ah << 8) | (word() & 0xFF));
            cpu.bx = word(), cpu.cx = word(), cpu.dx = word(), cpu.si = word(), cpu.di = word();
            cpu.ds = random() % 2 ? dos_test::kScratchSegment : word();
            cpu.es = word();
            machine.keyboard().push(0x1E61);
            try {
                pc::interrupt(0x21, cpu);
            } catch (const pc::ProgramExit&) {
                // AH=4Ch and Ctrl-C end the program; the machine goes on for the test.
            }
        }
    }
    // DOS still works afterwards.
    pc::Cpu version = dos_test::call(0x3000);
    EXPECT_EQ(version.al(), 3);
}

}  // namespace
