/*
 * Copies an open host file, from its current position, into a new version until end of file or the
 * limit. The version exists before the first read, so a failed read or write leaves it
 * uncommitted. The outcome's flag is false only when creating or committing failed; a copy that
 * stopped early still returns true beside its error code.
 */
#include "tools/host_file_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/dos_path.h"
#include "tools/exit_codes.h"
#include "tools/session.h"

namespace voltool {

CopyOutcome copyHostFile(volume::Volume& vol, const std::string& image, int fd,
                         const std::string& host, const volume::Path& target, DosStamp stamp,
                         uint64_t limit, bool leaveIncomplete) {
    std::unique_ptr<volume::VersionWriter> writer;
    volume::Error e = vol.createVersion(target, stamp.time, stamp.date, writer);
    if (e != volume::Error::None) return {refuse(vol, image, showPath(target), e), false};
    std::vector<uint8_t> buffer(1u << 20);
    uint64_t total = 0;
    int result = kOk;
    while (total < limit) {
        // Never asks for more than the limit leaves: with 1.5 MiB allowed, the reads want at most
        // 1 MiB, then 0.5 MiB.
        size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - total));
        ssize_t n = ::read(fd, buffer.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            complain(host + ": " + std::strerror(errno) + "; the version is left incomplete");
            result = kIoError;
            break;
        }
        if (n == 0) break;
        uint32_t written = writer->write({buffer.data(), static_cast<size_t>(n)}, e);
        // Counted before the check for a short write, so the message includes the bytes that were
        // still accepted.
        total += written;
        if (written < static_cast<uint32_t>(n)) {
            complain(image + ": " + showPath(target) + ": " + volume::describe(e) + " after " +
                     std::to_string(total) + " bytes; the version is left incomplete");
            result = e == volume::Error::Full ? kRefused : refuse(vol, image, "write", e);
            break;
        }
    }
    if (result == kOk && !leaveIncomplete) {
        e = writer->commit();
        if (e != volume::Error::None) return {refuse(vol, image, showPath(target), e), false};
    }
    return {result, true};
}

}  // namespace voltool
