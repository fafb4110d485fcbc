// A booted machine for the harnesses that run the program: C: and E: are small host
// directory trees made once, each drive standing where the input says.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "paths/path_fixture.h"
#include "support/test_machine.h"

namespace fuzzing {

// Places a drive may stand ("" the root); index by two bits of the input.
inline const std::array<std::string, 4> kPlacesOnC = {"", "CUR", "CUR\\SUB", "CUR\\SUB"};
inline const std::array<std::string, 4> kPlacesOnE = {"", "DIR", "DIR\\SUB", "DIR\\EMPTY"};

inline void makeTree(const std::filesystem::path& root, const std::array<std::string, 4>& dirs,
                     const char* file) {
    for (const std::string& d : dirs) {
        std::string host = d;
        for (char& c : host)
            if (c == '\\') c = '/';
        std::filesystem::create_directories(root / host);
        std::ofstream(root / host / file) << "x";
    }
}

struct TwoDriveTrees {
    testing_support::TempDir c, e;
    TwoDriveTrees() {
        makeTree(c.path(), kPlacesOnC, "FILE.TXT");
        makeTree(e.path(), kPlacesOnE, "X.DAT");
    }
};

inline const TwoDriveTrees& twoDriveTrees() {
    static const TwoDriveTrees trees;
    return trees;
}

// Where each drive stands, as DOS shows it (C:\CUR).
struct Standing {
    std::string onC, onE;
};

// Boots with C: and E: standing as bits 0-1 (E:) and 2-3 (C:) of `where` say; bit 4
// makes E: the current drive.
inline Standing bootStanding(uint8_t where, pc::MachineConfig config = {}) {
    const TwoDriveTrees& trees = twoDriveTrees();
    config.hostDrives = {{'C', trees.c.path().string()}, {'E', trees.e.path().string()}};
    config.currentDrive = (where & 0x10) ? 'E' : 'C';
    testing_support::bootTestMachine(config);
    const std::string& onE = kPlacesOnE[where & 3];
    const std::string& onC = kPlacesOnC[(where >> 2) & 3];
    FUZZ_CHECK(path_testing::dosChangeDirectory("E:\\" + onE), onE);
    FUZZ_CHECK(path_testing::dosChangeDirectory("C:\\" + onC), onC);
    return {"C:\\" + onC, "E:\\" + onE};
}

inline void checkStillStanding(const Standing& before, const std::string& after) {
    FUZZ_CHECK(path_testing::dosCurrentDirectory('C') == before.onC,
               "C: moved to " + path_testing::dosCurrentDirectory('C') + " after " + after);
    FUZZ_CHECK(path_testing::dosCurrentDirectory('E') == before.onE,
               "E: moved to " + path_testing::dosCurrentDirectory('E') + " after " + after);
}

}  // namespace fuzzing
