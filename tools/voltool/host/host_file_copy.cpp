#include "tools/voltool/host/host_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "common/unique_fd.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/host/host_room.h"
#include "tools/voltool/session.h"
#include "tools/voltool/shown_text.h"
#include "tools/voltool/volume_path.h"

namespace voltool {

namespace {

// The number the volume gave the version just made of `file`: its newest.
uint16_t newestNumber(const volume::Volume& vol, const volume::Path& file) {
    std::vector<volume::VersionInfo> versions;
    if (!vol.versions(file, versions).ok() || versions.empty()) return 0;
    return versions.front().number;
}

}  // namespace

CopyOutcome copyHostFile(volume::Volume& vol, const std::string& image, int fd,
                         const std::string& host, const volume::Path& target, DosStamp stamp,
                         uint64_t limit, bool leaveIncomplete, Progress& progress,
                         const NewestComparison* compared) {
    CopyOutcome outcome;
    std::unique_ptr<volume::VersionWriter> writer;
    volume::Status e = vol.createVersion(target, stamp.time, stamp.date, writer);
    if (!e.ok()) {
        // Not synced: the new version's record is in the image, none of its bytes.
        outcome.code = refuse(
            image,
            shownPath(target) +
                (e == volume::Code::NotSynced ? ": a new version, none of its bytes yet" : ""),
            e);
        return outcome;
    }
    outcome.number = newestNumber(vol, target);
    const std::string name = shownPath(target) + "[" + std::to_string(outcome.number) + "]";
    // As large as a regular file and a byte (so that one read finds its end), from 64 KiB
    // (a file that grows while it is read is still read in large pieces) up to 1 MiB: an
    // import of many small files costs no zeroed megabyte a file.
    uint64_t room = uint64_t{1} << 20;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
        room = std::clamp<uint64_t>(static_cast<uint64_t>(st.st_size) + 1, uint64_t{1} << 16, room);
    std::vector<uint8_t> buffer(static_cast<size_t>(room));
    uint64_t total = 0;
    // Writes bytes of the new version; false (said) when the volume takes no more.
    int& result = outcome.code;
    auto write = [&](std::span<const uint8_t> bytes) {
        bytes = bytes.first(static_cast<size_t>(std::min<uint64_t>(bytes.size(), limit - total)));
        uint32_t written = writer->write(bytes, e);
        total += written;
        progress.advance(written);
        if (written == bytes.size()) return true;
        std::string cut = name + " (left incomplete after " + std::to_string(total) + " bytes)";
        // The volume's own capacity is a refusal; anything else, a full host disk too, is
        // the host's failure, in its words.
        if (e == volume::Code::Full) {
            complain(image + ": " + cut + ": " + volume::describe(e.code()));
            result = kRefused;
        } else {
            result = refuse(image, cut, e);
        }
        return false;
    };
    bool going = true;
    if (compared) {
        // What was read of the host while it was compared: first the bytes it shares with
        // the newest version, taken from that version, then those read after them.
        for (uint64_t offset = 0; going && offset < compared->matched && total < limit;) {
            uint32_t count = 0;
            auto want =
                static_cast<size_t>(std::min<uint64_t>(buffer.size(), compared->matched - offset));
            e = vol.read(target, compared->newest, offset, std::span(buffer).first(want), count);
            if (!e.ok() || count == 0) {
                result =
                    refuse(image, shownPath(target) + "[" + std::to_string(compared->newest) + "]",
                           e.ok() ? volume::Status(volume::Code::Corrupt) : e);
                complain(image + ": " + name + " is left incomplete");
                going = false;
                break;
            }
            going = write(std::span(buffer).first(count));
            offset += count;
        }
        if (going && total < limit) going = write(compared->ahead);
    }
    while (going && total < limit) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - total));
        ssize_t n = ::read(fd, buffer.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            complain(host + ": " + std::strerror(errno) + "; " + name + " is left incomplete");
            result = kIoError;
            break;
        }
        if (n == 0) break;
        going = write(std::span(buffer).first(static_cast<size_t>(n)));
    }
    if (result != kOk || leaveIncomplete) return outcome;
    e = writer->commit();
    if (e == volume::Code::NotSynced) {
        outcome.unsynced = true;
        result = refuse(image, name, e);
    } else if (!e.ok()) {
        result = refuse(image, name + " (left incomplete)", e);
    } else {
        outcome.committed = true;
    }
    return outcome;
}

