// voltool list: the directories and every live version below a path, with the free space.
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"
#include "tools/voltool/volume_path.h"

namespace voltool {
namespace {

std::string versionLine(const volume::VersionInfo& v, const std::string& name) {
    char line[96];
    std::snprintf(line, sizeof line, "%c %10u  %s  ", v.status == 0 ? 'A' : 'I', v.size,
                  showStamp(v.time, v.date).c_str());
    return line + name + "[" + std::to_string(v.number) + "]";
}

int listCommand(const Invocation& line) {
    const auto& args = line.operands;
    const std::string& image = args[0];
    VolumePath start;
    std::string why;
    if (args.size() > 1 && !parseVolumePath(args[1], false, start, why)) {
        complain(why);
        return kUsage;
    }
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    if (!vol->initialised()) {
        std::cout << "Volume not initialised\n";
        return kOk;
    }
    std::cout << "Volume " << (vol->label() ? *vol->label() : std::string("has no label")) << '\n';
    uint64_t dirs = 0, files = 0, versions = 0;
    std::vector<volume::VersionInfo> infos;
    auto listFile = [&](const volume::Path& path) -> volume::Status {
        volume::Status e = vol->versions(path, infos);
        if (!e.ok()) return e;
        ++files;
        for (const auto& v : infos) {
            std::cout << versionLine(v, showPath(path)) << '\n';
            ++versions;
        }
        return {};
    };
    std::function<volume::Status(const volume::Path&)> listDir =
        [&](const volume::Path& dir) -> volume::Status {
        std::vector<volume::EntryInfo> entries;
        volume::Status e = vol->list(dir, entries);
        if (!e.ok()) return e;
        for (const auto& entry : entries) {
            volume::Path path = dir;
            path.push_back(entry.name);
            if (entry.directory) {
                ++dirs;
                std::cout << "D " << std::string(10, ' ') << "  "
                          << showStamp(entry.time, entry.date) << "  " << showPath(path) << "\\\n";
                if (!(e = listDir(path)).ok()) return e;
            } else if (!(e = listFile(path)).ok()) {
                return e;
            }
        }
        return {};
    };
    volume::Status e = vol->isDirectory(start.path) ? listDir(start.path) : listFile(start.path);
    if (!e.ok()) return refuse(image, showPath(start.path), e);
    std::cout << dirs << " directories, " << files << " files, " << versions << " versions, "
              << vol->freeBytes() << " bytes free\n";
    return kOk;
}

constexpr OptionSpec kOptions[] = {kWaitOption};

}  // namespace

const Command kListCommand{"list",
                           "IMAGE [\\PATH]",
                           "the label, the directories and every version, with the free space",
                           {kOptions, 1, 2},
                           listCommand};
}  // namespace voltool
