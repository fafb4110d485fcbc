/*
 * Compares the sole argument with two fixed spellings and prints the matching text to standard
 * output. The result steers main: on true it returns 0 at once, on false it goes on to boot the
 * machine with the same arguments.
 */
#include "host_options.h"

#include <cstdio>
#include <cstring>

namespace {

// The adjacent literals join into one string. fputs prints it as it is, so a percent sign added
// here needs no doubling, while a backslash does.
constexpr const char* kUsage =
    "usage: util7d40 [COMMAND ...]\n"
    "\n"
    "A utility for write-once optical volumes, run on an emulated PC. Without a\n"
    "command, or with a command line it cannot complete, it opens the full-screen menu.\n"
    "\n"
    "Commands (DOS paths: quote them in the shell, e.g. 'E:\\REPORTS'):\n"
    "  OPINIT d: [/V label]                 initialise an optical volume\n"
    "  PROMOTE source[n|.|*] target [/DATE] [/NOSHR]\n"
    "                                       make a version (or all) the newest of target\n"
    "  VLIST [path] [/P] [/NOCOUNT]         list versions (counts, or every version)\n"
    "  ERADICATE path [/ALL]                erase the latest (or every) version\n"
    "  /NLS languagefile                    translate this program's texts in place\n"
    "\n"
    "The machine: UTIL_MACHINE=FILE names a configuration file; UTIL_<SETTING> variables\n"
    "override it (UTIL_OPTICAL_E=volume.img, UTIL_COUNTRY=de, ...).\n"
    "\n"
    "Manual: man util7d40, man util7d40-machine, man voltool.\n";

}  // namespace

bool answerHostOption(int argc, char** argv) {
    // argc counts the program name, so `util7d40 --help VLIST` has 3 and passes through. With argc
    // 1, argv[1] is null and must not reach strcmp.
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("util7d40 %s\n", UTIL_VERSION);
        return true;
    }
    return false;
}
