// The commands of voltool: each with its words and options, and the function that runs
// it and returns the process exit code.
#pragma once

#include <string>

#include "tools/voltool/command_line.h"

namespace voltool {

struct Command {
    const char* name;
    const char* operands;  // as the usage shows them: "IMAGE HOSTFILE \\DIR\\NAME.EXT"
    const char* summary;   // what it does, in a few words
    CommandLineSpec line;
    int (*run)(const Invocation& invocation);
};

extern const Command kCreateCommand, kInitCommand, kPutCommand, kIncompleteCommand, kGetCommand,
    kMkdirCommand, kShareCommand, kEraseCommand, kListCommand, kCheckCommand, kRepairCommand,
    kLogCommand, kSealCommand, kVerifyCommand, kExportCommand, kImportCommand, kMountCommand,
    kUmountCommand;

// "put [--force] [--quiet] IMAGE HOSTFILE \\DIR\\NAME.EXT"
std::string synopsis(const Command& command);

// Initialises the blank volume of `image` with `label` (empty: none); the exit code.
int initialiseImage(const std::string& image, const std::string& label);

}  // namespace voltool
