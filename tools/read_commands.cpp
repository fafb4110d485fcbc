// Commands that only read a volume: get, list, check.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/dos_clock.h"
#include "tools/dos_path.h"
#include "tools/exit_codes.h"
#include "tools/session.h"
#include "volume/check.h"

namespace voltool {
namespace {

// Repeats until all bytes are out, since write() may take fewer than asked. An interrupted call is
// tried again; a return of 0 counts as failure, which keeps the loop from spinning without
// progress.
bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string versionLine(const volume::VersionInfo& v, const std::string& name) {
    char line[96];
    std::snprintf(line, sizeof line, "%c %10u  %s  ", v.status == 0 ? 'A' : 'I', v.size,
                  showStamp(v.time, v.date).c_str());
    return line + name + "[" + std::to_string(v.number) + "]";
}

// Whether the version `path` names (its newest when it has no number) is incomplete.
bool incompleteVersion(const volume::Volume& vol, const VolumePath& path) {
    std::vector<volume::VersionInfo> infos;
    // A failed lookup counts as not incomplete, so getCommand gives no warning.
    if (vol.versions(path.path, infos) != volume::Error::None) return false;
    const volume::VersionInfo* named = nullptr;
    for (const auto& v : infos) {
        // Version 0 stands for no number given. Then the highest number wins whatever the order of
        // the list: 3, 5, 4 gives 5. Otherwise the number must match exactly.
        if (path.version == 0 ? !named || v.number > named->number : v.number == path.version)
            named = &v;
    }
    return named && named->status != 0;
}

}  // namespace

// Copies one version to a host file or to standard output in a loop of reads and writes. The first
// failure sets the result and ends the loop, so that closing and removal of the host file happen
// in one place below.
int getCommand(const Args& args) {
    const std::string& image = args[0];
    const std::string& host = args[2];
    VolumePath source;
    std::string why;
    if (!parseVolumePath(args[1], true, source, why)) {
        complain(why);
        return kUsage;
    }
    int code;
    auto vol = openVolume(image, false, code);
    if (!vol) return code;
    bool toStdout = host == "-";
    // The volume is opened first, so a bad image leaves no empty host file. O_EXCL makes creation
    // fail if the name exists, in one step with the test.
    int fd = toStdout ? 1 : ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        complain(host + ": " + std::strerror(errno) +
                 (errno == EEXIST ? " (a host file is never overwritten)" : ""));
        return errno == EEXIST ? kRefused : kIoError;
    }
    std::vector<uint8_t> buffer(1u << 20);
    uint64_t offset = 0;
    int result = kOk;
    for (;;) {
        uint32_t count = 0;
        volume::Error e = vol->read(source.path, source.version, offset, buffer, count);
        if (e != volume::Error::None) {
            result = refuse(*vol, image, args[1], e);
            break;
        }
        // No error and no bytes mark the end. An empty version stops here on the first pass and
        // leaves an empty host file.
        if (count == 0) break;
        if (!writeAll(fd, buffer.data(), count)) {
            complain(host + ": " + std::strerror(errno));
            result = kIoError;
            break;
        }
        offset += count;
    }
    if (!toStdout) {
        // Closing can bring up a write error that was held back, so it can still fail the copy. An
        // earlier failure keeps its own message and code.
        if (::close(fd) != 0 && result == kOk) {
            complain(host + ": " + std::strerror(errno));
            result = kIoError;
        }
        // Removing by name is right because O_EXCL proved that this run created the file. Bytes
        // sent to standard output cannot be taken back.
        if (result != kOk) ::unlink(host.c_str());  // no half copy left behind
    }
    // The bytes of a cut-off version are all there is of it, so they are handed out;
    // but never as a finished file: the warning and the exit code say what they are.
    if (result == kOk && incompleteVersion(*vol, source)) {
        complain("warning: " + args[1] + " is incomplete (status I): its writing was cut off, " +
                 "and the " + std::to_string(offset) + " bytes copied are only what was recorded");
        result = kIncomplete;
    }
    return result;
}

