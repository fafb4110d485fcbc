// The run-time library over the emulated DOS.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/arena.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Exercises the platform run-time calls (printing, handles, streams, heap, clock, directory, exit)
// on a booted machine whose drive C: is a temporary host directory. Tests place input files in
// that directory directly or create them through DOS, then check return values, captured output,
// or the bytes that arrive on the host. Program exit shows up as a pc::ProgramExit exception,
// which a test has to catch to go on checking.
std::string readHostFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Runtime : public testing::Test {
  protected:
    void SetUp() override { boot({}); }
    // Drive C: is set here, so a caller's own hostDrives are replaced. Booting again within a test
    // keeps `dir` and its files but renews `machine`; use the member afterwards, not a reference
    // taken earlier.
    pc::Machine& boot(pc::MachineConfig config) {
        config.hostDrives = {{'C', dir.path().string()}};
        machine = &testing_support::bootTestMachine(config);
        return *machine;
    }
    TempDir dir;
    pc::Machine* machine = nullptr;
};

TEST_F(Runtime, PrintingGoesThroughHandlesOneAndTwoWhateverItsLength) {
    std::string big(3000, 'x');
    big += "end";
    // The count covers the whole text: 3000 + 3 characters of `big`, then a space, two digits and
    // the newline make 3007.
    EXPECT_EQ(platform::printOut("%s %d\n", big.c_str(), 42), 3007);
    EXPECT_EQ(platform::printErr("%c", '!'), 1);
    platform::writeOut("ab", 2);
    EXPECT_EQ(machine->capturedOut, big + " 42\nab");
    EXPECT_EQ(machine->capturedErr, "!");
    char small[6];
    // The result is the full length of the text, 9, though only five characters and the
    // terminating zero fit in `small`.
    EXPECT_EQ(platform::formatText(small, sizeof small, "%s", "truncated"), 9);
    EXPECT_STREQ(small, "trunc");
}

// Standard output gathers when DOS says handle 1 is no device (a file or a pipe on the
// host), as a C library buffers it, and goes out before anything that could show it out
// of order; on the console every print is written at once.
TEST_F(Runtime, StandardOutputGathersWhenItIsNoDevice) {
    auto bios = [](uint8_t number, uint16_t ax) {
        platform::Registers in, out;
        in.ax = ax;
        platform::callInterrupt(number, in, out);
    };
    // One action done between two prints. `flushes` matters only while output is redirected, since
    // on the console nothing is held back.
    struct Step {
        const char* name;
        std::function<void()> run;
        bool flushes;          // gathered output goes out before the step's own effect
        const char* out = "";  // what the step prints, on handle 1
        const char* err = "";  // and on handle 2
    };
    const Step steps[] = {
        {"a print", [] { platform::printOut("line\n"); }, false, "line\n"},
        {"a key waiting is asked", [&] { bios(0x16, 0x0100); }, false},
        {"standard error", [] { platform::printErr("err\n"); }, true, "", "err\n"},
        {"a key read through the BIOS",
         [&] {
             // The key is queued first so that the read finds one and does not have to wait.
             pc::machine().keyboard().push(0x1C0D);
             bios(0x16, 0x0000);
         },
         true},
        {"a key read through DOS",
         [&] {
             pc::machine().keyboard().push(0x1C0D);
             bios(0x21, 0x0800);
         },
         true},
        {"the screen drawn",
         [] {
             platform::writeFar8({0, 0xB800}, 'S');
         },
         true},
        {"the cursor moved by the BIOS", [&] { bios(0x10, 0x0200); }, true},
    };
    for (bool redirected : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (redirected ? ", redirected" : ", console"));
            // Each combination gets its own boot, so nothing gathered in the previous one can
            // carry over.
            boot({});
            machine->dos().state().outputRedirected = redirected;
            std::vector<std::pair<int, std::string>> writes;
            machine->setConsoleSink([&](int handle, std::span<const uint8_t> bytes) {
                writes.emplace_back(handle, std::string(bytes.begin(), bytes.end()));
            });
            platform::printOut("one\n");
            platform::writeOut("two\n", 4);
            // Marks where the step's own writes begin: index 0 if both prints are still gathered,
            // 2 if each went out at once.
            const size_t before = writes.size();
            step.run();
            EXPECT_EQ(before, redirected ? 0u : 2u);
            // What was gathered went out before the step's own effect.
            EXPECT_EQ(writes.size() > before && writes[before].second == "one\ntwo\n",
                      redirected && step.flushes);
            // A print after the step shows that gathering resumes; when redirected, this text goes
            // out only at the exit below.
            platform::printOut("three\n");
            try {
                platform::exitProgram(0);
            } catch (const pc::ProgramExit&) {
            }
            std::string out, all;
            for (const auto& [handle, text] : writes) {
                if (handle == 1) out += text;
                all += text;
            }
            // The same bytes in the same order as unbuffered, standard error included.
            EXPECT_EQ(out, std::string("one\ntwo\n") + step.out + "three\n");
            // No step prints on both handles, so joining `out` and `err` gives the one right order
            // for every row.
            EXPECT_EQ(all, std::string("one\ntwo\n") + step.out + step.err + "three\n");
            if (redirected) {
                // Redirected, a step that doesn't flush leaves everything to a single write at
                // exit. A flushing step gives two, before the step and at exit, and the standard
                // error step adds its own for three.
                EXPECT_EQ(writes.size(), (step.flushes ? 2u : 1u) + (*step.err ? 1u : 0u));
            }
        }
    }
}

