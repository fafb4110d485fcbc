// Making a new image file: written as a staged file beside its name, synced, then given
// the name, which fails if the name exists (a file, a directory or a link, even a
// dangling one): a crash never leaves half an image under the name, and nothing is
// overwritten.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "volume/status.h"

namespace volume {

// AccessDenied ("File exists") when the name exists; the system's error otherwise.
Status createImageFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace volume
