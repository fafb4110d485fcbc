// Machine files as users write them. A file that loads describes a machine that can be:
// a real date on the clock, a configured current drive, a row count the adapter has;
// and when its drives lie inside the harness's directory the machine boots and the
// program starts on it.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/program.h"
#include "fuzz/fuzz_check.h"
#include "pc/machine.h"
#include "platform/startup.h"
#include "support/test_machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const testing_support::TempDir& directory() {
    static const testing_support::TempDir dir;
    return dir;
}

bool inside(const std::string& hostPath) {
    const std::string root = directory().path().string() + "/";
    return hostPath.empty() ||
           fs::path(hostPath).lexically_normal().string().compare(0, root.size(), root) == 0;
}

bool confined(const pc::MachineConfig& config) {
    for (const auto& [letter, dir] : config.hostDrives)
        if (!inside(dir)) return false;
    for (const auto& [letter, drive] : config.opticalDrives)
        if (!inside(drive.image)) return false;
    return inside(config.programFile) && !config.programFile.empty() && inside(config.picture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Only the file speaks: the harness's own environment sets nothing.
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        if (entry.compare(0, 5, "UTIL_") == 0) names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const std::string& name : names) unsetenv(name.c_str());
    fs::create_directories(directory().path() / "c");
    fs::create_directories(directory().path() / "bin");
    std::ofstream(directory().path() / "bin" / "UTIL7D40.EXE") << "not the program";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = directory().path() / "machine.cfg";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    setenv("UTIL_MACHINE", file.c_str(), 1);

    pc::MachineConfig config;
    std::string error;
    if (!pc::loadMachineConfig(config, error)) {
        FUZZ_CHECK(!error.empty(), "refused without a reason");
        return 0;
    }
    if (config.fixedClock) {
        using namespace std::chrono;
        const pc::DateTime& t = *config.fixedClock;
        FUZZ_CHECK(year_month_day(year(t.year), month(t.month), day(t.day)).ok() &&
                       t.year >= 1980 && t.year <= 2107 && t.hour < 24 && t.minute < 60 &&
                       t.second < 60,
                   "the clock stands at an impossible time");
    }
    FUZZ_CHECK(config.textRows <= pc::kMaxTextRows, std::to_string(config.textRows) + " rows");
    const char c = config.currentDrive;
    FUZZ_CHECK(
        config.hostDrives.count(c) || config.opticalDrives.count(c) || c == config.programDrive,
        std::string("current drive ") + c + " is no drive");
    for (const auto& [letter, dir] : config.hostDrives)
        FUZZ_CHECK(letter >= 'A' && letter <= 'Z', std::string("drive ") + letter);

    config.programFile = (directory().path() / "bin" / "UTIL7D40.EXE").string();
    if (confined(config)) {
        testing_support::bootTestMachine(config);
        std::string zero = config.programFile, command = "VLIST";
        char* argv[] = {zero.data(), command.data(), nullptr};
        try {
            platform::startProgram(2, argv, runProgram);
        } catch (const pc::ProgramExit&) {
            // The run's end, whichever it was: the boot and the start are what is fuzzed.
        }
    }
    for (const auto& entry : fs::directory_iterator(directory().path())) {
        std::string name = entry.path().filename().string();
        if (name != "c" && name != "bin" && name != "machine.cfg") fs::remove_all(entry.path());
    }
    return 0;
}