TEST_F(Runtime, HandlesCreateWriteSeekRead) {
    int h = platform::createHandle("C:\\DATA.BIN", 0x20);
    // DOS programs start with handles 0 to 4 taken by the standard devices, so the first file gets
    // 5 or more.
    ASSERT_GE(h, 5);
    std::string data(2000, '\0');
    // The pattern repeats only after 256 bytes, so data read from a slightly wrong position would
    // not match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(platform::writeHandle(h, data.data(), 2000), 2000);
    EXPECT_EQ(platform::closeHandle(h), 0);
    EXPECT_EQ(readHostFile(dir.path() / "data.bin"), data);

    h = platform::openHandle("data.bin", platform::kReadWrite);
    ASSERT_GE(h, 0);
    // Origin 2 counts from the end: 2000 - 10 = 1990. The read of 16 below then finds only 10
    // bytes left.
    EXPECT_EQ(platform::seekHandle(h, -10, 2), 1990);
    char tail[16];
    EXPECT_EQ(platform::readHandle(h, tail, 16), 10);
    EXPECT_EQ(std::memcmp(tail, data.data() + 1990, 10), 0);
    // A buffer in the PC's memory is handed to DOS as it is.
    auto* heap = static_cast<char*>(platform::heapAllocate(2000));
    ASSERT_NE(heap, nullptr);
    // The last read stopped at the end of the file, so the position must go back to 0 for the
    // whole file to be read.
    EXPECT_EQ(platform::seekHandle(h, 0, 0), 0);
    EXPECT_EQ(platform::readHandle(h, heap, 2000), 2000);
    EXPECT_EQ(std::memcmp(heap, data.data(), 2000), 0);
    platform::heapRelease(heap);
    EXPECT_EQ(platform::closeHandle(h), 0);
    EXPECT_EQ(platform::closeHandle(h), -1);
    EXPECT_EQ(platform::openHandle("C:\\NOPE", 0), -1);
    std::string tooLong(200, 'A');
    EXPECT_EQ(platform::openHandle(tooLong.c_str(), 0), -1);
}

