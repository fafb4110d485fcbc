// Start-up: the DOS version check and the arguments in the PC's memory.
#include "platform/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine.h"
#include "platform/runtime.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// The program's entry point receives only a count and the words, so recordArguments leaves what it
// saw in these globals for the tests to check.
std::vector<std::string> seen;
bool argumentsInMemory = false;

// Stands in for the program. It copies the words and notes whether each one lies in the PC's
// memory, where startProgram is to put them.
void recordArguments(int count, char** arguments) {
    seen.clear();
    argumentsInMemory = true;
    for (int i = 0; i < count; ++i) {
        seen.emplace_back(arguments[i]);
        argumentsInMemory = argumentsInMemory && pc::memory().contains(arguments[i]);
    }
}

// Builds a host-style argument list and runs start-up with it. The strings are taken by value
// because argv needs writable characters that live through the call; the closing null is not
// counted.
int start(std::vector<std::string> host) {
    std::vector<char*> argv;
    for (std::string& a : host) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Emptied first, so that seen stays empty when start-up refuses and never calls
    // recordArguments.
    seen.clear();
    return platform::startProgram(static_cast<int>(host.size()), argv.data(), recordArguments);
}

// A host directory as C: with a small executable in its bin folder. dir is declared before program
// because program's path is built from it.
struct Fixture {
    testing_support::TempDir dir;
    fs::path program = dir.path() / "bin" / "util7d40";
    Fixture() {
        fs::create_directory(dir.path() / "bin");
        // These 7 bytes are what the first test reads back through DOS.
        std::ofstream(program) << "program";
    }
    pc::MachineConfig config(uint8_t major, uint8_t minor) {
        pc::MachineConfig c;
        c.hostDrives = {{'C', dir.path().string()}};
        c.dosMajor = major;
        c.dosMinor = minor;
        c.programFile = program.string();
        return c;
    }
};

TEST(Startup, ArgumentZeroIsTheProgramsDosPathFromDos3On) {
    Fixture f;
    testing_support::bootTestMachine(f.config(3, 30));
    // The host path in word 0 is replaced by the DOS path of programFile, on a drive P: of its
    // own; the other words pass unchanged.
    EXPECT_EQ(start({"/host/path/util7d40", "vlist", "e:\\"}), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"P:\\UTIL7D40", "vlist", "e:\\"}));
    EXPECT_TRUE(argumentsInMemory);
    EXPECT_STREQ(platform::programPath(), "P:\\UTIL7D40");
    // The path leads back to the executable through DOS.
    int h = platform::openHandle(platform::programPath(), platform::kReadOnly);
    ASSERT_GE(h, 0);
    char buffer[16] = {};
    // The read brings 7 bytes without a terminator; the zeroed buffer supplies it for the
    // comparison.
    EXPECT_EQ(platform::readHandle(h, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "program");
}

TEST(Startup, Dos2SuppliesNoProgramPath) {
    Fixture f;
    testing_support::bootTestMachine(f.config(2, 11));
    EXPECT_EQ(start({"util7d40", "/nls"}), 0);
    // Word 0 is empty but still present, so the other words keep their positions.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "/nls"}));
    EXPECT_STREQ(platform::programPath(), "");
}

TEST(Startup, AnExecutableWithoutADosNameHasAnEmptyPath) {
    Fixture f;
    pc::MachineConfig c = f.config(3, 30);
    // 19 characters do not fit the 8.3 form of a DOS file name, so the program gets an empty word
    // 0 even on DOS 3.30.
    c.programFile = (f.dir.path() / "bin" / "a-long-program-name").string();
    testing_support::bootTestMachine(c);
    start({"x"});
    EXPECT_EQ(seen, (std::vector<std::string>{""}));
}

TEST(Startup, DosBefore2IsRefused) {
    Fixture f;
    pc::Machine& m = testing_support::bootTestMachine(f.config(1, 25));
    // Version 1.25 is below 2.0: start-up prints its message and returns 255 without calling the
    // program.
    EXPECT_EQ(start({"util7d40", "vlist"}), 255);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(m.capturedOut, "DOS 2.0 or later required\r\n");
}

TEST(Startup, ArgumentsTooLongForDosAreRefused) {
    Fixture f;
    pc::Machine& m = testing_support::bootTestMachine(f.config(3, 30));
    // One word of 40000 characters is refused as a whole, not cut short, and the program is never
    // called.
    EXPECT_EQ(start({"util7d40", std::string(40000, 'a')}), 255);
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(m.capturedOut.find("too long"), std::string::npos);
}

}  // namespace