int putHostFile(const std::string& image, const std::string& host, const std::string& path,
                const PutRequest& request) {
    VolumePath target;
    if (!takeVolumePath(path, false, target)) return kUsage;
    if (target.path.empty()) {
        complain("the root is not a file name");
        return kUsage;
    }
    bool fromInput = host == "-";
    common::UniqueFd opened;
    if (!fromInput) opened.reset(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
    int fd = fromInput ? 0 : opened.get();
    const std::string shownHost = fromInput ? "standard input" : host;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        complain(shownHost + ": " + std::strerror(errno));
        return kIoError;
    }
    // A pipe or a terminal is read to its end; a directory or a device is no file to put.
    bool regular = S_ISREG(st.st_mode);
    if (!regular &&
        !(fromInput && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)))) {
        complain(shownHost + ": not a regular file" +
                 (fromInput ? "" : " (- reads standard input)"));
        return kIoError;
    }
    int code;
    auto vol = openVolume(image, true, code);
    if (!vol) return code;
    std::optional<uint64_t> size;
    if (regular) size = static_cast<uint64_t>(st.st_size);
    // What a read from a pipe has no date of: the moment it is put.
    DosStamp stamp = regular ? dosStamp(st.st_mtime) : nowStamp();
    Progress progress(request.leaveIncomplete ? "writing" : "putting", size, request.quiet);
    NewestComparison compared;  // nothing read of the host until it is compared
    if (!request.force && !request.leaveIncomplete) {
        compared = compareWithNewest(*vol, target.path, fd, size);
        if (compared.hostError) {
            complain(shownHost + ": " + std::strerror(compared.hostError));
            return kIoError;
        }
        if (compared.same) {
            progress.finish();
            complain(shownPath(target.path) + ": the same bytes as its newest version, [" +
                     std::to_string(compared.newest) + "]; no version added (--force adds one)");
            return kOk;
        }
    }
    // A file that cannot fit is refused before its first byte: on a write-once volume
    // the room an incomplete version took is lost for good.
    if (size) {
        const uint64_t bytes = std::min(*size, request.limit);
        const uint64_t room = vol->roomFor(target.path, bytes);
        if (room > vol->freeBytes()) {
            progress.finish();
            complain(image + ": " + shownPath(target.path) + ": " +
                     volume::describe(volume::Code::Full) + ": its " + std::to_string(bytes) +
                     " bytes take " + std::to_string(room) + " of the volume, and " +
                     std::to_string(vol->freeBytes()) + " are free; nothing was written");
            return kRefused;
        }
        const std::optional<uint64_t> hostFree = hostFreeBytes(image);
        if (hostFree && room > *hostFree) {
            progress.finish();
            complain(image + ": " + shownPath(target.path) + ": " +
                     volume::describe(volume::Code::HostFull) + ": its " + std::to_string(bytes) +
                     " bytes take " + std::to_string(room) +
                     " of the image, and its file "
                     "system has " +
                     std::to_string(*hostFree) + " free; nothing was written");
            return kIoError;
        }
    }
    CopyOutcome copied = copyHostFile(*vol, image, fd, shownHost, target.path, stamp, request.limit,
                                      request.leaveIncomplete, progress, &compared);
    progress.finish();
    opened.reset();
    // The name only of a version whose commit holds (or, cut off on purpose, whose bytes
    // were all written): a script reads it as done.
    if (copied.code == kOk) std::cout << shownPath(target.path) << '[' << copied.number << "]\n";
    return copied.code;
}

}  // namespace voltool
