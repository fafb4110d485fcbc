// The mount where voltool was built without libfuse 3.
#include "tools/exit_codes.h"
#include "tools/fuse_volume.h"
#include "tools/session.h"

namespace voltool {

int serveVolume(HostView&, const MountRequest&) {
    complain("mount: this voltool was built without FUSE (libfuse 3)");
    return kRefused;
}

}  // namespace voltool
