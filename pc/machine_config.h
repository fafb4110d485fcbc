// Settings of the emulated PC. The program itself has none; these describe the
// machine it runs on. Defaults need no file (see loadMachineConfig).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace pc {

struct OpticalDriveConfig {
    std::string image;      // host path of the volume image file
    uint64_t capacity = 0;  // bytes; 0 = the store's default
};

// Without any configuration, optical drive E: holds this image in the current directory:
// a blank disc until the first write (OPINIT) makes the file.
constexpr char kDefaultOpticalDrive = 'E';
constexpr const char* kDefaultOpticalImage = "optical.img";

enum class DriverKind : uint8_t {
    None,        // nothing at 0040:00B0
    OtherOptic,  // an optical driver that is not the file system driver
    FileSystem,  // the resident optical file system driver
};

// A local date and time as DOS keeps it.
struct DateTime {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1;  // 1-based
    uint8_t hour = 0, minute = 0, second = 0;
    uint8_t hundredths = 0;
};

// The most text rows the emulated adapter has (an enhanced adapter's 50-row mode).
constexpr uint8_t kMaxTextRows = 50;

struct MachineConfig {
    // Drive letter ('A'..'Z') -> host directory. C: is the current directory by default.
    std::map<char, std::string> hostDrives{{'C', "."}};
    char currentDrive = 'C';
    // Drive letter -> volume image; owned by the resident driver. loadMachineConfig
    // adds the default drive.
    std::map<char, OpticalDriveConfig> opticalDrives;
    // The letter of the default optical drive while no setting has named it (0: none): a
    // host drive set on that letter takes its place.
    char defaultOpticalDrive = 0;
    DriverKind driver = DriverKind::FileSystem;

    // Country code of the DOS country table (pc/dos/country.cpp): 1 month-day-year '/',
    // 49 day-month-year '.', 46 year-month-day '-', and more.
    uint16_t country = 1;
    // 0: the country's own hour form; 12 or 24 overrides it.
    uint8_t hourForm = 0;
    uint8_t dosMajor = 3, dosMinor = 30;
    // A clock that stands still at this local time; unset: the host's clock.
    std::optional<DateTime> fixedClock;
    // The program's executable (empty: the running one). Its directory is mapped to
    // programDrive, and argument 0 names the file there.
    std::string programFile;
    char programDrive = 'P';

    uint32_t heapBytes = 0x80000;  // free conventional memory for the program's heap
    // How long a drive waits for an image that another program holds (a writer for the
    // others to let it go, a reader for a writer to finish) before it is refused.
    uint32_t lockWaitMs = 5000;

    // Display.
    uint8_t videoMode = 3;
    bool enhancedBios = true;  // answers INT 10h AH=12h BL=10h; without it 24 rows
    // The enhanced adapter is not the active display: its colour/monochrome answer
    // disagrees with the video mode (a second display is in use).
    bool enhancedInactive = false;
    // 1 to 50; 0: not set, the user's terminal's height where the output is a terminal
    // (terminal::adaptConfig), else 25.
    uint8_t textRows = 0;
    uint8_t machineId = 0xFE;
    bool multitaskerBuffer = false;

    // Documentation: after every change the text screen is also written here as an SVG
    // picture (empty: never).
    std::string picture;

    // Handle 0 is a file to the program: the host's standard input is no terminal (a
    // pipe, a file, /dev/null). Set by the terminal when it is attached.
    bool inputRedirected = false;

    // Standard output and error carry the program's code page 437 bytes as they are,
    // instead of the locale's character set.
    bool rawOutput = false;

    // Tests: keep standard output and error in memory instead of the host's.
    bool captureOutput = false;
    // Tests: the end of the program throws ProgramExit instead of ending the process.
    bool exitThrows = false;
};

// Defaults, then the file named by UTIL_MACHINE (if set), then UTIL_* variables.
// Returns false with `error` set when a setting cannot be understood.
bool loadMachineConfig(MachineConfig& config, std::string& error);

}  // namespace pc
