// langtool: for translators of util7d40. Exports the texts of a built executable as a
// language file and checks a language file before it is used with the /nls switch.
#include <cstring>
#include <iostream>
#include <string>

#include "tools/langtool/commands.h"
#include "tools/langtool/exit_codes.h"

namespace {

void usage(std::ostream& out) {
    out << "usage: langtool COMMAND ...\n"
           "  langtool export PROGRAM LANGFILE   write the texts of PROGRAM as a language file\n"
           "                                      (LANGFILE - : standard output)\n"
           "  langtool check LANGFILE            report every line the translation would cut\n"
           "exit codes: 0 ok, 1 problems found, 2 usage, 3 no catalogue in the program,\n"
           "            4 file error\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(std::cout);
        return langtool::kOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "langtool " << UTIL_VERSION << '\n';
        return langtool::kOk;
    }
    if (argc == 4 && std::strcmp(argv[1], "export") == 0) {
        return langtool::exportCommand(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return langtool::checkCommand(argv[2]);
    usage(std::cerr);
    return langtool::kUsage;
}
