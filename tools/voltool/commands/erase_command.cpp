// voltool erase: eradicates the newest version of a file, or all of them.
#include <string>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"

namespace voltool {

namespace {

int eraseCommand(const Invocation& line) {
    const auto& args = line.operands;
    VolumePath file;
    if (!takeVolumePath(args[1], false, file)) return kUsage;
    bool all = line.has("all");
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    // Erased, but the zero fill or its closing record failed, is a failure too ("erased,
    // but ..."): the next open that may write finishes the fill.
    volume::Status e = vol->eradicate(file.path, all);
    if (!e.ok()) return refuse(args[0], shownPath(file.path), e);
    return kOk;
}

constexpr OptionSpec kOptions[] = {
    {"all", 0, nullptr, "every version, not only the newest"},
    kWaitOption,
};

}  // namespace

const Command kEraseCommand{"erase",
                            "IMAGE \\PATH",
                            "eradicate the newest version (or every one): its data is zero-filled",
                            {kOptions, 2, 2},
                            eraseCommand};
}  // namespace voltool