// Prints a file's versions or a directory tree, then the totals. Without a path argument `start`
// stays empty and stands for the root. Lines are printed as the walk goes, so an error later on
// leaves the earlier lines in the output.
int listCommand(const Args& args) {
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
        // A blank volume is a valid answer to list, not a failure.
        std::cout << "Volume not initialised\n";
        return kOk;
    }
    std::cout << "Volume " << (vol->label() ? *vol->label() : std::string("has no label")) << '\n';
    uint64_t dirs = 0, files = 0, versions = 0;
    std::vector<volume::VersionInfo> infos;
    // `infos` is shared by all calls to save allocations. That works because listFile does not
    // call itself and is done with the list before it returns.
    auto listFile = [&](const volume::Path& path) -> volume::Error {
        volume::Error e = vol->versions(path, infos);
        if (e != volume::Error::None) return e;
        ++files;
        for (const auto& v : infos) {
            std::cout << versionLine(v, showPath(path)) << '\n';
            ++versions;
        }
        return volume::Error::None;
    };
    // A std::function, because the lambda must call itself by name and captures that variable by
    // reference.
    std::function<volume::Error(const volume::Path&)> listDir =
        [&](const volume::Path& dir) -> volume::Error {
        // Local to each call, unlike `infos`: the recursion below would otherwise overwrite the
        // list while it is being looped over.
        std::vector<volume::EntryInfo> entries;
        volume::Error e = vol->list(dir, entries);
        if (e != volume::Error::None) return e;
        for (const auto& entry : entries) {
            volume::Path path = dir;
            path.push_back(entry.name);
            if (entry.directory) {
                ++dirs;
                // Ten blanks fill the size column, so directories line up with the output of
                // versionLine.
                std::cout << "D " << std::string(10, ' ') << "  "
                          << showStamp(entry.time, entry.date) << "  " << showPath(path) << "\\\n";
                // Depth first: a directory's line comes before its contents, and the first error
                // ends the whole walk.
                if ((e = listDir(path)) != volume::Error::None) return e;
            } else if ((e = listFile(path)) != volume::Error::None) {
                return e;
            }
        }
        return volume::Error::None;
    };
    // A path that is not a directory is tried as a file, so a name that does not exist is reported
    // through the error of that lookup. The starting directory itself is not counted in the
    // totals.
    volume::Error e = vol->isDirectory(start.path) ? listDir(start.path) : listFile(start.path);
    if (e != volume::Error::None) return refuse(*vol, image, showPath(start.path), e);
    std::cout << dirs << " directories, " << files << " files, " << versions << " versions, "
              << vol->freeBytes() << " bytes free\n";
    return kOk;
}

// Runs the image check and turns its report into messages and an exit code. Problems go through
// complain(); the summary line is printed only for an image with nothing to report.
int checkCommand(const Args& args) {
    const std::string& image = args[0];
    // After this test a second argument can only be --quick, so its presence alone selects the
    // mode.
    if (args.size() == 2 && args[1] != "--quick") {
        complain("check: unknown option " + args[1]);
        return kUsage;
    }
    // --quick trusts the data payloads inside the chain, as a mount does; they are
    // verified when read.
    auto data = args.size() == 2 ? volume::DataPayloads::Skip : volume::DataPayloads::Verify;
    int exitCode = kOk;
    auto storage = openImage(image, true, exitCode);
    if (!storage) return exitCode;
    volume::CheckReport r = volume::checkImage(*storage, data);
    std::string at = ": offset " + std::to_string(r.faultOffset) + ": ";
    // Every state but Clean returns from inside the switch, so the code after it deals with a
    // clean chain.
    switch (r.state) {
        case volume::ImageState::IoError:
            complain(image + ": read error" + at + r.faultReason);
            return kIoError;
        case volume::ImageState::NotImage:
            complain(image + ": not a volume image" + at + r.faultReason);
            return kCorrupt;
        case volume::ImageState::Corrupt: {
            complain(image + ": corrupt" + at + r.faultReason);
            // Every damaged record at its own offset, so what the damage touches is plain.
            for (const volume::Fault& f : r.faults)
                if (f.offset != r.faultOffset || f.reason != r.faultReason)
                    complain(image + ": also damaged: offset " + std::to_string(f.offset) + ": " +
                             f.reason);
            // The count can exceed the list: with 120 faults counted and 100 listed, the message
            // says 20 more.
            if (r.faultCount > r.faults.size())
                complain(image + ": and " + std::to_string(r.faultCount - r.faults.size()) +
                         " more damaged records");
            return kCorrupt;
        }
        // The unfinished part runs from the fault to the end of the image: a size of 10000 with
        // the fault at 9000 gives 1000 bytes.
        case volume::ImageState::TornTail:
            complain(image + ": torn tail" + at + r.faultReason + " (" +
                     std::to_string(r.imageSize - r.faultOffset) +
                     " bytes of an unfinished write, cut at the next write)");
            return kTornTail;
        case volume::ImageState::Clean:
            break;
    }
    // The records are in order here, but an erasure is still pending, so the command returns its
    // own exit code instead of the ok line.
    if (r.erasureUnfinished) {
        complain(image +
                 ": an interrupted erasure is not finished; any command that writes "
                 "to the image finishes it");
        return kUnfinished;
    }
    std::cout << image << ": ok: " << r.records << " records, " << r.imageSize << " of "
              << r.capacity << " bytes; "
              << (r.initialised ? "label \"" + r.label + "\"" : std::string("not initialised"))
              << "; " << r.directories << " directories, " << r.files << " files, " << r.versions
              << " versions (" << r.incomplete << " incomplete, " << r.shared << " shared), "
              << r.erased << " erased\n";
    return kOk;
}

}  // namespace voltool
