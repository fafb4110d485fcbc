// voltool import: a host directory tree as new versions, one a file, dated as the host
// files were last changed; how an archive is loaded in the first place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>

#include "common/unique_fd.h"
#include "tools/voltool/commands/commands.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/host/host_file_copy.h"
#include "tools/voltool/host/host_room.h"
#include "tools/voltool/host/newest_comparison.h"
#include "tools/voltool/host/short_names.h"
#include "tools/voltool/progress.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"
#include "volume/names.h"

namespace voltool {
namespace {

struct HostItem {
    volume::Path path;  // in the volume
    std::string host;
    bool directory = false;
    std::time_t changed = 0;
    uint64_t size = 0;
    bool unchanged = false;  // the same bytes as the newest version of its volume file
};

// Walks the host tree in name order, directories before what they hold; every name
// that cannot come in is added to `problems`, so that all are told at once.
class HostScan {
  public:
    explicit HostScan(bool aliases) : aliases_(aliases) {}

    std::vector<HostItem> items;
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, volume::Path>> aliased;  // host path, volume path
    uint64_t bytes = 0;

    void directory(const std::string& host, const volume::Path& path) {
        DIR* d = ::opendir(host.c_str());
        if (!d) {
            problems.push_back(host + ": " + std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        std::vector<DosName> dos = dosNames(names, aliases_);
        for (size_t i = 0; i < names.size(); ++i) entry(host + "/" + names[i], dos[i], path);
    }

  private:
    void entry(const std::string& host, const DosName& dos, const volume::Path& parent) {
        if (dos.how == DosName::How::TooLong) {
            problems.push_back(host +
                               ": the name does not fit DOS 8.3 (1 to 8 characters, optionally "
                               "'.' and 1 to 3 more; letters, digits and ! # $ % & ' ( ) - @ ^ "
                               "_ ` { } ~; --short-names gives it an alias)");
            return within(host, parent);
        }
        if (dos.how == DosName::How::Clashing) {
            problems.push_back(host + ": another name in its directory is also " + dos.name +
                               " in DOS");
            return within(host, parent);
        }
        const std::string& dosName = dos.name;
        struct stat st;
        if (::lstat(host.c_str(), &st) != 0) {
            problems.push_back(host + ": " + std::strerror(errno));
            return;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            problems.push_back(host +
                               ": neither a regular file nor a directory (links are not "
                               "followed)");
            return;
        }
        if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
            problems.push_back(host + ": larger than the 4 GB a version can hold");
            return;
        }
        HostItem item{parent, host, S_ISDIR(st.st_mode), st.st_mtime,
                      S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0};
        item.path.push_back(dosName);
        if (dos.how == DosName::How::Alias) aliased.emplace_back(host, item.path);
        items.push_back(item);
        bytes += item.size;
        if (item.directory) directory(host, item.path);
    }

    // A directory whose name cannot come in is walked all the same, so that what cannot
    // come in below it is told now too, not once it is renamed (the import is refused).
    void within(const std::string& host, const volume::Path& parent) {
        struct stat st;
        if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) directory(host, parent);
    }

