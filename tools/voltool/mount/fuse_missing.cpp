// The mount where voltool was built without libfuse 3.
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/mount/fuse_volume.h"

namespace voltool {

bool mountSupported() {
    return false;
}

int serveVolume(HostView&, const MountRequest&) {
    return kRefused;
}

}  // namespace voltool
