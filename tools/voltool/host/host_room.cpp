/*
 * Multiplies the blocks open to unprivileged users by the fragment size that statvfs counts them
 * in.
 */
#include "tools/voltool/host/host_room.h"

#include <sys/statvfs.h>

namespace voltool {

std::optional<uint64_t> hostFreeBytes(const std::string& image) {
    struct statvfs fs;
    if (::statvfs(image.c_str(), &fs) != 0) return std::nullopt;
    return uint64_t{fs.f_bavail} * fs.f_frsize;
}

}  // namespace voltool
