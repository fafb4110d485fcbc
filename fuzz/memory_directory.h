// Where the harnesses keep the host files their machines use: a file system in memory
// where the machine has one, so that a file rewritten for every input costs no disk
// work (a truncation on a disk file system writes the old bytes out first).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzzing {

inline std::filesystem::path memoryDirectory() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK | X_OK) == 0)
        return shm;
    return std::filesystem::temp_directory_path();
}

// A path of this process's own there: NAME-PID, so that harnesses run side by side.
inline std::filesystem::path scratchPath(const std::string& name) {
    return memoryDirectory() / (name + "-" + std::to_string(::getpid()));
}

// Makes the file at `path` hold exactly `size` bytes from `data`; false when it cannot.
inline bool writeWhole(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && written;
}

}  // namespace fuzzing
