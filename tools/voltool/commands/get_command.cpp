// voltool get: a version's bytes out to a host file (never over one) or standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/volume_path.h"

namespace voltool {
namespace {

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The version `path` names (its newest when it has no number), if there is one.
std::optional<volume::VersionInfo> namedVersion(const volume::Volume& vol, const VolumePath& path) {
    std::vector<volume::VersionInfo> infos;
    if (!vol.versions(path.path, infos).ok()) return std::nullopt;
    const volume::VersionInfo* named = nullptr;
    for (const auto& v : infos) {
        if (path.version == 0 ? !named || v.number > named->number : v.number == path.version)
            named = &v;
    }
    if (!named) return std::nullopt;
    return *named;
}

int getCommand(const Invocation& line) {
    const auto& args = line.operands;
    const std::string& image = args[0];
    const std::string& host = args[2];
    VolumePath source;
    std::string why;
    if (!parseVolumePath(args[1], true, source, why)) {
        complain(why);
        return kUsage;
    }
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised() && vol->damageFound().any)
        return uninitialisedVolume(image, *vol, "to get");
    bool toStdout = host == "-";
    int fd = toStdout ? 1 : ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        complain(host + ": " + std::strerror(errno) +
                 (errno == EEXIST ? " (a host file is never overwritten)" : ""));
        return errno == EEXIST ? kRefused : kIoError;
    }
    std::vector<uint8_t> buffer(1u << 20);
    uint64_t offset = 0;
    int result = kOk;
    for (;;) {
        uint32_t count = 0;
        volume::Status e = vol->read(source.path, source.version, offset, buffer, count);
        if (!e.ok()) {
            result = refuse(image, args[1], e);
            break;
        }
        if (count == 0) break;
        if (!writeAll(fd, buffer.data(), count)) {
            complain(host + ": " + std::strerror(errno));
            result = kIoError;
            break;
        }
        offset += count;
    }
    if (!toStdout) {
        if (::close(fd) != 0 && result == kOk) {
            complain(host + ": " + std::strerror(errno));
            result = kIoError;
        }
        if (result != kOk) ::unlink(host.c_str());  // no half copy left behind
    }
    // The bytes of a cut-off version are all there is of it, so they are handed out;
    // but never as a finished file: the warning and the exit code say what they are. Cut
    // off by damage, some of what was recorded may be missing as well: that is damage.
    std::optional<volume::VersionInfo> got = namedVersion(*vol, source);
    if (result == kOk && got && got->cutByDamage) {
        complain("warning: " + args[1] + " is incomplete (status I), cut off by damage: the " +
                 std::to_string(offset) +
                 " bytes copied are what survives of it, and some of what was written may "
                 "be missing");
        result = kCorrupt;
    } else if (result == kOk && got && got->status != 0) {
        complain("warning: " + args[1] + " is incomplete (status I): its writing was cut off, " +
                 "and the " + std::to_string(offset) + " bytes copied are only what was recorded");
        result = kIncomplete;
    }
    return result;
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kGetCommand{
    "get",
    "IMAGE \\PATH[n] HOSTFILE",
    "copy a version out ([.] or no suffix: the newest; HOSTFILE - : standard output)",
    {kOptions, 3, 3},
    getCommand};
}  // namespace voltool
