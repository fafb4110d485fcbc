#include "pc/drives/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "pc/dos/clock.h"

namespace pc {

DosError dosErrorOfErrno(int error, DosError missing) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return missing;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
        case ETXTBSY:
        case ELOOP:
        case EXDEV:
        case ENAMETOOLONG:
            return DosError::AccessDenied;
        case EMFILE:
        case ENFILE:
            return DosError::TooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // a file-size limit: as for a write, the disk is full to this program
            return DosError::DiskFull;
        case EIO:
            return DosError::GeneralFailure;
        default:
            return DosError::AccessDenied;
    }
}

HostFile::HostFile(common::UniqueFd fd, bool canRead, bool canWrite)
    : fd_(std::move(fd)), canRead_(canRead), canWrite_(canWrite) {}

HostFile::~HostFile() {
    close();
}

std::unique_ptr<HostFile> HostFile::replacing(common::UniqueFd directory, const std::string& name,
                                              bool canRead, bool copy, DosError& error) {
    common::UniqueFd original(
        ::openat(directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!original.valid() || ::fstat(original.get(), &st) != 0) {
        error = dosErrorOfErrno(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = DosError::AccessDenied;
        return nullptr;
    }
    common::UniqueFd fd;
    auto staged =
        common::StagedFile::begin(std::move(directory), name, st.st_mode & 07777, fd, &st);
    if (!staged) {
        error = dosErrorOfErrno(errno);
        return nullptr;
    }
    char buffer[65536];
    bool ok = true;
    while (ok && copy) {
        ssize_t n = ::read(original.get(), buffer, sizeof buffer);
        if (n == 0) break;
        ok = n > 0;
        // A short write is followed by one that says why it cannot go on (a full disk).
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t put = ::write(fd.get(), buffer + done, static_cast<size_t>(n - done));
            ok = put > 0;
            done += put;
        }
    }
    if (!ok || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
        error = dosErrorOfErrno(errno);
        staged->drop();
        return nullptr;
    }
    auto file = std::make_unique<HostFile>(std::move(fd), canRead, true);
    file->staged_ = std::move(staged);
    file->replacesOnlyIfWritten_ = copy;
    error = DosError::None;
    return file;
}

DosResult<uint32_t> HostFile::read(std::span<uint8_t> into) {
    if (!canRead_) return {0, DosError::AccessDenied};
    size_t done = 0;
    while (done < into.size()) {
        ssize_t n = ::read(fd_.get(), into.data() + done, into.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {0, DosError::ReadFault};
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return {static_cast<uint32_t>(done)};
}

DosResult<uint32_t> HostFile::write(std::span<const uint8_t> from) {
    if (!canWrite_) return {0, DosError::AccessDenied};
    size_t done = 0;
    while (done < from.size()) {
        ssize_t n = ::write(fd_.get(), from.data() + done, from.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
            failure_ = DosError::DiskFull;
            break;  // a short count
        }
        if (n < 0) {
            failure_ = DosError::WriteFault;
            return {static_cast<uint32_t>(done), DosError::WriteFault};
        }
        done += static_cast<size_t>(n);
        written_ = true;
    }
    return {static_cast<uint32_t>(done)};
}

DosResult<uint32_t> HostFile::seek(int32_t offset, uint8_t whence) {
    int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (how < 0) return {0, DosError::InvalidFunction};
    off_t base = 0;
    struct stat st {};
    if (how == SEEK_CUR) base = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (how == SEEK_END) base = ::fstat(fd_.get(), &st) == 0 ? st.st_size : -1;
    off_t target = base + offset;
    // Positions are 32-bit in DOS; one before the start is refused, not wrapped around.
    if (base < 0 || target < 0 || target > off_t{0xFFFFFFFF}) return {0, DosError::SeekError};
    if (::lseek(fd_.get(), target, SEEK_SET) != target) return {0, DosError::SeekError};
    return {static_cast<uint32_t>(target)};
}

DosResult<uint32_t> HostFile::timestamp() {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return {0, DosError::GeneralFailure};
    volume::DosStamp s = dosStampOf(localTimeOf(st.st_mtim.tv_sec));
    return {uint32_t{s.time} | (uint32_t{s.date} << 16)};
}

DosError HostFile::setTimestamp(uint16_t time, uint16_t date) {
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = momentOf(fromDosStamp({time, date}));
    if (::futimens(fd_.get(), times) != 0) return dosErrorOfErrno(errno);
    return DosError::None;
}

DosError HostFile::truncate() {
    if (!canWrite_) return DosError::AccessDenied;
    off_t here = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(fd_.get(), here) != 0) return failure_ = dosErrorOfErrno(errno);
    written_ = true;
    return DosError::None;
}

DosError HostFile::close() {
    if (!fd_.valid()) return DosError::None;
    DosError result = DosError::None;
    if (staged_ && failure_ != DosError::None) {
        // The new bytes are not all there: a part must not take the place of the whole.
        staged_->drop();
        result = failure_;
    } else if (staged_ && replacesOnlyIfWritten_ && !written_) {
        staged_->drop();  // the original stays, not even replaced by an equal copy
    } else if (staged_) {
        int error = staged_->putInPlace(fd_.get());
        if (error == ENOSPC || error == EDQUOT) {
            result = DosError::DiskFull;
        } else if (error != 0) {
            result = DosError::WriteFault;
        }
    }
    fd_.reset();
    return result;
}

}  // namespace pc
