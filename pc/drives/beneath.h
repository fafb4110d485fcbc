// Opening host files strictly beneath a drive's root directory: no "..", no absolute
// path and no symbolic link leads out of it.
#pragma once

#include <sys/types.h>

#include <string>

#include "common/unique_fd.h"

namespace pc {

enum class ResolveMode : uint8_t {
    Automatic,      // the kernel's RESOLVE_BENEATH where it is there, else the walk below
    KernelBeneath,  // openat2 with RESOLVE_BENEATH: links that stay inside are followed
    ComponentWalk,  // one name at a time with O_NOFOLLOW: no link is followed at all
};

// Chooses how paths are resolved (tests exercise both ways); Automatic by default.
void setResolveMode(ResolveMode mode);
// The way in force (Automatic is decided on first use).
ResolveMode resolveMode();

// Opens `relative` ("" or "." for the root itself; names separated by '/', none of them
// "." or "..") beneath the directory `root`. Returns -1 with errno set on failure.
common::UniqueFd openBeneath(int root, const std::string& relative, int flags, mode_t mode = 0);

}  // namespace pc
