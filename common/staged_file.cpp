#include "common/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

namespace common {

namespace {

constexpr std::string_view kMarker = ".staged-";
constexpr size_t kRandomDigits = 8;

// ".NAME.staged-PID-XXXXXXXX": the program that made it, and a random part.
std::string freshStagedName(const std::string& name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string staged = "." + name + std::string(kMarker) + std::to_string(::getpid()) + "-";
    for (size_t i = 0; i < kRandomDigits; ++i) staged += kHex[random() % 16];
    return staged;
}

bool allOf(std::string_view text, std::string_view digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// The program that made a staged file, 0 when the name is no staged file's.
pid_t makerOf(std::string_view hostName) {
    if (hostName.size() < 2 || hostName[0] != '.') return 0;
    const size_t marker = hostName.rfind(kMarker);
    const size_t dash = hostName.rfind('-');
    if (marker == std::string_view::npos || marker == 0 || dash < marker + kMarker.size()) return 0;
    std::string_view pid = hostName.substr(marker + kMarker.size(), dash - marker - kMarker.size());
    std::string_view random = hostName.substr(dash + 1);
    if (!allOf(pid, "0123456789") || pid.size() > 9 || random.size() != kRandomDigits ||
        !allOf(random, "0123456789abcdef"))
        return 0;
    return static_cast<pid_t>(std::stoi(std::string(pid)));
}

// The staged file stays private, and so readable by its owner's next sweep, until it
// is put in place.
constexpr mode_t kWhileStaged = 0600;

}  // namespace

bool isStagedName(const std::string& hostName) {
    return makerOf(hostName) != 0;
}

namespace {

StagedFile::Naming chosenNaming = StagedFile::Naming::UnnamedWhereSupported;

// Removes `name` from `dir` only when it is a staged file whose program has ended: the
// name is one a staged file has, its program is gone, no one holds its lock, and the name
// still stands for the file that was looked at. Anything else is left alone.
void removeIfAbandoned(int dir, const std::string& name) {
    // Its program may have made it and not yet locked it.
    pid_t maker = makerOf(name);
    if (maker == 0 || ::kill(maker, 0) == 0 || errno != ESRCH) return;
    UniqueFd file(
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // another program writes it
    struct stat now {};
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino)
        return;
    ::unlinkat(dir, name.c_str(), 0);
}

}  // namespace

void StagedFile::setNaming(Naming naming) {
    chosenNaming = naming;
}

void sweepStagedFiles(int directory) {
    const int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);  // which then owns it
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (dirent* d = ::readdir(dir)) {
        // A file removed here must be a staged one: the name is tested again within.
        if (isStagedName(d->d_name)) removeIfAbandoned(::dirfd(dir), d->d_name);
    }
    ::closedir(dir);
}

std::optional<StagedFile> StagedFile::begin(UniqueFd directory, std::string name, mode_t mode,
                                            UniqueFd& fd, const struct stat* like) {
    sweepStagedFiles(directory.get());
    StagedFile staged(std::move(directory), std::move(name), mode, like);
    const int dir = staged.directory_.get();
    // An unnamed file can be named later only through /proc (or with a privilege).
    if (chosenNaming == Naming::UnnamedWhereSupported && ::access("/proc/self/fd", X_OK) == 0)
        fd.reset(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kWhileStaged));
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        std::string candidate = freshStagedName(staged.name_);
        fd.reset(::openat(dir, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWhileStaged));
        if (fd.valid()) staged.stagedName_ = candidate;
        if (!fd.valid() && errno != EEXIST) return std::nullopt;
    }
    if (!fd.valid()) return std::nullopt;
    // Held until the file is put in place or given up: a sweep leaves it alone meanwhile.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    return staged;
}

int StagedFile::link(int fd, const std::string& name) {
    // Through /proc, as begin() made the file unnamed only where /proc is there.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), directory_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

int StagedFile::setMode(int fd) {
    // Keeping the owner takes a privilege; without it the file is this user's, as any
    // file this user makes. The permissions come after it: a change of owner clears the
    // set-user-id bits.
    if (owner_) {
        const bool owned = ::fchown(fd, owner_->user, owner_->group) == 0 ||
                           ::fchown(fd, static_cast<uid_t>(-1), owner_->group) == 0;
        (void)owned;
    }
    return ::fchmod(fd, mode_) == 0 ? 0 : errno;
}

int StagedFile::putInPlace(int fd) {
    int error = setMode(fd);
    if (!error && ::fsync(fd) != 0) error = errno;
    for (int attempt = 0; !error && stagedName_.empty() && attempt < 16; ++attempt) {
        std::string candidate = freshStagedName(name_);
        error = link(fd, candidate);
        if (!error) stagedName_ = candidate;
        if (error == EEXIST) error = attempt + 1 < 16 ? 0 : EEXIST;
    }
    const int dir = directory_.get();
    if (!error && ::renameat(dir, stagedName_.c_str(), dir, name_.c_str()) != 0) error = errno;
    if (error) {
        drop();
        return error;
    }
    stagedName_.clear();
    return ::fsync(dir) == 0 ? 0 : errno;
}

int StagedFile::putNew(int fd, bool sync) {
    int error = setMode(fd);
    if (!error && sync && ::fsync(fd) != 0) error = errno;
    const int dir = directory_.get();
    if (!error && stagedName_.empty()) {
        // Linked straight under its name, which fails when the name is taken.
        error = link(fd, name_);
    } else if (!error) {
        // Never over a file that took the name meanwhile; where the file system cannot
        // rename so, a second link is as safe.
        if (::renameat2(dir, stagedName_.c_str(), dir, name_.c_str(), RENAME_NOREPLACE) == 0) {
            stagedName_.clear();
        } else if (errno != EINVAL && errno != ENOSYS) {
            error = errno;
        } else if (::linkat(dir, stagedName_.c_str(), dir, name_.c_str(), 0) != 0) {
            error = errno;
        }
    }
    drop();  // a staged name left, once the file has its own, or after a failure
    if (error) return error;
    return !sync || ::fsync(dir) == 0 ? 0 : errno;
}

void StagedFile::drop() {
    if (!stagedName_.empty()) ::unlinkat(directory_.get(), stagedName_.c_str(), 0);
    stagedName_.clear();
}

}  // namespace common
