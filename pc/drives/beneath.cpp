#include "pc/drives/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <cerrno>

namespace pc {

namespace {

ResolveMode chosen = ResolveMode::Automatic;

int callOpenat2(int dir, const char* path, int flags, mode_t mode, uint64_t resolve) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = resolve;
    return static_cast<int>(::syscall(SYS_openat2, dir, path, &how, sizeof how));
}

bool kernelHasBeneath() {
    int fd = callOpenat2(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0, RESOLVE_BENEATH);
    if (fd < 0) return false;  // ENOSYS on old kernels, EPERM under some sandboxes
    ::close(fd);
    return true;
}

common::UniqueFd walk(int root, const std::string& relative, int flags, mode_t mode) {
    common::UniqueFd dir(::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return dir;
    if (relative.empty() || relative == ".") {
        return common::UniqueFd(::openat(root, ".", flags | O_CLOEXEC, mode));
    }
    size_t pos = 0;
    while (true) {
        size_t slash = relative.find('/', pos);
        std::string name = relative.substr(pos, slash == std::string::npos ? slash : slash - pos);
        if (name.empty() || name == "." || name == "..") {
            errno = EPERM;
            return common::UniqueFd();
        }
        if (slash == std::string::npos) {
            return common::UniqueFd(
                ::openat(dir.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
        }
        common::UniqueFd next(
            ::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) return next;
        dir = std::move(next);
        pos = slash + 1;
    }
}

}  // namespace

void setResolveMode(ResolveMode mode) {
    chosen = mode;
}

ResolveMode resolveMode() {
    if (chosen == ResolveMode::Automatic) {
        chosen = kernelHasBeneath() ? ResolveMode::KernelBeneath : ResolveMode::ComponentWalk;
    }
    return chosen;
}

common::UniqueFd openBeneath(int root, const std::string& relative, int flags, mode_t mode) {
    if (resolveMode() == ResolveMode::ComponentWalk) return walk(root, relative, flags, mode);
    const char* path = relative.empty() ? "." : relative.c_str();
    int fd = callOpenat2(root, path, flags, mode, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    return common::UniqueFd(fd);
}

}  // namespace pc
