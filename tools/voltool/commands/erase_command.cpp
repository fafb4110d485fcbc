// voltool erase: eradicates the newest version of a file, or all of them.
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/volume_path.h"

namespace voltool {

int eraseCommand(const Args& args) {
    VolumePath file;
    if (!takeVolumePath(args[1], false, file)) return kUsage;
    bool all = false;
    if (args.size() > 2) {
        if (args[2] != "--all") {
            complain("erase: unexpected " + args[2]);
            return kUsage;
        }
        all = true;
    }
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    const std::string before = vol->report();
    volume::Error e = vol->eradicate(file.path, all);
    if (e != volume::Error::None) return refuse(*vol, args[0], showPath(file.path), e);
    // Erased, but the zero fill or its closing record failed: the next open finishes it.
    if (vol->report() != before) {
        complain(args[0] + ": " + showPath(file.path) + ": erased; " + vol->report());
        return kIoError;
    }
    return kOk;
}

}  // namespace voltool
