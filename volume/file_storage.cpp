// Storage on a host file. The image is locked while it is open, shared for reading and
// exclusively for writing, so that readers share an image, two processes never append
// to one image, and no reader sees a write half done.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "volume/image_file.h"
#include "volume/record.h"
#include "volume/storage.h"

namespace volume {
namespace {

// Takes `kind` of lock on `fd`, waiting up to the limit while another program holds a
// lock that excludes it; false with errno EWOULDBLOCK when the wait runs out.
bool lockWithin(int fd, int kind, const LockWait& wait) {
    if (::flock(fd, kind | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    auto deadline = std::chrono::steady_clock::now() + wait.limit;
    if (wait.limit.count() > 0 && wait.waiting) wait.waiting();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::flock(fd, kind | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) return false;
    }
    errno = EWOULDBLOCK;
    return false;
}

class FileStorage : public Storage {
  public:
    FileStorage(int fd, uint64_t size, bool writable, bool exclusive, LockWait wait)
        : fd_(fd),
          size_(size),
          writable_(writable),
          exclusive_(exclusive),
          wait_(std::move(wait)) {}
    ~FileStorage() override { ::close(fd_); }
    int descriptor() const override { return fd_; }

    Status read(uint64_t offset, std::span<uint8_t> into) override {
        if (offset > size_ || into.size() > size_ - offset) return failed(EINVAL);
        size_t done = 0;
        while (done < into.size()) {
            ssize_t n = ::pread(fd_, into.data() + done, into.size() - done,
                                static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return failed(n < 0 ? errno : EIO);  // 0: the file was cut short
            done += static_cast<size_t>(n);
        }
        return {};
    }

    Status append(std::span<const uint8_t> bytes) override {
        if (Status s = claimUnchanged(); !s.ok()) return s;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(size_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                size_ += done;  // what did reach the file is part of it now
                return failed(n < 0 ? errno : ENOSPC);
            }
            done += static_cast<size_t>(n);
        }
        size_ += done;
        return {};
    }

    Status appendGathered(std::span<const uint8_t> head, std::span<const uint8_t> body) override {
        if (Status s = claimUnchanged(); !s.ok()) return s;
        size_t total = head.size() + body.size(), done = 0;
        while (done < total) {
            iovec parts[2];
            int count = 0;
            if (done < head.size())
                parts[count++] = {const_cast<uint8_t*>(head.data()) + done, head.size() - done};
            size_t intoBody = done > head.size() ? done - head.size() : 0;
            parts[count++] = {const_cast<uint8_t*>(body.data()) + intoBody, body.size() - intoBody};
            ssize_t n = ::pwritev(fd_, parts, count, static_cast<off_t>(size_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                size_ += done;
                return failed(n < 0 ? errno : ENOSPC);
            }
            done += static_cast<size_t>(n);
        }
        size_ += done;
        return {};
    }

    Status overwrite(uint64_t offset, std::span<const uint8_t> bytes) override {
        if (offset > size_ || bytes.size() > size_ - offset) return failed(EINVAL);
        if (Status s = claimUnchanged(); !s.ok()) return s;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return failed(n < 0 ? errno : EIO);
            done += static_cast<size_t>(n);
        }
        return {};
    }

    Status truncate(uint64_t size) override {
        if (size > size_) return failed(EINVAL);
        if (Status s = claimUnchanged(); !s.ok()) return s;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return failed(errno);
        size_ = size;
        return {};
    }

    Status sync() override {
        if (!writable_) return failed(EBADF);
        if (::fdatasync(fd_) != 0) return failed(errno);
        return {};
    }
    uint64_t size() override { return size_; }
    bool writable() const override { return writable_; }

    // The exclusive lock, so that no reader sees a change half made. Two programs that
    // both read the image and then both want to write must not wait on each other's
    // shared lock: this one lets its own go while it waits for the other to finish.
    Status claim() override {
        if (!writable_) return failed(EBADF);
        if (exclusive_) return {};
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                int error = errno;
                ::flock(fd_, LOCK_SH | LOCK_NB);
                return failed(error);
            }
            ::flock(fd_, LOCK_UN);
            if (!lockWithin(fd_, LOCK_EX, wait_)) {
                int error = errno;
                // A reader again; should a writer have got in meanwhile, this one holds
                // nothing, and what it knows of the image may go out of date.
                if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
                    lost_ = true;
                    return failed(error);
                }
                // What a writer appended while this one held no lock is part of it now.
                struct stat st;
                if (::fstat(fd_, &st) != 0) return failed(errno);
                size_ = static_cast<uint64_t>(st.st_size);
                return failed(error);
            }
        }
        // What another program appended meanwhile is part of the image now.
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            int error = errno;
            ::flock(fd_, LOCK_SH);
            return failed(error);
        }
        size_ = static_cast<uint64_t>(st.st_size);
        exclusive_ = true;
        return {};
    }

    // A writer's lock turned back into a reader's. Linux converts it without letting
    // another program in between; should one get in all the same, the lock is lost.
    Status release() override {
        if (!exclusive_) return {};
        exclusive_ = false;
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) return {};
        lost_ = true;
        return failed(errno);
    }
    bool lockLost() const override { return lost_; }

  private:
    static Status failed(int error) { return Status::system(error); }

    // Before a change made without claiming first: an image that another program changed
    // meanwhile is not in this volume's picture of it, so nothing is written on top.
    Status claimUnchanged() {
        if (exclusive_) return {};
        uint64_t seen = size_;
        if (Status s = claim(); !s.ok()) return s;
        if (size_ != seen) return failed(EWOULDBLOCK);
        return {};
    }

    int fd_;
    uint64_t size_;
    bool writable_;
    bool exclusive_;     // the lock is exclusive (else shared)
    bool lost_ = false;  // not even the shared lock is held any more
    LockWait wait_;
};

const char* notAnImageFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory, not an image file";
    if (S_ISFIFO(mode)) return "a FIFO, not an image file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not an image file";
    if (S_ISSOCK(mode)) return "a socket, not an image file";
    return "not a regular file";
}

enum class Access { Read, Write, ReadUntilWrite };

Status open(const std::string& path, bool create, Access access, std::unique_ptr<Storage>& out,
            LockWait wait) {
    out.reset();
    bool writable = access != Access::Read;
    // O_NONBLOCK: a FIFO or a device in the image's place must be refused, not waited on.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writable ? O_RDWR : O_RDONLY);
    if (create && writable) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        int error = errno;
        if (error == EISDIR) return Status(Code::NotAFile, notAnImageFile(S_IFDIR));
        if (error == ENOENT) return Status(Code::NotFound, "no such file");
        return Status::system(error);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return Status::system(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status(Code::NotAFile, notAnImageFile(st.st_mode));
    }
    bool exclusive = access == Access::Write;
    // The size is taken under the lock: a writer may have been appending until now.
    if (!lockWithin(fd, exclusive ? LOCK_EX : LOCK_SH, wait) || ::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return Status::system(error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out = std::make_unique<FileStorage>(fd, static_cast<uint64_t>(st.st_size), writable, exclusive,
                                        std::move(wait));
    return {};
}

}  // namespace

Status openFileStorage(const std::string& path, bool create, bool readOnly,
                       std::unique_ptr<Storage>& out, LockWait wait) {
    return open(path, create, readOnly ? Access::Read : Access::Write, out, std::move(wait));
}

Status openSharedFileStorage(const std::string& path, std::unique_ptr<Storage>& out,
                             LockWait wait) {
    return open(path, false, Access::ReadUntilWrite, out, std::move(wait));
}

}  // namespace volume
