// voltool: makes, fills, reads and checks optical volume images on the host.
#include <cstring>
#include <iostream>

#include "tools/commands.h"
#include "tools/exit_codes.h"

namespace {

// One row of the command table. The argument limits count the words after the command name, so
// mkdir with 2 and 2 takes exactly an image and a directory.
struct Command {
    const char* name;
    size_t minArgs, maxArgs;
    int (*run)(const voltool::Args&);
    const char* usage;
};

constexpr Command kCommands[] = {
    {"create", 1, 6, voltool::createCommand,
     "create IMAGE [--capacity SIZE] [--label LABEL | --init]   new blank image (SIZE: 650M, 1G, "
     "bytes)"},
    {"init", 1, 2, voltool::initCommand, "init IMAGE [LABEL]          initialise a blank volume"},
    {"put", 3, 3, voltool::putCommand,
     "put IMAGE HOSTFILE \\DIR\\NAME.EXT   add the host file as a new version"},
    {"incomplete", 3, 4, voltool::incompleteCommand,
     "incomplete IMAGE HOSTFILE \\PATH [BYTES]   a version whose writing was cut off"},
    {"get", 3, 3, voltool::getCommand,
     "get IMAGE \\PATH[n] HOSTFILE   copy a version out ([.] or no suffix: newest; - : stdout)"},
    {"mkdir", 2, 2, voltool::mkdirCommand, "mkdir IMAGE \\DIR             make a directory"},
    {"share", 3, 4, voltool::shareCommand,
     "share IMAGE \\SOURCE[n] \\TARGET [--now]   new version of TARGET sharing SOURCE's data"},
    {"erase", 2, 3, voltool::eraseCommand,
     "erase IMAGE \\PATH [--all]    eradicate the newest (or every) version"},
    {"list", 1, 2, voltool::listCommand, "list IMAGE [\\PATH]           directories and versions"},
    {"check", 1, 1, voltool::checkCommand, "check IMAGE                  verify every record"},
    {"mount", 2, 4, voltool::mountCommand,
     "mount IMAGE DIR [-f] [--snapshot]   every version as read-only files under DIR"},
    {"umount", 1, 1, voltool::umountCommand, "umount DIR                   end a mount"},
};

void usage(std::ostream& out) {
    out << "usage: voltool COMMAND ...\n";
    for (const Command& c : kCommands) out << "  voltool " << c.usage << '\n';
    out << "exit codes: 0 ok, 1 refused, 2 usage, 3 torn tail, 4 corrupt, 5 I/O error,\n"
           "            6 erasure unfinished\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(std::cout);
        return voltool::kOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "voltool " << UTIL_VERSION << '\n';
        return voltool::kOk;
    }
    if (argc < 2) {
        usage(std::cerr);
        return voltool::kUsage;
    }
    voltool::Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        if (args.size() < c.minArgs || args.size() > c.maxArgs) {
            std::cerr << "usage: voltool " << c.usage << '\n';
            return voltool::kUsage;
        }
        return c.run(args);
    }
    std::cerr << "voltool: unknown command " << argv[1] << '\n';
    usage(std::cerr);
    return voltool::kUsage;
}
