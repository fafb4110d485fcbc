// A blank image is written as a staged file beside its name (common/staged_file.h),
// synced, and then given its name, which fails if the name exists: a crash never leaves
// half an image under the name, nor (where the file system makes files without a name)
// anything beside it, and an existing image is never overwritten.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/staged_file.h"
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
    common::UniqueFd fd;
    // An image is an ordinary file, read by others too.
    auto staged = common::StagedFile::begin(
        common::UniqueFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        target.filename().string(), 0644, fd);
    if (!staged) return failed(errno);
    if (!writeAll(fd.get(), bytes)) {
        const int error = errno;
        staged->drop();
        return failed(error);
    }
    const int error = staged->putNew(fd.get(), true);
    if (error == EEXIST) return exists();
    return error ? failed(error) : Status();
}

Status Volume::createBlank(const std::string& path, uint64_t capacity) {
    return createImageFile(path,
                           firstRecord(freshVolumeTag(), capacity ? capacity : kDefaultCapacity));
}

}  // namespace volume