    bool aliases_;
};

// A host path in the mapping's line: a tab, a line end or a backslash in it escaped, and
// any other control character, or byte that is no character of the locale, as \xHH.
std::string mappingField(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
    return escapedText(out);
}

// A host file of the tree, never through a link, and only a regular file: a name made a
// FIFO since the scan would otherwise hang the import. Invalid, with `why`, when not.
common::UniqueFd openHostFile(const std::string& host, std::string& why) {
    common::UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        why = std::strerror(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return {};
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool isFile(const volume::Volume& vol, const volume::Path& path) {
    std::vector<volume::VersionInfo> versions;
    return vol.versions(path, versions).ok();
}

// Makes `path` and any missing directory above it.
volume::Status makeDirectories(volume::Volume& vol, const volume::Path& path, DosStamp stamp) {
    volume::Path step;
    for (const std::string& part : path) {
        step.push_back(part);
        if (vol.isDirectory(step)) continue;
        if (volume::Status e = vol.makeDirectory(step, stamp.time, stamp.date); !e.ok()) return e;
    }
    return {};
}

// "1 file was imported", "3 files were imported".
std::string imported(size_t files) {
    return std::to_string(files) + (files == 1 ? " file was imported" : " files were imported");
}

int importCommand(const Invocation& line) {
    const auto& args = line.operands;
    const std::string& image = args[0];
    const std::string& hostRoot = args[1];
    VolumePath target;
    std::string why;
    if (!parseVolumePath(args[2], false, target, why)) {
        complain(why);
        return kUsage;
    }
    struct stat st;
    if (::stat(hostRoot.c_str(), &st) != 0) {
        complain(hostRoot + ": " + std::strerror(errno));
        return kIoError;
    }
    if (!S_ISDIR(st.st_mode)) {
        complain(hostRoot + ": not a directory (put adds one file)");
        return kUsage;
    }
    HostScan scan(line.has("short-names"));
    scan.directory(hostRoot, target.path);
    if (!scan.problems.empty()) {
        for (const std::string& p : scan.problems) complain(p);
        complain("nothing imported: rename or remove what is named above");
        return kRefused;
    }
    int code;
    auto vol = openVolume(image, true, code);
    if (!vol) return code;
    if (!vol->initialised()) {
        complain(image + ": the volume is not initialised");
        return kRefused;
    }
    // Everything that would be refused half-way is refused before anything is written.
    std::vector<std::string> clashes;
    for (size_t i = 1; i <= target.path.size(); ++i) {
        volume::Path step(target.path.begin(), target.path.begin() + static_cast<long>(i));
        if (isFile(*vol, step)) clashes.push_back(shownPath(step) + " is a file, not a directory");
    }
    for (const HostItem& item : scan.items) {
        if (item.directory && isFile(*vol, item.path))
            clashes.push_back(shownPath(item.path) + " is a file in the volume; " + item.host +
                              " is a directory");
        if (!item.directory && vol->isDirectory(item.path))
            clashes.push_back(shownPath(item.path) + " is a directory in the volume; " + item.host +
                              " is a file");
    }
    // Only what differs from the newest versions takes room, with the records that hold
    // it: asked as put asks it, so that nothing stops for want of room half-way.
    uint64_t bytes = scan.bytes;
    size_t unchanged = 0;
    if (!line.has("all")) {
        Progress comparing("comparing", scan.bytes, line.has("quiet"));
        for (HostItem& item : scan.items) {
            if (item.directory) continue;
            common::UniqueFd fd = openHostFile(item.host, why);
            if (!fd.valid()) {
                complain(item.host + ": " + why + "; nothing imported");
                return kIoError;
            }
            NewestComparison compared = compareWithNewest(*vol, item.path, fd.get(), item.size);
            if (compared.hostError) {
                complain(item.host + ": " + std::strerror(compared.hostError) +
                         "; nothing imported");
                return kIoError;
            }
            item.unchanged = compared.same;
            if (item.unchanged) {
                bytes -= item.size;
                ++unchanged;
            }
            comparing.advance(item.size);
        }
    }
    uint64_t room = 0;
    for (size_t i = 0; i <= target.path.size(); ++i) {
        volume::Path step(target.path.begin(), target.path.begin() + static_cast<long>(i));
        if (!step.empty() && !vol->isDirectory(step)) room += vol->roomFor(step, 0);
    }
    for (const HostItem& item : scan.items)
        if (item.directory ? !vol->isDirectory(item.path) : !item.unchanged)
            room += vol->roomFor(item.path, item.size);
    if (room > vol->freeBytes())
        clashes.push_back(std::to_string(bytes) + " bytes do not fit the " +
                          std::to_string(vol->freeBytes()) + " bytes free (with their records " +
                          "they take " + std::to_string(room) + ")");
    if (!clashes.empty()) {
        for (const std::string& c : clashes) complain(image + ": " + c);
        complain("nothing imported");
        return kRefused;
    }
    // Nor does the host's file system hold less than the import appends to the image.
    if (const std::optional<uint64_t> hostFree = hostFreeBytes(image);
        hostFree && room > *hostFree) {
        complain(image + ": " + volume::describe(volume::Code::HostFull) + ": " +
                 std::to_string(bytes) + " bytes take " + std::to_string(room) +
                 " of the image (with their records), and its file system has " +
                 std::to_string(*hostFree) + " free; nothing imported");
        return kIoError;
    }
    // The aliases given, host name and volume name a line, before anything is written.
    for (const auto& [host, path] : scan.aliased)
        std::cout << mappingField(host) << '\t' << shownPath(path) << '\n';
    size_t files = 0;
    Progress progress("importing", bytes, line.has("quiet"));
    // Stopped at `host`: how many files came in before it, and the exit code.
    auto stopped = [&](const std::string& host, int code) {
        progress.finish();
        complain(imported(files) + " before " + host);
        return code;
    };
    volume::Status e = makeDirectories(*vol, target.path, dosStamp(st.st_mtime));
    if (!e.ok()) return stopped(hostRoot, refuse(image, shownPath(target.path), e));
    for (const HostItem& item : scan.items) {
        if (item.directory) {
            e = makeDirectories(*vol, item.path, dosStamp(item.changed));
            if (!e.ok()) return stopped(item.host, refuse(image, shownPath(item.path), e));
            continue;
        }
        if (item.unchanged) continue;
        common::UniqueFd fd = openHostFile(item.host, why);
        struct stat now;
        if (!fd.valid() || ::fstat(fd.get(), &now) != 0) {
            complain(item.host + ": " + (fd.valid() ? std::strerror(errno) : why));
            return stopped(item.host, kIoError);
        }
        CopyOutcome copied = copyHostFile(*vol, image, fd.get(), item.host, item.path,
                                          dosStamp(now.st_mtime), UINT64_MAX, false, progress);
        // A name on standard output is a version committed and synced.
        if (copied.committed) std::cout << shownPath(item.path) << '[' << copied.number << "]\n";
        if (copied.unsynced) {
            // Written all the same: counted, and said to be unsure.
            progress.finish();
            complain(imported(files + 1) + ", the last of them, " + item.host +
                     ", not known to be on disk");
            return copied.code;
        }
        if (copied.code != kOk) return stopped(item.host, copied.code);
        ++files;
    }
    progress.finish();
    if (unchanged)
        complain(std::to_string(unchanged) + " of " + std::to_string(files + unchanged) +
                 " files unchanged (the same bytes as their newest versions): no version added "
                 "for them (--all adds them too)");
    return kOk;
}

constexpr OptionSpec kOptions[] = {
    {"all", 0, nullptr, "a version of every file, also of those the volume holds unchanged"},
    {"short-names", 0, nullptr, "a DOS alias for each name that does not fit 8.3, printed"},
    kQuietOption,
    kWaitOption,
};

}  // namespace

const Command kImportCommand{
    "import",
    "IMAGE HOSTDIR \\DIR",
    "add a host directory tree under DIR: a new version of each file that differs",
    {kOptions, 3, 3},
    importCommand};
}  // namespace voltool
