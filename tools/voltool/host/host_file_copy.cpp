#include "tools/voltool/host/host_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "common/unique_fd.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/volume_path.h"

namespace voltool {

CopyOutcome copyHostFile(volume::Volume& vol, const std::string& image, int fd,
                         const std::string& host, const volume::Path& target, DosStamp stamp,
                         uint64_t limit, bool leaveIncomplete) {
    std::unique_ptr<volume::VersionWriter> writer;
    volume::Status e = vol.createVersion(target, stamp.time, stamp.date, writer);
    if (!e.ok()) return {refuse(image, showPath(target), e), false};
    std::vector<uint8_t> buffer(1u << 20);
    uint64_t total = 0;
    int result = kOk;
    while (total < limit) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - total));
        ssize_t n = ::read(fd, buffer.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            complain(host + ": " + std::strerror(errno) + "; the version is left incomplete");
            result = kIoError;
            break;
        }
        if (n == 0) break;
        uint32_t written = writer->write({buffer.data(), static_cast<size_t>(n)}, e);
        total += written;
        if (written < static_cast<uint32_t>(n)) {
            complain(image + ": " + showPath(target) + ": " + volume::describe(e.code()) +
                     " after " + std::to_string(total) + " bytes; the version is left incomplete");
            result = e == volume::Code::Full ? kRefused : refuse(image, "write", e);
            break;
        }
    }
    if (result == kOk && !leaveIncomplete) {
        e = writer->commit();
        if (!e.ok()) return {refuse(image, showPath(target), e), false};
    }
    return {result, true};
}

int putHostFile(const std::string& image, const std::string& host, const std::string& path,
                bool leaveIncomplete, uint64_t limit) {
    VolumePath target;
    if (!takeVolumePath(path, false, target)) return kUsage;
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
    if (vol->versions(target.path, versions).ok() && !versions.empty())
        std::cout << showPath(target.path) << '[' << versions.front().number << "]\n";
    return copied.code;
}

}  // namespace voltool
