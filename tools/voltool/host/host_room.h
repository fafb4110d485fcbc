// Room on the host's file system for what a command is about to append to an image:
// checked before the first byte, since what a full host disk cuts short stays on the
// write-once volume as an incomplete version, its room lost for good.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace voltool {

// The bytes the file system that holds `image` lets this user write, or nothing where
// it does not say.
std::optional<uint64_t> hostFreeBytes(const std::string& image);

}  // namespace voltool
