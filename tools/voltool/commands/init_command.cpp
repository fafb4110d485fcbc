// voltool init: initialises a blank volume, with or without a label.
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"

namespace voltool {

int initCommand(const Args& args) {
    const std::string& image = args[0];
    std::string label = args.size() > 1 ? args[1] : std::string();
    int code;
    auto vol = openVolume(image, true, code);
    if (!vol) return code;
    DosStamp stamp = nowStamp();
    volume::Status e = vol->initialise(label, stamp.time, stamp.date);
    if (e == volume::Code::AccessDenied) {
        complain(image + ": the volume holds files or directories; initialising it is refused");
        return kRefused;
    }
    if (e == volume::Code::InvalidName) {
        complain(image + ": invalid label \"" + label + "\" (at most 11 characters, no '.')");
        return kUsage;
    }
    return e.ok() ? kOk : refuse(image, "initialise", e);
}

}  // namespace voltool
