// voltool mkdir: makes a directory.
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"

namespace voltool {

namespace {

int mkdirCommand(const Invocation& line) {
    const auto& args = line.operands;
    VolumePath dir;
    // The path is parsed before the image is opened, so a malformed one ends with kUsage and the
    // volume is not touched.
    if (!takeVolumePath(args[1], false, dir)) return kUsage;
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    DosStamp stamp = nowStamp();
    volume::Status e = vol->makeDirectory(dir.path, stamp.time, stamp.date);
    // AccessDenied alone does not say why the volume refused, so the path is looked up: a
    // directory already there gets its own message, and other failures take their exit code from
    // refuse().
    if (e == volume::Code::AccessDenied && vol->isDirectory(dir.path)) {
        complain(args[0] + ": " + shownPath(dir.path) + ": the directory exists already");
        return kRefused;
    }
    return e.ok() ? kOk : refuse(args[0], shownPath(dir.path), e);
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kMkdirCommand{
    "mkdir", "IMAGE \\DIR", "make a directory", {kOptions, 2, 2}, mkdirCommand};
}  // namespace voltool