TEST_F(Runtime, StreamsReadLinesAsTheByteModeGivesThem) {
    std::ofstream(dir.path() / "lang.txt", std::ios::binary) << "first\r\nsecond\n"
                                                             << std::string(150, 'L') << "\r\nlast";
    platform::Stream* s = platform::openStream("C:\\LANG.TXT", "r+b");
    ASSERT_NE(s, nullptr);
    char line[100];
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    EXPECT_STREQ(line, "first\r\n");
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    EXPECT_STREQ(line, "second\n");
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    EXPECT_EQ(std::string(line), std::string(99, 'L'));  // a long line comes in pieces
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    // The line is 150 letters plus CR and LF. A buffer of 100 takes 99 characters and a zero,
    // which leaves 51 letters and the line end for the second piece.
    EXPECT_EQ(std::string(line), std::string(51, 'L') + "\r\n");
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    EXPECT_STREQ(line, "last");
    std::strcpy(line, "kept");
    EXPECT_EQ(platform::readLine(line, 100, s), nullptr);  // the end leaves the buffer alone
    EXPECT_STREQ(line, "kept");
    EXPECT_EQ(platform::closeStream(s), 0);
    EXPECT_EQ(platform::openStream("C:\\MISSING.TXT", "r+b"), nullptr);
}

// The stream reads ahead 512 bytes at a time: a line or a piece of one may begin in one
// fill and end in the next, and a zero byte is a character of the line like any other.
TEST_F(Runtime, ByteModeLinesRunAcrossReadAheadFills) {
    std::vector<std::string> lines;
    // Seven lines of 66 + 1 + 3 = 70 bytes fill bytes 0 to 489, so the long line after them lies
    // across the first 512-byte boundary.
    for (char c = 'a'; c < 'h'; ++c) lines.push_back(std::string(66, c) + '\0' + "x\r\n");
    const std::string longLine = std::string(148, 'L') + "\r\n";  // from byte 490 on
    std::string file;
    for (const std::string& line : lines) file += line;
    std::ofstream(dir.path() / "lang.txt", std::ios::binary) << file << longLine << "end";
    platform::Stream* s = platform::openStream("C:\\LANG.TXT", "r+b");
    ASSERT_NE(s, nullptr);
    char line[100];
    for (const std::string& expected : lines) {
        ASSERT_NE(platform::readLine(line, 100, s), nullptr);
        // The zero inside the line would end a plain C string comparison after 66 characters, so
        // the length is given explicitly and the terminating zero is checked separately.
        EXPECT_EQ(std::string(line, expected.size()), expected);
        EXPECT_EQ(line[expected.size()], '\0');
    }
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    // This piece covers bytes 490 to 588 of the file and so takes from two fills. The next one
    // begins inside the second fill, at byte 589.
    EXPECT_EQ(std::string(line), longLine.substr(0, 99));
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    EXPECT_EQ(std::string(line), longLine.substr(99));
    EXPECT_STREQ(platform::readLine(line, 100, s), "end");
    EXPECT_EQ(platform::readLine(line, 100, s), nullptr);
    // The stream has already reported its end here; rewinding must make it readable again from
    // byte 0.
    EXPECT_EQ(platform::rewindStream(s), 0);
    ASSERT_NE(platform::readLine(line, 100, s), nullptr);
    EXPECT_EQ(std::string(line, lines[0].size()), lines[0]);
    EXPECT_EQ(platform::closeStream(s), 0);
}

TEST_F(Runtime, TextStreamsTurnCrLfIntoLfAndStopAtCtrlZ) {
    // The literal is split because "a" and "f" of "after" are hex digits and would otherwise be
    // read as part of \x1A.
    std::ofstream(dir.path() / "t.txt", std::ios::binary) << "a\r\nb\rc\r\n\x1A"
                                                          << "after";
    platform::Stream* s = platform::openStream("T.TXT", "r");
    ASSERT_NE(s, nullptr);
    char line[100];
    EXPECT_STREQ(platform::readLine(line, 100, s), "a\n");
    // Only a CR directly before an LF is dropped; the lone one between b and c stays.
    EXPECT_STREQ(platform::readLine(line, 100, s), "b\rc\n");
    EXPECT_EQ(platform::readLine(line, 100, s), nullptr);
    platform::closeStream(s);
}

