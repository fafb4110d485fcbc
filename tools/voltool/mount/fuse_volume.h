// Serving a volume through FUSE (libfuse 3), read-only, until it is unmounted.
#pragma once

#include <string>

#include "tools/voltool/mount/host_view.h"

namespace voltool {

struct MountRequest {
    std::string directory;  // where to mount
    std::string fsName;     // what mount and df show as the file system's name
    bool foreground = false;
};

// False where voltool was built without libfuse 3.
bool mountSupported();

// Mounts `view` at the request's directory and serves it until it is unmounted or the
// process is interrupted; returns the exit code, having complained on failure.
int serveVolume(HostView& view, const MountRequest& request);

}  // namespace voltool
