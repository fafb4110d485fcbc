// voltool share: a new newest version of a file that shares the data of another version:
// no bytes move.
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"

namespace voltool {

namespace {

int shareCommand(const Invocation& line) {
    const auto& args = line.operands;
    VolumePath source, target;
    // Only the source may name a version; the target gets a new one, whose number the volume
    // gives. Both paths are parsed before the image is opened, so a mistake in either costs no
    // more than kUsage.
    if (!takeVolumePath(args[1], true, source) || !takeVolumePath(args[2], false, target))
        return kUsage;
    bool currentDate = line.has("now");
    int code;
    auto vol = openVolume(args[0], true, code);
    if (!vol) return code;
    // Left empty without --now, which tells shareVersion to keep the source's date.
    std::optional<std::pair<uint16_t, uint16_t>> stamp;
    if (currentDate) {
        DosStamp s = nowStamp();
        stamp = std::make_pair(s.time, s.date);
    }
    volume::Status e = vol->shareVersion(source.path, source.version, target.path, stamp);
    if (!e.ok()) return refuse(args[0], shownPath(source.path), e);
    // shareVersion returns a status and no number, so the new version is looked up afterwards, at
    // the front of the list, where the newest stands. Should the lookup fail, the line is not
    // printed but the command still ends with kOk, because the share is already made.
    std::vector<volume::VersionInfo> versions;
    if (vol->versions(target.path, versions).ok() && !versions.empty())
        std::cout << shownPath(target.path) << '[' << versions.front().number << "]\n";
    return kOk;
}

constexpr OptionSpec kOptions[] = {
    {"now", 0, nullptr, "date the new version now, not as the source"},
    kWaitOption,
};

}  // namespace

const Command kShareCommand{"share",
                            "IMAGE \\SOURCE[n] \\TARGET",
                            "a new version of TARGET sharing SOURCE's data: no bytes move",
                            {kOptions, 3, 3},
                            shareCommand};
}  // namespace voltool
