#include "tools/voltool/host/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace voltool {
namespace {

// The temporary file a signal handler removes: one staged file at a time per process.
char gPending[4096];
volatile sig_atomic_t gArmed = 0;

void removeAndDie(int signal) {
    if (gArmed) ::unlink(gPending);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void arm(const std::string& path) {
    if (path.size() >= sizeof gPending) return;
    std::memcpy(gPending, path.c_str(), path.size() + 1);
    gArmed = 1;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, removeAndDie);
}

void disarm() {
    gArmed = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
}

}  // namespace

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        disarm();
    }
}

bool StagedFile::open(const std::string& finalPath, std::string& why) {
    struct stat st;
    if (::lstat(finalPath.c_str(), &st) == 0) {
        exists_ = true;
        why = finalPath + ": exists already (a host file is never overwritten)";
        return false;
    }
    final_ = finalPath;
    std::string pattern = finalPath + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        why = finalPath + ": " + std::strerror(errno);
        return false;
    }
    temporary_ = pattern;
    mode_t mask = ::umask(0);  // as any new file is made, not with mkstemp's 0600
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    arm(temporary_);
    return true;
}

bool StagedFile::rewind(std::string& why) {
    if (::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0) return true;
    why = final_ + ": " + std::strerror(errno);
    return false;
}

bool StagedFile::commit(std::string& why) {
    if (::close(fd_) != 0) {
        fd_ = -1;
        why = final_ + ": " + std::strerror(errno);
        return false;
    }
    fd_ = -1;
    // Never replaces a file that appeared under the final name while this one was written.
    int moved =
        ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        moved = ::link(temporary_.c_str(), final_.c_str());
        if (moved == 0) ::unlink(temporary_.c_str());
    }
    if (moved != 0) {
        why = final_ + ": " + std::strerror(errno) +
              (errno == EEXIST ? " (made by another program meanwhile; not overwritten)" : "");
        return false;
    }
    temporary_.clear();
    disarm();
    return true;
}

}  // namespace voltool
