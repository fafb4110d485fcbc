#include "tools/voltool/host/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace voltool {
namespace {

// The hidden staged file a signal handler removes: one at a time per process. (An
// unnamed one needs nothing: it goes with the process.)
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
    if (!gArmed) return;
    gArmed = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
}

}  // namespace

StagedFile::~StagedFile() {
    if (staged_) staged_->drop();
    disarm();
}

bool StagedFile::open(const std::string& finalPath, std::string& why) {
    struct stat st;
    if (::lstat(finalPath.c_str(), &st) == 0) {
        exists_ = true;
        why = finalPath + ": exists already (a host file is never overwritten)";
        return false;
    }
    final_ = finalPath;
    const size_t slash = finalPath.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    mode_t mask = ::umask(0);  // as any new file is made
    ::umask(mask);
    staged_ = common::StagedFile::begin(
        common::UniqueFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), name,
        0666 & ~mask, fd_);
    if (!staged_) {
        why = finalPath + ": " + std::strerror(errno);
        return false;
    }
    if (!staged_->stagedName().empty()) arm(directory + "/" + staged_->stagedName());
    return true;
}

bool StagedFile::rewind(std::string& why) {
    if (::ftruncate(fd_.get(), 0) == 0 && ::lseek(fd_.get(), 0, SEEK_SET) == 0) return true;
    why = final_ + ": " + std::strerror(errno);
    return false;
}

bool StagedFile::commit(std::string& why) {
    const int error = staged_->putNew(fd_.get(), false);
    staged_.reset();
    disarm();
    // A close that fails may mean bytes that never reached the file: no half image
    // keeps the name.
    const bool closed = ::close(fd_.release()) == 0;
    if (error == 0 && closed) return true;
    const int reason = error ? error : errno;
    if (error == 0) ::unlink(final_.c_str());
    why = final_ + ": " + std::strerror(reason) +
          (reason == EEXIST ? " (made by another program meanwhile; not overwritten)" : "");
    errno = reason;
    return false;
}

}  // namespace voltool
