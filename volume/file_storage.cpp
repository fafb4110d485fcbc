// Storage on a host file. The image is locked while it is open (exclusively for
// writing, shared for reading) so that two processes never append to one image.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "volume/volume.h"

namespace volume {
namespace {

class FileStorage : public Storage {
  public:
    FileStorage(int fd, uint64_t size, bool writable) : fd_(fd), size_(size), writable_(writable) {}
    ~FileStorage() override { ::close(fd_); }

    bool read(uint64_t offset, std::span<uint8_t> into) override {
        if (offset > size_ || into.size() > size_ - offset) return false;
        size_t done = 0;
        while (done < into.size()) {
            ssize_t n = ::pread(fd_, into.data() + done, into.size() - done,
                                static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    bool append(std::span<const uint8_t> bytes) override {
        if (!writable_) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(size_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                size_ += done;  // what did reach the file is part of it now
                return false;
            }
            done += static_cast<size_t>(n);
        }
        size_ += done;
        return true;
    }

    bool appendGathered(std::span<const uint8_t> head, std::span<const uint8_t> body) override {
        if (!writable_) return false;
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
                return false;
            }
            done += static_cast<size_t>(n);
        }
        size_ += done;
        return true;
    }

    bool overwrite(uint64_t offset, std::span<const uint8_t> bytes) override {
        if (!writable_ || offset > size_ || bytes.size() > size_ - offset) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    bool truncate(uint64_t size) override {
        if (!writable_ || size > size_) return false;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
        size_ = size;
        return true;
    }

    bool sync() override { return writable_ && ::fdatasync(fd_) == 0; }
    uint64_t size() override { return size_; }
    bool writable() const override { return writable_; }

  private:
    int fd_;
    uint64_t size_;
    bool writable_;
};

}  // namespace

std::unique_ptr<Storage> openFileStorage(const std::string& path, bool create, bool readOnly) {
    int flags = O_CLOEXEC | (readOnly ? O_RDONLY : O_RDWR);
    if (create && !readOnly) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileStorage>(fd, static_cast<uint64_t>(st.st_size), !readOnly);
}

}  // namespace volume
