// voltool list: the directories and every live version below a path, with the free space.
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/voltool/commands/commands.h"
#include "tools/voltool/damage_tally.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/json_line.h"
#include "tools/voltool/locale_text.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"

namespace voltool {
namespace {

// The state letter, the size right-aligned in ten columns and the stamp have a bounded width and
// go through the buffer. The name is appended as a string, so a long path is not cut at 96 bytes.
// Version 3 of a file ends in "[3]".
std::string versionLine(const volume::VersionInfo& v, const std::string& name) {
    char line[96];
    std::snprintf(line, sizeof line, "%c %10u  %s  ", v.status == 0 ? 'A' : 'I', v.size,
                  showStamp(v.time, v.date).c_str());
    return line + name + "[" + std::to_string(v.number) + "]";
}

// A DOS stamp as two JSON fields, as log gives them.
JsonLine& stamped(JsonLine& line, uint16_t time, uint16_t date) {
    // The stamp reads "YYYY-MM-DD HH:MM:SS": characters 0 to 9 are the date, 10 is the space, and
    // the time starts at 11. The same line is returned, so a caller can go straight on to text().
    std::string stamp = showStamp(time, date);
    return line.add("date", stamp.substr(0, 10)).add("time", stamp.substr(11));
}

// The listing, in words or one JSON object a line.
class Printer {
  public:
    explicit Printer(bool json) : json_(json) {}

    void volume(const std::optional<std::string>& label, bool initialised) {
        if (!json_) {
            // The uninitialised state is tested first, so the label is looked at only on an
            // initialised volume.
            std::cout << (!initialised ? std::string("Volume not initialised")
                          : label      ? "Volume " + cp437ToLocale(*label)
                                       : std::string("Volume has no label"))
                      << '\n';
            return;
        }
        JsonLine line;
        line.add("entry", "volume").addBool("initialised", initialised);
        // A missing label becomes null, which a reader can tell from an empty string.
        label ? line.add("label", *label) : line.addNull("label");
        std::cout << line.text();
    }
    void directory(const volume::Path& path, const volume::EntryInfo& entry) {
        if (!json_) {
            // The ten blanks stand where versionLine puts the size, so the stamps of directories
            // and versions line up. The trailing backslash marks a directory.
            std::cout << "D " << std::string(10, ' ') << "  " << showStamp(entry.time, entry.date)
                      << "  " << shownPath(path) << "\\\n";
            return;
        }
        JsonLine line;
        line.add("entry", "directory").add("path", showPath(path));
        std::cout << stamped(line, entry.time, entry.date).text();
    }
    void version(const volume::Path& path, const volume::VersionInfo& v) {
        if (!json_) {
            std::cout << versionLine(v, shownPath(path)) << '\n';
            return;
        }
        JsonLine line;
        line.add("entry", "version").add("path", showPath(path)).add("version", v.number);
        line.add("size", v.size).add("status", v.status == 0 ? "complete" : "incomplete");
        std::cout << stamped(line, v.time, v.date).text();
    }
    void totals(uint64_t dirs, uint64_t files, uint64_t versions, uint64_t free) {
        if (!json_) {
            std::cout << dirs << " directories, " << files << " files, " << versions
                      << " versions, " << free << " bytes free\n";
            return;
        }
        JsonLine line;
        line.add("entry", "totals").add("directories", dirs).add("files", files);
        std::cout << line.add("versions", versions).add("free", free).text();
    }

  private:
    bool json_;
};

int listCommand(const Invocation& line) {
    const auto& args = line.operands;
    const std::string& image = args[0];
    // Without a PATH argument, start keeps its initial value and the listing begins at that path.
    VolumePath start;
    std::string why;
    if (args.size() > 1 && !parseVolumePath(args[1], false, start, why)) {
        complain(why);
        return kUsage;
    }
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    Printer print(line.has("json"));
    // Printed before the check below, so an uninitialised volume still gets its volume line.
    print.volume(vol->label(), vol->initialised());
    // A volume not initialised lists as such; one damage may have made so, as damage.
    if (!vol->initialised())
        return vol->damageFound().any ? uninitialisedVolume(image, *vol, "to list") : kOk;
    uint64_t dirs = 0, files = 0, versions = 0;
    // Gathers what damage has cut while the listing runs; finish turns it into the closing message
    // and exit code.
    DamageTally damage(*vol, "the listing");
    // One buffer serves every file. That works because listFile is done with it before the next
    // file is read; listDir cannot share its entries this way.
    std::vector<volume::VersionInfo> infos;
    auto listFile = [&](const volume::Path& path) -> volume::Status {
        volume::Status e = vol->versions(path, infos);
        if (!e.ok()) return e;
        ++files;
        for (const auto& v : infos) {
            print.version(path, v);
            // A version cut by damage is still printed and counted; the tally only remembers it
            // for the end.
            if (v.cutByDamage) damage.cut(false);
            ++versions;
        }
        return {};
    };
    // The lambda calls itself, so it needs a named std::function that it can capture by reference.
    std::function<volume::Status(const volume::Path&)> listDir =
        [&](const volume::Path& dir) -> volume::Status {
        // Local to each level, because the recursion below runs while this level is still looping
        // over its entries.
        std::vector<volume::EntryInfo> entries;
        volume::Status e = vol->list(dir, entries);
        if (!e.ok()) return e;
        for (const auto& entry : entries) {
            volume::Path path = dir;
            path.push_back(entry.name);
            if (entry.directory) {
                // Counted on the way down, so the directory the listing starts from is not in the
                // total. Its line comes before those of its contents.
                ++dirs;
                print.directory(path, entry);
                // The first failure passes up through all levels and ends the listing.
                if (!(e = listDir(path)).ok()) return e;
            } else if (!(e = listFile(path)).ok()) {
                return e;
            }
        }
        return {};
    };
    // PATH may name a file: then only its versions are listed, and the totals show 0 directories
    // and 1 file.
    volume::Status e = vol->isDirectory(start.path) ? listDir(start.path) : listFile(start.path);
    // Lines already printed stay, but no totals follow, so a listing without them is not complete.
    if (!e.ok()) return refuse(image, shownPath(start.path), e);
    print.totals(dirs, files, versions, vol->freeBytes());
    // What is listed is what the damage left: said, and told by the exit code.
    return damage.finish(image, kOk);
}

constexpr OptionSpec kOptions[] = {
    {"json", 0, nullptr, "one JSON object a line (names in UTF-8)"},
    kWaitOption,
};

}  // namespace

const Command kListCommand{"list",
                           "IMAGE [\\PATH]",
                           "the label, the directories and every version, with the free space",
                           {kOptions, 1, 2},
                           listCommand};
}  // namespace voltool
