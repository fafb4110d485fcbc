// Preloaded (LD_PRELOAD) into a built program under test, this library makes the host
// fail it as a full or failing disk would, kills it in the middle of its writes, or acts
// as another program would at the worst moment. Each fault acts only when the test names
// it in the program's environment; otherwise every call passes through.
// Writes, on the files beneath one path only:
//   FAULT_PATH    a host path: calls on descriptors of it or of what lies beneath it count
//                 (ending in '/': only of what lies beneath it, not of the directory)
//   FAULT_CALLS   which calls count, by comma: write (write, writev), pwrite (pwrite,
//                 pwritev), fsync (fsync, fdatasync), ftruncate
//   FAULT_AFTER   how many counted calls succeed before the faults begin (default 0)
//   FAULT_ERROR   what every counted call after those does: ENOSPC or EIO (fails with
//                 it), KILL (the process is killed by SIGKILL then and there)
//   FAULT_NO_TMPFILE  when set, a file without a name (O_TMPFILE) cannot be made
//                 anywhere, as on a file system that has no such files
//   FAULT_NO_NOREPLACE  when set, a rename that must not replace (RENAME_NOREPLACE)
//                 fails with EINVAL, as on a file system that cannot rename so
// Reads and names:
//   HOST_FAULT_READ_EIO=OFFSET  a pread that reaches byte OFFSET of a file fails with EIO
//   HOST_FAULT_READ_EIO_IN=NAME a read of a file whose path ends in NAME fails with EIO
//   HOST_FAULT_READ_SLOW=OFFSET a pread that reaches byte OFFSET of a file first waits 1.2
//                               seconds, as a slow disk, so that the work shows its progress
//   HOST_FAULT_NAME_TAKEN=1     a file appears under the name a rename or a link is about
//                               to take, as if another program made it at that moment
//   HOST_FAULT_FREE_BYTES=N     statvfs says every file system has N bytes free
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Settings {
    std::string path;
    std::string calls;
    long after = 0;
    int error = 0;  // 0: kill
    bool noTmpfile = false;
    bool noNoReplace = false;
};

const Settings& settings() {
    static const Settings s = [] {
        Settings s;
        if (const char* p = std::getenv("FAULT_PATH")) s.path = p;
        if (const char* c = std::getenv("FAULT_CALLS")) s.calls = "," + std::string(c) + ",";
        if (const char* a = std::getenv("FAULT_AFTER")) s.after = std::atol(a);
        const char* e = std::getenv("FAULT_ERROR");
        s.error = !e                              ? EIO
                  : std::strcmp(e, "ENOSPC") == 0 ? ENOSPC
                  : std::strcmp(e, "KILL") == 0   ? 0
                                                  : EIO;
        s.noTmpfile = std::getenv("FAULT_NO_TMPFILE") != nullptr;
        s.noNoReplace = std::getenv("FAULT_NO_NOREPLACE") != nullptr;
        return s;
    }();
    return s;
}

std::atomic<long> counted{0};

// The path of an open descriptor, or "" when it has none.
std::string pathOf(int fd) {
    char self[64], target[4096];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(self, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Whether a pread of `count` bytes at `offset` reaches the byte the variable names.
bool reaches(const char* variable, size_t count, off_t offset) {
    const char* at = std::getenv(variable);
    if (!at) return false;
    const auto fault = static_cast<off_t>(std::strtoll(at, nullptr, 10));
    return offset <= fault && fault - offset < static_cast<off_t>(count);
}

bool readFails(int fd) {
    const char* name = std::getenv("HOST_FAULT_READ_EIO_IN");
    if (!name) return false;
    const std::string path = pathOf(fd);
    const size_t length = std::strlen(name);
    return path.size() >= length && path.compare(path.size() - length, length, name) == 0;
}

void takeName(int directory, const char* name) {
    if (!std::getenv("HOST_FAULT_NAME_TAKEN")) return;
    const int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

bool beneathPath(int fd) {
    const std::string& path = settings().path;
    if (path.empty()) return false;
    const std::string file = pathOf(fd);
    if (file.empty()) return false;
    if (file.compare(0, path.size(), path) != 0) return false;
    return path.back() == '/' || file.size() == path.size() || file[path.size()] == '/';
}

// True when this call must fail (errno set); never returns when it must kill.
bool faulted(const char* kind, int fd) {
    const Settings& s = settings();
    if (s.calls.find("," + std::string(kind) + ",") == std::string::npos || !beneathPath(fd))
        return false;
    if (counted.fetch_add(1) < s.after) return false;
    if (s.error == 0) ::raise(SIGKILL);
    errno = s.error;
    return true;
}

// A mode follows the flags only when a file may be made.
bool takesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return faulted("write", fd) ? -1 : real(fd, data, size);
}

ssize_t writev(int fd, const iovec* parts, int count) {
    static auto real = next<ssize_t (*)(int, const iovec*, int)>("writev");
    return faulted("write", fd) ? -1 : real(fd, parts, count);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return faulted("pwrite", fd) ? -1 : real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return faulted("pwrite", fd) ? -1 : real(fd, data, size, offset);
}

ssize_t pwritev(int fd, const iovec* parts, int count, off_t offset) {
    static auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
    return faulted("pwrite", fd) ? -1 : real(fd, parts, count, offset);
}

ssize_t pwritev64(int fd, const iovec* parts, int count, off_t offset) {
    static auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev64");
    return faulted("pwrite", fd) ? -1 : real(fd, parts, count, offset);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    return faulted("fsync", fd) ? -1 : real(fd);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    return faulted("fsync", fd) ? -1 : real(fd);
}

int ftruncate(int fd, off_t length) {
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    return faulted("ftruncate", fd) ? -1 : real(fd, length);
}

int ftruncate64(int fd, off_t length) {
    static auto real = next<int (*)(int, off_t)>("ftruncate64");
    return faulted("ftruncate", fd) ? -1 : real(fd, length);
}

int openat(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    mode_t mode = takesMode(flags) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    if ((flags & O_TMPFILE) == O_TMPFILE && settings().noTmpfile) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    mode_t mode = takesMode(flags) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    return openat(dir, path, flags, mode);
}

ssize_t pread(int fd, void* into, size_t count, off_t offset) {
    static auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (reaches("HOST_FAULT_READ_SLOW", count, offset)) ::usleep(1'200'000);
    if (reaches("HOST_FAULT_READ_EIO", count, offset)) {
        errno = EIO;
        return -1;
    }
    return real(fd, into, count, offset);
}

ssize_t read(int fd, void* into, size_t count) {
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (readFails(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, into, count);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if ((flags & RENAME_NOREPLACE) != 0 && settings().noNoReplace) {
        errno = EINVAL;
        return -1;
    }
    takeName(toDirectory, to);
    return real(fromDirectory, from, toDirectory, to, flags);
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    takeName(toDirectory, to);
    return real(fromDirectory, from, toDirectory, to, flags);
}

int statvfs(const char* path, struct statvfs* out) {
    static auto real = next<int (*)(const char*, struct statvfs*)>("statvfs");
    const int result = real(path, out);
    if (const char* free = std::getenv("HOST_FAULT_FREE_BYTES"); free && result == 0) {
        out->f_frsize = 1;
        out->f_bavail = out->f_bfree = std::strtoull(free, nullptr, 10);
    }
    return result;
}

}  // extern "C"
