// mount and umount: a volume's versions as read-only host files, through FUSE.
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/commands.h"
#include "tools/exit_codes.h"
#include "tools/fuse_volume.h"
#include "tools/image_copy.h"
#include "tools/session.h"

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

}  // namespace

int mountCommand(const Args& args) {
    if (!mountSupported()) {
        complain("mount: this voltool was built without FUSE (libfuse 3)");
        return kRefused;
    }
    std::vector<std::string> operands;
    MountRequest request;
    bool snapshot = false;
    for (const std::string& a : args) {
        if (a == "-f" || a == "--foreground") {
            request.foreground = true;
        } else if (a == "--snapshot") {
            snapshot = true;
        } else if (a.starts_with("-") && a.size() > 1) {
            complain("mount: unknown option " + a);
            return kUsage;
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != 2) {
        complain("mount: an image and a directory are needed");
        return kUsage;
    }
    const std::string& image = operands[0];
    request.directory = operands[1];
    struct stat st;
    if (::stat(image.c_str(), &st) != 0) st.st_mtime = 0;
    int code;
    // A reader's lock: held for as long as the mount lasts, so no writer changes the
    // image under it.
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised()) {
        complain(image + ": the volume is not initialised; there is nothing to mount");
        return kRefused;
    }
    if (snapshot) {
        // The copy is taken while the reader's lock keeps writers out; the mount then
        // reads only the copy and lets go of the image.
        std::string why;
        common::UniqueFd copy = copyImage(image, why);
        if (!copy.valid()) {
            complain(image + ": --snapshot: " + why);
            return kIoError;
        }
        vol.reset();
        auto storage = volume::openFileStorage(reopenPath(copy), false, true, &why);
        volume::Error error;
        if (storage) vol = volume::Volume::mount(std::move(storage), 0, error);
        if (!vol) {
            complain(image + ": --snapshot: the copy could not be read: " + why);
            return kIoError;
        }
    }
    auto label = vol->label();
    request.fsName = label && !label->empty() ? *label : image.substr(image.rfind('/') + 1);
    HostView view(std::move(vol), st.st_mtime);
    return serveVolume(view, request);
}

int umountCommand(const Args& args) {
    const std::string& directory = args[0];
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

}  // namespace voltool
