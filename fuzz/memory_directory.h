// Where the harnesses keep the host files their machines use: a file system in memory
// where the machine has one, so that a file rewritten for every input costs no disk
// work (a truncation on a disk file system writes the old bytes out first).
#pragma once

#include <unistd.h>

#include <filesystem>

namespace fuzzing {

inline std::filesystem::path memoryDirectory() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK | X_OK) == 0)
        return shm;
    return std::filesystem::temp_directory_path();
}

}  // namespace fuzzing
