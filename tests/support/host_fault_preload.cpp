// Host faults for the tests that run a built executable: loaded into it with LD_PRELOAD,
// each acts only when the test names it in the environment, and otherwise passes every
// call through.
//   HOST_FAULT_READ_EIO=OFFSET  a pread that reaches byte OFFSET of a file fails with EIO
//   HOST_FAULT_READ_EIO_IN=NAME a read of a file whose path ends in NAME fails with EIO
//   HOST_FAULT_READ_SLOW=OFFSET a pread that reaches byte OFFSET of a file first waits 1.2
//                               seconds, as a slow disk, so that the work shows its progress
//   HOST_FAULT_NAME_TAKEN=1     a file appears under the name a rename or a link is about
//                               to take, as if another program made it at that moment
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether a pread of `count` bytes at `offset` reaches the byte the variable names.
bool reaches(const char* variable, size_t count, off_t offset) {
    const char* at = std::getenv(variable);
    if (!at) return false;
    const auto fault = static_cast<off_t>(std::strtoll(at, nullptr, 10));
    return offset <= fault && fault - offset < static_cast<off_t>(count);
}

bool readFailsIn(int fd) {
    const char* name = std::getenv("HOST_FAULT_READ_EIO_IN");
    if (!name) return false;
    char link[32], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path);
    const auto length = static_cast<ssize_t>(std::strlen(name));
    return n >= length && std::memcmp(path + n - length, name, static_cast<size_t>(length)) == 0;
}

void takeName(int directory, const char* name) {
    if (!std::getenv("HOST_FAULT_NAME_TAKEN")) return;
    const int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* into, size_t count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (reaches("HOST_FAULT_READ_SLOW", count, offset)) ::usleep(1'200'000);
    if (reaches("HOST_FAULT_READ_EIO", count, offset)) {
        errno = EIO;
        return -1;
    }
    return real(fd, into, count, offset);
}

extern "C" ssize_t read(int fd, void* into, size_t count) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (readFailsIn(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, into, count);
}

extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned flags) {
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    takeName(toDirectory, to);
    return real(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    takeName(toDirectory, to);
    return real(fromDirectory, from, toDirectory, to, flags);
}
