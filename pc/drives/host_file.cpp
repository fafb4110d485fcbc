#include "pc/drives/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>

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

std::unique_ptr<HostFile> HostFile::shadowOf(int directory, const std::string& name, bool canRead,
                                             bool truncate, DosError& error) {
    common::UniqueFd dir(::openat(directory, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    common::UniqueFd original(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!dir.valid() || !original.valid() || ::fstat(original.get(), &st) != 0) {
        error = dosErrorOfErrno(errno);
        return nullptr;
    }
    // The copy's name begins with a dot, so DOS never sees it.
    std::random_device random;
    common::UniqueFd copy;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && !copy.valid(); ++attempt) {
        temporary = "." + name + ".writing-" + std::to_string(random() % 1000000);
        copy.reset(::openat(dir.get(), temporary.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!copy.valid() && errno != EEXIST) break;
    }
    if (!copy.valid()) {
        error = dosErrorOfErrno(errno);
        return nullptr;
    }
    bool ok = ::fchmod(copy.get(), st.st_mode & 07777) == 0;
    char buffer[65536];
    while (ok && !truncate) {
        ssize_t n = ::read(original.get(), buffer, sizeof buffer);
        if (n == 0) break;
        ok = n > 0 && ::write(copy.get(), buffer, static_cast<size_t>(n)) == n;
    }
    if (!ok || ::lseek(copy.get(), 0, SEEK_SET) != 0) {
        error = dosErrorOfErrno(errno);
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return nullptr;
    }
    auto file = std::make_unique<HostFile>(std::move(copy), canRead, true);
    file->shadow_ = Shadow{std::move(dir), temporary, name};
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
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;  // short count
        if (n < 0) return {static_cast<uint32_t>(done), DosError::WriteFault};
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
    if (here < 0 || ::ftruncate(fd_.get(), here) != 0) return dosErrorOfErrno(errno);
    written_ = true;
    return DosError::None;
}

DosError HostFile::close() {
    if (!fd_.valid()) return DosError::None;
    DosError result = DosError::None;
    if (shadow_ && !written_) {
        // Nothing was written: the original stays, not even replaced by an equal copy.
        fd_.reset();
        ::unlinkat(shadow_->directory.get(), shadow_->temporaryName.c_str(), 0);
        shadow_.reset();
    } else if (shadow_) {
        // The copy replaces the original in one step, after its bytes are on disk.
        bool ok = ::fsync(fd_.get()) == 0;
        fd_.reset();
        int dir = shadow_->directory.get();
        if (!ok ||
            ::renameat(dir, shadow_->temporaryName.c_str(), dir, shadow_->finalName.c_str()) != 0) {
            result = DosError::WriteFault;
            ::unlinkat(dir, shadow_->temporaryName.c_str(), 0);
        }
        shadow_.reset();
    }
    fd_.reset();
    return result;
}

}  // namespace pc
