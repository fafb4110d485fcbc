// voltool: makes, fills, reads and checks optical volume images on the host.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/sizes.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"

namespace {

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
    {"check", 1, 2, voltool::checkCommand,
     "check IMAGE [--quick]        verify every record and byte (--quick: what a mount "
     "verifies)"},
    {"repair", 1, 1, voltool::repairCommand,
     "repair IMAGE                 cut a torn tail or a damaged last record, saying what"},
    {"log", 1, 3, voltool::logCommand,
     "log IMAGE [\\PATH] [--json]   the volume's history, one line per event"},
    {"seal", 1, 1, voltool::sealCommand, "seal IMAGE                   print a seal of the image"},
    {"verify", 2, 6, voltool::verifyCommand,
     "verify IMAGE SEAL            prove the sealed records unchanged"},
    {"export", 2, 3, voltool::exportCommand,
     "export IMAGE OUT.iso [--newest]   an ISO 9660 image of every version (or the newest)"},
    {"import", 3, 3, voltool::importCommand,
     "import IMAGE HOSTDIR \\DIR     add a host directory tree as new versions"},
    {"mount", 2, 4, voltool::mountCommand,
     "mount IMAGE DIR [-f] [--snapshot]   every version as read-only files under DIR"},
    {"umount", 1, 1, voltool::umountCommand, "umount DIR                   end a mount"},
};

void usage(std::ostream& out) {
    out << "usage: voltool [--wait SECONDS] COMMAND ...\n";
    for (const Command& c : kCommands) out << "  voltool " << c.usage << '\n';
    out << "exit codes: 0 ok, 1 refused, 2 usage, 3 torn tail, 4 corrupt, 5 I/O error,\n"
           "            6 erasure unfinished, 7 erased after the seal, 8 repaired (cut),\n"
           "            9 incomplete version copied (get)\n";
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
    if (argc >= 3 && std::strcmp(argv[1], "--wait") == 0) {
        // Seconds to wait for an image another program holds, before any command.
        uint32_t ms = 0;
        if (!common::parseSeconds(argv[2], ms)) {
            std::cerr << "voltool: --wait takes " << common::kSecondsForm << ", not '" << argv[2]
                      << "'\n";
            return voltool::kUsage;
        }
        voltool::setLockWait(std::chrono::milliseconds(ms));
        argv += 2;
        argc -= 2;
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
