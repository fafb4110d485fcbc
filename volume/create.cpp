// A blank image is written under a temporary name, synced, and then linked into place,
// which fails if the name exists: a crash never leaves half an image under the name and
// an existing image is never overwritten.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "volume/image_file.h"
#include "volume/record.h"
#include "volume/volume.h"

namespace volume {
namespace {

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;  // nothing written and no error: the disk took no more
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

Status exists() {
    return Status(Code::AccessDenied, describeSystemError(EEXIST));
}

// Any other failure to make the file: the image is not there, whatever the reason.
Status failed(int error) {
    return Status(Code::Failed, describeSystemError(error));
}

}  // namespace

Status createImageFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        return exists();
    std::filesystem::path target(path);
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    std::string temp = path + ".new-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return failed(errno);
    ::fchmod(fd, 0644);  // mkstemp makes the file private; an image is an ordinary file
    bool ok = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    int error = errno;
    ::close(fd);
    Status result;
    if (!ok) {
        result = failed(error);
    } else if (::link(temp.c_str(), path.c_str()) != 0) {
        result = errno == EEXIST ? exists() : failed(errno);
    }
    ::unlink(temp.c_str());
    if (result.ok() && !syncDirectory(dir)) result = failed(errno);
    return result;
}

Status Volume::createBlank(const std::string& path, uint64_t capacity) {
    return createImageFile(path,
                           firstRecord(freshVolumeTag(), capacity ? capacity : kDefaultCapacity));
}

}  // namespace volume
