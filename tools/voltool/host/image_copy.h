// A private, unnamed copy of an image, so that a mount can read the image as it was
// without holding it.
#pragma once

#include <string>

#include "common/unique_fd.h"

namespace voltool {

// Copies `image` (which the caller holds with a reader's lock, so that no writer is
// half way) into an unnamed file beside it, or in TMPDIR when its directory takes none;
// the copy is gone when its last descriptor closes. An invalid descriptor, with `why`,
// when it could not be made.
// A progress line shows on a terminal unless `quiet`.
common::UniqueFd copyImage(const std::string& image, std::string& why, bool quiet);

// A path that opens the file of `fd` again.
std::string reopenPath(const common::UniqueFd& fd);

}  // namespace voltool
