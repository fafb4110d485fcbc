#include "tools/voltool/host/newest_comparison.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace voltool {
namespace {

constexpr size_t kChunk = 1u << 20;

// Reads up to `want` bytes (fewer only at the end); -1 with errno on failure.
ssize_t readFully(int fd, uint8_t* into, size_t want) {
    size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, into + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

NewestComparison compareWithNewest(volume::Volume& vol, const volume::Path& file, int fd,
                                   std::optional<uint64_t> hostSize) {
    NewestComparison out;
    std::vector<volume::VersionInfo> versions;
    if (!vol.versions(file, versions).ok() || versions.empty() || versions.front().status != 0)
        return out;
    const volume::VersionInfo& newest = versions.front();
    out.newest = newest.number;
    if (hostSize && *hostSize != newest.size) return out;
    std::vector<uint8_t> stored(kChunk), host(kChunk + 1);
    for (uint64_t offset = 0;;) {
        uint64_t remaining = newest.size - offset;
        bool last = remaining <= kChunk;
        auto storedWant = static_cast<size_t>(last ? remaining : kChunk);
        uint32_t count = 0;
        if (storedWant &&
            (!vol.read(file, newest.number, offset, std::span(stored).first(storedWant), count)
                  .ok() ||
             count != storedWant)) {
            // A version that cannot be read is worth a new one; what was compared of it
            // read well, and is taken from it again.
            out.matched = offset;
            return out;
        }
        // At the version's end one byte more is asked of the host, so a longer one shows.
        ssize_t n = readFully(fd, host.data(), storedWant + (last ? 1 : 0));
        if (n < 0) {
            out.hostError = errno;
            return out;
        }
        auto got = static_cast<size_t>(n);
        auto equal = static_cast<size_t>(
            std::mismatch(host.begin(), host.begin() + static_cast<long>(std::min(got, storedWant)),
                          stored.begin())
                .first -
            host.begin());
        if (equal < storedWant || got != storedWant) {
            out.matched = offset + equal;
            out.ahead.assign(host.begin() + static_cast<long>(equal),
                             host.begin() + static_cast<long>(got));
            return out;
        }
        offset += storedWant;
        if (last) {
            out.same = true;
            return out;
        }
    }
}

}  // namespace voltool
