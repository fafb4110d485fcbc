// Commands that add to a volume: create, init, put, incomplete, mkdir, share, erase.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/sizes.h"
#include "common/unique_fd.h"
#include "tools/commands.h"
#include "tools/dos_clock.h"
#include "tools/dos_path.h"
#include "tools/exit_codes.h"
#include "tools/host_file_copy.h"
#include "tools/session.h"

namespace voltool {
namespace {

DosStamp now() {
    return dosStamp(std::time(nullptr));
}

bool volumePath(const std::string& text, bool allowVersion, VolumePath& out) {
    std::string why;
    if (parseVolumePath(text, allowVersion, out, why)) return true;
    complain(why);
    return false;
}

bool parseCount(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Writes the host file (at most `limit` bytes) as a new version of `target`; commits it
// unless `leaveIncomplete`. Prints the new version's name on success.
int writeVersion(const Args& args, bool leaveIncomplete, uint64_t limit) {
    const std::string& image = args[0];
    const std::string& host = args[1];
    VolumePath target;
    if (!volumePath(args[2], false, target)) return kUsage;
    if (target.path.empty()) {
        complain("the root is not a file name");
        return kUsage;
    }
    common::UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        complain(host + ": " + (!fd.valid() ? std::strerror(errno) : "not a regular file"));
        return kIoError;
    }
    int code;
    auto vol = openVolume(image, true, code);
    if (!vol) return code;
    CopyOutcome copied = copyHostFile(*vol, image, fd.get(), host, target.path,
                                      dosStamp(st.st_mtime), limit, leaveIncomplete);
    fd.reset();
    if (!copied.recorded) return copied.code;
    std::vector<volume::VersionInfo> versions;
    if (vol->versions(target.path, versions) == volume::Error::None && !versions.empty())
        std::cout << showPath(target.path) << '[' << versions.front().number << "]\n";
    return copied.code;
}

}  // namespace

int createCommand(const Args& args) {
    uint64_t capacity = 0;
    std::optional<std::string> label;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--capacity") {
            if (i + 1 == args.size() || !common::parseSize(args[i + 1], capacity)) {
                complain("create: --capacity takes a size such as 650M, 1G or a count of bytes");
                return kUsage;
            }
            ++i;
        } else if (args[i] == "--label" && i + 1 < args.size()) {
            label = args[++i];
        } else if (args[i] == "--init") {
            label = std::string();
        } else {
            complain("create: unexpected " + args[i]);
            return kUsage;
        }
    }
    const std::string& image = args[0];
    volume::Error e = volume::Volume::createBlank(image, capacity);
    if (e == volume::Error::AccessDenied) {
        complain(image + ": exists already; an image is never overwritten");
        return kRefused;
    }
    if (e != volume::Error::None) {
        complain(image + ": cannot create: " + std::strerror(errno));
        return kIoError;
    }
    if (!label) return kOk;
    int code = initCommand({image, *label});
    // A create that fails leaves nothing behind, so the same command can simply be
    // run again once corrected.
    if (code != kOk) ::unlink(image.c_str());
    return code;
}

int initCommand(const Args& args) {
    const std::string& image = args[0];
    std::string label = args.size() > 1 ? args[1] : std::string();
    int code;
    auto vol = openVolume(image, true, code);
    if (!vol) return code;
    DosStamp stamp = now();
    volume::Error e = vol->initialise(label, stamp.time, stamp.date);
    if (e == volume::Error::AccessDenied) {
        complain(image + ": the volume holds files or directories; initialising it is refused");
        return kRefused;
    }
    if (e == volume::Error::InvalidName) {
        complain(image + ": invalid label \"" + label + "\" (at most 11 characters, no '.')");
        return kUsage;
    }
    return e == volume::Error::None ? kOk : refuse(*vol, image, "initialise", e);
}

int putCommand(const Args& args) {
    return writeVersion(args, false, UINT64_MAX);
}

int incompleteCommand(const Args& args) {
    uint64_t limit = UINT64_MAX;
    if (args.size() > 3 && !parseCount(args[3], limit)) {
        complain("incomplete: bad byte count " + args[3]);
        return kUsage;
    }
    if (args.size() <= 3) {
        struct stat st;
        if (::stat(args[1].c_str(), &st) == 0) limit = static_cast<uint64_t>(st.st_size) / 2;
    }
    return writeVersion(args, true, limit);
}

int mkdirCommand(const Args& args) {
    VolumePath dir;
    if (!volumePath(args[1], false, dir)) return kUsage;
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    DosStamp stamp = now();
    volume::Error e = vol->makeDirectory(dir.path, stamp.time, stamp.date);
    if (e == volume::Error::AccessDenied && vol->isDirectory(dir.path)) {
        complain(args[0] + ": " + showPath(dir.path) + ": the directory exists already");
        return kRefused;
    }
    return e == volume::Error::None ? kOk : refuse(*vol, args[0], showPath(dir.path), e);
}

int shareCommand(const Args& args) {
    VolumePath source, target;
    if (!volumePath(args[1], true, source) || !volumePath(args[2], false, target)) return kUsage;
    bool currentDate = false;
    if (args.size() > 3) {
        if (args[3] != "--now") {
            complain("share: unexpected " + args[3]);
            return kUsage;
        }
        currentDate = true;
    }
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    std::optional<std::pair<uint16_t, uint16_t>> stamp;
    if (currentDate) {
        DosStamp s = now();
        stamp = std::make_pair(s.time, s.date);
    }
    volume::Error e = vol->shareVersion(source.path, source.version, target.path, stamp);
    if (e != volume::Error::None) return refuse(*vol, args[0], showPath(source.path), e);
    std::vector<volume::VersionInfo> versions;
    if (vol->versions(target.path, versions) == volume::Error::None && !versions.empty())
        std::cout << showPath(target.path) << '[' << versions.front().number << "]\n";
    return kOk;
}

int eraseCommand(const Args& args) {
    VolumePath file;
    if (!volumePath(args[1], false, file)) return kUsage;
    bool all = false;
    if (args.size() > 2) {
        if (args[2] != "--all") {
            complain("erase: unexpected " + args[2]);
            return kUsage;
        }
        all = true;
    }
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    const std::string before = vol->report();
    volume::Error e = vol->eradicate(file.path, all);
    if (e != volume::Error::None) return refuse(*vol, args[0], showPath(file.path), e);
    // Erased, but the zero fill or its closing record failed: the next open finishes it.
    if (vol->report() != before) {
        complain(args[0] + ": " + showPath(file.path) + ": erased; " + vol->report());
        return kIoError;
    }
    return kOk;
}

}  // namespace voltool
