// Storage on a host file. The image is locked while it is open (exclusively for
// writing, shared for reading) so that two processes never append to one image.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "volume/image_file.h"
#include "volume/record.h"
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

// A blank volume for an image file that does not exist yet: its first record is held
// in memory, and the first write makes the file (never over an existing name, never
// through a link), so that looking at a drive never creates anything.
class BlankImageStorage : public Storage {
  public:
    BlankImageStorage(std::string path, uint64_t capacity)
        : path_(std::move(path)), pending_(firstRecord(freshVolumeTag(), capacity)) {}

    bool read(uint64_t offset, std::span<uint8_t> into) override {
        if (file_) return file_->read(offset, into);
        if (offset > pending_.size() || into.size() > pending_.size() - offset) return false;
        std::copy_n(pending_.begin() + static_cast<ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }
    bool append(std::span<const uint8_t> bytes) override { return made() && file_->append(bytes); }
    bool appendGathered(std::span<const uint8_t> head, std::span<const uint8_t> body) override {
        return made() && file_->appendGathered(head, body);
    }
    bool overwrite(uint64_t offset, std::span<const uint8_t> bytes) override {
        return file_ && file_->overwrite(offset, bytes);
    }
    bool truncate(uint64_t size) override {
        return file_ ? file_->truncate(size) : size == pending_.size();
    }
    bool sync() override { return !file_ || file_->sync(); }
    uint64_t size() override { return file_ ? file_->size() : pending_.size(); }

  private:
    bool made() {
        if (file_) return true;
        if (createImageFile(path_, pending_) != Error::None) return false;
        file_ = openFileStorage(path_, false, false);
        return file_ != nullptr;
    }

    std::string path_;
    std::vector<uint8_t> pending_;
    std::unique_ptr<Storage> file_;
};

const char* notAnImageFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory, not an image file";
    if (S_ISFIFO(mode)) return "a FIFO, not an image file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not an image file";
    if (S_ISSOCK(mode)) return "a socket, not an image file";
    return "not a regular file";
}

}  // namespace

std::unique_ptr<Storage> openFileStorage(const std::string& path, bool create, bool readOnly,
                                         std::string* why) {
    auto refuse = [&](std::string text, int error) -> std::unique_ptr<Storage> {
        if (why) *why = std::move(text);
        errno = error;
        return nullptr;
    };
    // O_NONBLOCK: a FIFO or a device in the image's place must be refused, not waited on.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (readOnly ? O_RDONLY : O_RDWR);
    if (create && !readOnly) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        int error = errno;
        if (error == EISDIR) return refuse(notAnImageFile(S_IFDIR), EINVAL);
        return refuse(error == ENOENT ? "no such file" : std::strerror(error), error);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return refuse(std::strerror(error), error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(notAnImageFile(st.st_mode), EINVAL);
    }
    if (::flock(fd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        return refuse(
            error == EWOULDBLOCK ? "the image is in use by another program" : std::strerror(error),
            error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<FileStorage>(fd, static_cast<uint64_t>(st.st_size), !readOnly);
}

std::unique_ptr<Storage> blankImageStorage(const std::string& path, uint64_t capacity) {
    return std::make_unique<BlankImageStorage>(path, capacity ? capacity : kDefaultCapacity);
}

}  // namespace volume
