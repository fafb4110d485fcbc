// Settings of the emulated PC. The program itself has none; these describe the
// machine it runs on. Defaults need no file (see loadMachineConfig).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pc {

struct OpticalDriveConfig {
    std::string image;           // host path of the volume image file
    uint64_t capacity = 0;       // bytes; 0 = the store's default
};

enum class DriverKind : uint8_t {
    None,        // nothing at 0040:00B0
    OtherOptic,  // an optical driver that is not the file system driver
    FileSystem,  // the resident optical file system driver
};

struct MachineConfig {
    // Drive letter ('A'..'Z') -> host directory. C: is the current directory by default.
    std::map<char, std::string> hostDrives{{'C', "."}};
    char currentDrive = 'C';
    // Drive letter -> volume image; owned by the resident driver.
    std::map<char, OpticalDriveConfig> opticalDrives;
    DriverKind driver = DriverKind::FileSystem;

    // Country: 0 month-day-year '/', 1 day-month-year '.', 2 year-month-day '-'.
    uint8_t dateOrder = 0;
    bool clock24 = false;
    uint8_t dosMajor = 3, dosMinor = 30;

    uint32_t heapBytes = 0x80000;  // free conventional memory for the program's heap

    // Display.
    uint8_t videoMode = 3;
    bool enhancedBios = true;  // answers INT 10h AH=12h BL=10h; without it 24 rows
    // The enhanced adapter is not the active display: its colour/monochrome answer
    // disagrees with the video mode (a second display is in use).
    bool enhancedInactive = false;
    uint8_t textRows = 25;
    uint8_t machineId = 0xFE;
    bool multitaskerBuffer = false;

    // Tests: keep standard output and error in memory instead of the host's.
    bool captureOutput = false;
    // Tests: the end of the program throws ProgramExit instead of ending the process.
    bool exitThrows = false;
};

// Defaults, then the file named by UTIL_MACHINE (if set), then UTIL_* variables.
// Returns false with `error` set when a setting cannot be understood.
bool loadMachineConfig(MachineConfig& config, std::string& error);

}  // namespace pc
