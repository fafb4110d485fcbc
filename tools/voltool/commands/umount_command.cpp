// voltool umount: ends a mount of a volume, and only that.
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"

namespace voltool {
namespace {

constexpr char kFileSystemType[] = "fuse.voltool";

// A path as /proc/self/mountinfo writes it: space, tab, newline and backslash in octal.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Whether a volume is mounted at `directory` (a canonical path).
bool volumeMountedAt(const std::string& directory) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, word;
        fields >> id >> parent >> device >> root >> point;
        while (fields >> word && word != "-") {
        }
        std::string type;
        fields >> type;
        if (type == kFileSystemType && unescapeMountField(point) == directory) return true;
    }
    return false;
}

int umountCommand(const Invocation& line) {
    const std::string& directory = line.operands[0];
    char canonical[PATH_MAX];
    if (!::realpath(directory.c_str(), canonical)) {
        complain(directory + ": " + std::strerror(errno));
        return kUsage;
    }
    if (!volumeMountedAt(canonical)) {
        complain(directory + ": no volume is mounted there");
        return kRefused;
    }
    if (::umount2(canonical, 0) == 0) return kOk;
    if (errno == EPERM) {
        // Not root: the setuid helper that FUSE installs unmounts what its user mounted.
        const char* helper = "/bin/fusermount3";  // where the fuse3 package puts it
        char* const argv[] = {const_cast<char*>("fusermount3"), const_cast<char*>("-u"), canonical,
                              nullptr};
        pid_t pid;
        int status;
        if (posix_spawn(&pid, helper, nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid) {
            complain(std::string(helper) + ": " + std::strerror(errno));
            return kIoError;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kOk : kRefused;
    }
    complain(directory + ": " + std::strerror(errno) +
             (errno == EBUSY ? " (a program still uses a file or directory there)" : ""));
    return kRefused;
}

}  // namespace

const Command kUmountCommand{"umount", "DIR", "end a mount", {{}, 1, 1}, umountCommand};
}  // namespace voltool
