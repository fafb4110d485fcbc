/*
 * Makes a nameless snapshot of an image and gives a path to open it by. The size is taken once,
 * before copying, and sets how many bytes are copied. The copy is tried beside the image first,
 * where the file system may share blocks, then in a temporary directory. Errors come back as text
 * in `why` with an invalid descriptor.
 */
#include "tools/voltool/host/image_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/voltool/progress.h"

namespace voltool {
namespace {

common::UniqueFd unnamedFileIn(const std::string& directory) {
    return common::UniqueFd(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

// Copies `size` bytes in the kernel: shared blocks where the file system can, a plain
// copy otherwise. Pieces of 64 MiB let the progress line move.
bool copyBytes(int from, int to, uint64_t size, Progress& progress) {
    // `in` is also the count of bytes done: either call moves it by what it copied, so a short
    // copy just goes round again.
    loff_t in = 0, out = 0;
    bool ranged = true;
    while (static_cast<uint64_t>(in) < size) {
        progress.update(static_cast<uint64_t>(in));
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - in, 64u << 20));
        ssize_t n = ranged ? ::copy_file_range(from, &in, to, &out, chunk, 0) : -1;
        // These errors mean that a range copy is not possible here, so sendfile is tried instead;
        // others, such as a full disk, end the copy.
        if (n < 0 && ranged &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            ranged = false;
            continue;
        }
        if (!ranged) {
            off_t at = in;
            n = ::sendfile(to, from, &at, chunk);
            in = at;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero means the source ended before `size` bytes, which counts as failure too.
        if (n <= 0) return false;
    }
    return true;
}

}  // namespace

common::UniqueFd copyImage(const std::string& image, std::string& why, bool quiet) {
    common::UniqueFd source(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!source.valid() || ::fstat(source.get(), &st) != 0) {
        why = std::strerror(errno);
        return {};
    }
    size_t slash = image.rfind('/');
    // "/data/a.img" gives "/data/", and a bare "a.img" gives the current directory.
    std::string directory = slash == std::string::npos ? "." : image.substr(0, slash + 1);
    common::UniqueFd copy = unnamedFileIn(directory);
    if (!copy.valid()) {
        const char* tmp = std::getenv("TMPDIR");
        copy = unnamedFileIn(tmp && *tmp ? tmp : "/tmp");
    }
    if (!copy.valid()) {
        why = std::string("no room for a copy: ") + std::strerror(errno);
        return {};
    }
    Progress progress("copying the image", static_cast<uint64_t>(st.st_size), quiet);
    if (!copyBytes(source.get(), copy.get(), static_cast<uint64_t>(st.st_size), progress)) {
        why = std::string("copying failed: ") + std::strerror(errno);
        return {};
    }
    return copy;
}

// The file has no name, so the path goes through the descriptor table of the process that opens
// it, and works only while `fd` is open there.
std::string reopenPath(const common::UniqueFd& fd) {
    return "/proc/self/fd/" + std::to_string(fd.get());
}

}  // namespace voltool
