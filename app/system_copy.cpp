/*
 * Prints a note when a translation is about to rewrite the installed executable. The argument is
 * tested first, then the running file's path is resolved and compared with the path set at build
 * time. An error on the way means no note, and nothing is returned, so main boots the machine
 * either way.
 */
#include "system_copy.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kInstalledPath = UTIL_INSTALLED_PATH;

bool isNlsSwitch(const char* word) {
    const char* expected = "/nls";
    // A shorter word stops at its terminator, which matches no expected character, so nothing past
    // it is read. "/NLSX" gets through the loop and fails the final test.
    for (; *expected != 0; ++word, ++expected) {
        char c = *word >= 'A' && *word <= 'Z' ? static_cast<char>(*word - 'A' + 'a') : *word;
        if (c != *expected) return false;
    }
    return *word == 0;
}

}  // namespace

bool installedProgram(const std::string& executable, const std::string& installedPath) {
    std::error_code error;
    // Links in the installed path are resolved because the comparison is by path text. A path that
    // does not exist sets the error and gives false.
    const std::filesystem::path installed = std::filesystem::canonical(installedPath, error);
    return !error && installed == std::filesystem::path(executable);
}

void noteSystemTranslation(int argc, char** argv) {
    if (argc < 2 || !isNlsSwitch(argv[1])) return;
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || !installedProgram(executable, kInstalledPath)) return;
    std::fprintf(stderr,
                 "util7d40: /nls rewrites %s, which the system's package installed, for every "
                 "user; to translate for yourself, translate a copy: cp %s ~/util7d40 && "
                 "~/util7d40 /nls FILE\n",
                 executable.c_str(), executable.c_str());
}
