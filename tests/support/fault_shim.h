// The environment that runs a built program with tests/support/fault_shim.cpp preloaded:
// its calls on the files beneath one host path fail as a full or failing disk would, the
// program is killed in the middle of them, or a read or a name fails it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct HostFault {
    std::string calls;  // "write", "pwrite", "fsync", "ftruncate", or several by comma
    int after = 0;      // counted calls that succeed first
    std::string error;  // "ENOSPC", "EIO" or "KILL"
    bool noUnnamedFiles = false;
    bool noRenameWithoutReplacing = false;
};

// NAME=VALUE words to put before the program (after `env`, or in a shell's command) for
// `fault` on the host file or directory `path`. A sanitised program checks that its
// run-time comes first; the shim must, to be seen.
inline std::vector<std::string> faultEnvironment(const std::string& path, const HostFault& fault) {
    std::vector<std::string> words = {
        std::string("LD_PRELOAD=") + UTIL_FAULT_SHIM,
        "ASAN_OPTIONS=verify_asan_link_order=0",
        "FAULT_PATH=" + path,
        "FAULT_CALLS=" + fault.calls,
        "FAULT_AFTER=" + std::to_string(fault.after),
        "FAULT_ERROR=" + fault.error,
    };
    if (fault.noUnnamedFiles) words.push_back("FAULT_NO_TMPFILE=1");
    if (fault.noRenameWithoutReplacing) words.push_back("FAULT_NO_NOREPLACE=1");
    return words;
}

// The words a shell command begins with to run its program with the shim preloaded and
// `settings` (NAME=VALUE words of the shim's) in its environment.
inline std::string shimmedShell(const std::string& settings) {
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD='" +
           std::string(UTIL_FAULT_SHIM) + "' " + settings + " ";
}

}  // namespace testing_support
