// A machine whose drives C: and E: are temporary host directories, with helpers to
// move and read DOS's current directories.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/request_state.h"
#include "platform/data_segment.h"
#include "platform/far_memory.h"
#include "platform/registers.h"
#include "support/test_machine.h"

namespace path_testing {

// Texts the test hands to DOS live in the data segment like the program's.
struct DosText {
    char text[128];
};

inline bool dosChangeDirectory(const std::string& path) {
    DosText& t = platform::dosRecord<DosText>();
    std::snprintf(t.text, sizeof t.text, "%s", path.c_str());
    platform::FarAddress at = platform::farOf(t.text);
    platform::Registers in, out;
    in.ax = 0x3B00;
    in.dx = at.offset;
    platform::callInterrupt(0x21, in, out);
    return !out.carry;
}

// DOS's current directory of `drive` in the form E:\DIR.
inline std::string dosCurrentDirectory(char drive) {
    DosText& t = platform::dosRecord<DosText>();
    std::memset(t.text, 0, sizeof t.text);
    platform::FarAddress at = platform::farOf(t.text);
    platform::Registers in, out;
    in.ax = 0x4700;
    in.dx = static_cast<uint16_t>(drive - 64);
    in.si = at.offset;
    platform::callInterrupt(0x21, in, out);
    if (out.carry) return "(fails)";
    return std::string(1, drive) + ":\\" + t.text;
}

class TwoDrives : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* dir : {"DIR/SUB", "DIR/EMPTY"})
            std::filesystem::create_directories(e_.path() / dir);
        std::ofstream(e_.path() / "DIR" / "X.DAT") << "x";
        std::ofstream(e_.path() / "TOP.DAT") << "t";
        std::filesystem::create_directories(c_.path() / "CUR");
        pc::MachineConfig config;
        config.hostDrives = {{'C', c_.path().string()}, {'E', e_.path().string()}};
        config.currentDrive = 'C';
        testing_support::bootTestMachine(config);
        resetRequestState();
    }

    // Puts E: and C: where a case wants them ("" is the root).
    void standAt(const std::string& onE, const std::string& onC) {
        ASSERT_TRUE(dosChangeDirectory("E:\\" + onE)) << onE;
        ASSERT_TRUE(dosChangeDirectory("C:\\" + onC)) << onC;
    }

    testing_support::TempDir c_, e_;
};

}  // namespace path_testing
