// A run of DOS programs in headless dosbox on a mounted folder (drive C:), as a user
// starts them from a batch file; shared by the tests of the DOS executable and of its
// resident driver.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/host_files.h"

namespace dos_test {

namespace fs = std::filesystem;

inline const fs::path kDosDirectory = fs::path(UTIL_BINARY_DIR) / "dos";

// Why the dosbox tests cannot run here ("" when they can).
inline std::string skipReason(const char* needed = "UTIL7D40.EXE") {
    if (!fs::exists(kDosDirectory / needed))
        return std::string("skipped: ") + needed + " is not built in this configuration";
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0)
        return "skipped: dosbox is not installed (scripts/setup.sh installs it)";
    return "";
}

// A scratch folder for one test, with drive C: below it.
inline fs::path freshWork(const std::string& name) {
    fs::path work =
        fs::temp_directory_path() / ("util7d40-dos-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(work);
    fs::create_directories(work / "c");
    return work;
}

// Runs RUN.BAT (the batch lines given, CR LF ended) in dosbox at its fastest, bounded by
// `seconds`; dosbox's exit code and standard error.
inline testing_support::CommandOutcome runBatch(const fs::path& work, const std::string& lines,
                                                int seconds = 60) {
    testing_support::writeHostFile(work / "c" / "RUN.BAT", "@echo off\r\n" + lines);
    testing_support::writeHostFile(work / "dosbox.conf",
                                   "[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n[cpu]\ncycles=max\n"
                                   "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                                   "[autoexec]\nmount c \"" +
                                       (work / "c").string() + "\"\nc:\ncall RUN.BAT\nexit\n");
    return testing_support::runCommandIn(
        work, {"env", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "timeout",
               std::to_string(seconds), "dosbox", "-conf", "dosbox.conf", "-exit"});
}

}  // namespace dos_test