TEST_F(Runtime, HeapComesFromTheArenaAndRunsOutAsConfigured) {
    pc::MachineConfig config;
    config.heapBytes = 10000;
    boot(config);
    void* a = platform::heapAllocate(4000);
    void* b = platform::heapAllocate(4000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two blocks take 8000 of the 10000 bytes, so a third of 4000 cannot fit until `a` is released
    // below.
    EXPECT_EQ(platform::heapAllocate(4000), nullptr);
    // The first block begins exactly at the start of the arena, at offset 0 of its segment.
    EXPECT_EQ(platform::farOf(a).segment, pc::map::kArenaStart);
    EXPECT_EQ(platform::farOf(a).offset, 0);
    platform::heapRelease(a);
    EXPECT_NE(platform::heapAllocate(4000), nullptr);
}

TEST_F(Runtime, LocalTimeNeverMixesTwoDays) {
    // The clock moves on by one second at every reading, starting just before midnight
    // on New Year's Eve: the date and the time must still come from one moment.
    for (int start = 0; start < 4; ++start) {
        int tick = 0;
        // With start 0 the first reading gives 23:59:59 and the second is already in the new year;
        // with start 3 midnight comes only at the fifth reading. Varying it moves the change of
        // day between different readings.
        machine->dos().setClock([&tick, start] {
            int s = 59 - start + tick++;
            return s <= 59 ? pc::DateTime{1999, 12, 31, 23, 59, static_cast<uint8_t>(s), 0}
                           : pc::DateTime{2000, 1, 1, 0, 0, static_cast<uint8_t>(s - 60), 0};
        });
        platform::LocalTime t = platform::localTime();
        // Years count from 1900 and months from 0, so December 1999 is 99 and 11. A mixed result,
        // such as December 31 at 0:00, matches neither this nor `newYear`.
        bool oldYear =
            t.year == 99 && t.month == 11 && t.day == 31 && t.hour == 23 && t.minute == 59;
        bool newYear = t.year == 100 && t.month == 0 && t.day == 1 && t.hour == 0 && t.minute == 0;
        EXPECT_TRUE(oldYear || newYear) << start << ": " << t.year << "-" << t.month << "-" << t.day
                                        << " " << t.hour << ":" << t.minute;
    }
}

TEST_F(Runtime, CurrentDirectoryOfTheCurrentDrive) {
    fs::create_directories(dir.path() / "one" / "two");
    char buffer[80];
    EXPECT_STREQ(platform::currentDirectory(buffer, sizeof buffer), "C:\\");
    pc::Cpu cpu;
    cpu.ax = 0x3B00;
    // DOS function 3Bh takes the path of the new directory from DS:DX, so the text must lie in the
    // PC's memory, not in a host string.
    std::strcpy(reinterpret_cast<char*>(pc::memory().at({0, 0x9C00}, 16)), "\\ONE\\TWO");
    cpu.ds = 0x9C00;
    pc::interrupt(0x21, cpu);
    ASSERT_FALSE(cpu.carry);
    EXPECT_STREQ(platform::currentDirectory(buffer, sizeof buffer), "C:\\ONE\\TWO");
    // "C:\ONE\TWO" has 10 characters and needs an eleventh byte for its terminating zero.
    EXPECT_EQ(platform::currentDirectory(buffer, 10), nullptr);  // does not fit
}

TEST_F(Runtime, ExitEndsTheProgramThroughDosAndClosesFiles) {
    int h = platform::createHandle("C:\\OPEN.TXT", 0);
    platform::writeHandle(h, "kept", 4);
    // The handle is left open on purpose: the text must reach the host file through the exit
    // alone.
    try {
        platform::exitProgram(3);
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(readHostFile(dir.path() / "open.txt"), "kept");
}

}  // namespace
