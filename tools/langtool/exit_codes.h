// Exit codes of langtool, fixed so that scripts can tell the outcomes apart.
#pragma once

namespace langtool {

enum ExitCode : int {
    kOk = 0,
    kProblems = 1,     // check: a line would be cut, or the program would refuse the file
    kUsage = 2,        // the command line is wrong
    kNoCatalogue = 3,  // export: the file holds no catalogue, or texts no language file can give
    kFileError = 4,    // a file cannot be read or written, or the output exists already
};

}  // namespace langtool
