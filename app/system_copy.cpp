#include "system_copy.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr const char* kPackageList = "/var/lib/dpkg/info/util7d40.list";

bool isNlsSwitch(const char* word) {
    const char* expected = "/nls";
    for (; *expected != 0; ++word, ++expected) {
        char c = *word >= 'A' && *word <= 'Z' ? static_cast<char>(*word - 'A' + 'a') : *word;
        if (c != *expected) return false;
    }
    return *word == 0;
}

}  // namespace

bool packagedFile(const std::string& executable, const std::string& packageList) {
    std::ifstream list(packageList);
    for (std::string line; std::getline(list, line);) {
        if (line == executable) return true;
    }
    return false;
}

void noteSystemTranslation(int argc, char** argv) {
    if (argc < 2 || !isNlsSwitch(argv[1])) return;
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || !packagedFile(executable, kPackageList)) return;
    std::fprintf(stderr,
                 "util7d40: /nls rewrites %s, which the system's package installed, for every "
                 "user; to translate for yourself, translate a copy: cp %s ~/util7d40 && "
                 "~/util7d40 /nls FILE\n",
                 executable.c_str(), executable.c_str());
}
