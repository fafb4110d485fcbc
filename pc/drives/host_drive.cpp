#include "pc/drives/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/staged_file.h"
#include "pc/dos/clock.h"
#include "pc/drives/beneath.h"
#include "pc/drives/host_file.h"
#include "pc/drives/host_names.h"

namespace pc {

namespace {

constexpr uint8_t kReadOnly = 0x01, kVolume = 0x08, kDirectory = 0x10, kArchive = 0x20;

std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + "/" + name;
}

bool isDirectory(const struct stat& st) {
    return S_ISDIR(st.st_mode);
}

uint8_t attributesOf(const struct stat& st) {
    if (isDirectory(st)) return kDirectory;
    return static_cast<uint8_t>(kArchive | ((st.st_mode & S_IWUSR) ? 0 : kReadOnly));
}

DirEntry entryOf(const std::string& dosName, const struct stat& st) {
    DirEntry e;
    e.name = dosName;
    e.attributes = attributesOf(st);
    volume::DosStamp s = dosStampOf(localTimeOf(st.st_mtim.tv_sec));
    e.time = s.time;
    e.date = s.date;
    if (!isDirectory(st)) {
        e.size = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFF));
    }
    return e;
}

}  // namespace

std::unique_ptr<HostDrive> HostDrive::mount(const std::string& hostDirectory, std::string& error) {
    common::UniqueFd root(::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        error = hostDirectory + ": " + std::strerror(errno);
        return nullptr;
    }
    // What a run killed while it replaced a file here left behind goes at this start.
    common::sweepStagedFiles(root.get());
    return std::unique_ptr<HostDrive>(new HostDrive(std::move(root)));
}

DosResult<HostDrive::Scan> HostDrive::scan(const std::string& hostDirectory) {
    DosResult<Scan> result;
    common::UniqueFd fd = openBeneath(root_.get(), hostDirectory, O_RDONLY | O_DIRECTORY);
    DIR* dir = fd.valid() ? ::fdopendir(fd.get()) : nullptr;
    if (!dir) {
        result.error = DosError::PathNotFound;
        return result;
    }
    fd.release();  // the DIR owns it now
    bool followLinks = resolveMode() == ResolveMode::KernelBeneath;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        auto dosName = dosNameOfHost(name);
        if (!dosName) continue;  // also drops "." and ".."
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link is visible only where it is followed, and only when it stays inside.
            if (!followLinks) continue;
            common::UniqueFd target = openBeneath(root_.get(), joined(hostDirectory, name), O_PATH);
            if (!target.valid() || ::fstat(target.get(), &st) != 0) continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;  // devices, pipes, sockets
        auto [it, inserted] = result.value.try_emplace(*dosName, HostEntry{name, st});
        if (!inserted && name < it->second.hostName) it->second = HostEntry{name, st};
    }
    ::closedir(dir);
    return result;
}

DosResult<HostDrive::Lookup> HostDrive::lookup(const DosPath& path) {
    DosResult<Lookup> result;
    std::string directory;
    for (size_t i = 0; i < path.components.size(); ++i) {
        auto entries = scan(directory);
        if (!entries.ok()) {
            result.error = DosError::PathNotFound;
            return result;
        }
        auto it = entries.value.find(path.components[i]);
        bool last = i + 1 == path.components.size();
        if (last) {
            result.value.parent = directory;
            if (it != entries.value.end()) result.value.entry = it->second;
            return result;
        }
        if (it == entries.value.end() || !pc::isDirectory(it->second.status)) {
            result.error = DosError::PathNotFound;
            return result;
        }
        directory = joined(directory, it->second.hostName);
    }
    return result;  // the root: no entry
}

DosResult<std::unique_ptr<OpenFile>> HostDrive::openExisting(const Lookup& found, int flags,
                                                             bool canRead, bool canWrite) {
    DosResult<std::unique_ptr<OpenFile>> result;
    // O_NONBLOCK: should a pipe have taken the file's place, the open must not hang.
    common::UniqueFd fd = openBeneath(root_.get(), found.path(), flags | O_NONBLOCK);
    if (!fd.valid() && errno == ETXTBSY) return replaceExisting(found, canRead, true);
    struct stat st {};
    if (!fd.valid()) {
        result.error = dosErrorOfErrno(errno);
        return result;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = DosError::AccessDenied;
        return result;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    result.value = std::make_unique<HostFile>(std::move(fd), canRead, canWrite);
    return result;
}

DosResult<std::unique_ptr<OpenFile>> HostDrive::replaceExisting(const Lookup& found, bool canRead,
                                                                bool copy) {
    DosResult<std::unique_ptr<OpenFile>> result;
    // Replaced only where it could have been written: a read-only file stays refused.
    if (!openBeneath(root_.get(), found.path(), O_WRONLY | O_NONBLOCK | O_NOCTTY).valid() &&
        errno != ETXTBSY) {
        result.error = dosErrorOfErrno(errno);
        return result;
    }
    auto place = whereItIs(found);
    if (!place.ok()) {
        result.error = place.error;
        return result;
    }
    result.value = HostFile::replacing(std::move(place.value.first), place.value.second, canRead,
                                       copy, result.error);
    return result;
}

DosResult<std::pair<common::UniqueFd, std::string>> HostDrive::whereItIs(const Lookup& found) {
    DosResult<std::pair<common::UniqueFd, std::string>> result;
    common::UniqueFd parent = openBeneath(root_.get(), found.parent, O_RDONLY | O_DIRECTORY);
    struct stat entry {};
    if (!parent.valid() ||
        ::fstatat(parent.get(), found.entry->hostName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        result.error = dosErrorOfErrno(errno);
        return result;
    }
    if (!S_ISLNK(entry.st_mode)) {
        result.value = {std::move(parent), found.entry->hostName};
        return result;
    }
    // A link (followed only where it stays inside): the file is where the kernel's walk
    // beneath the root ends, told by /proc relative to the root's own place.
    result.error = DosError::AccessDenied;
    common::UniqueFd target = openBeneath(root_.get(), found.path(), O_PATH);
    auto placeOf = [](int fd) {
        char text[PATH_MAX];
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = ::readlink(self.c_str(), text, sizeof text - 1);
        return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
    };
    struct stat st {};
    if (!target.valid() || ::fstat(target.get(), &st) != 0) return result;
    // Should /proc not tell, the root is taken for "/" and the file for none: the walk
    // beneath the root or the check of the file's identity below then fails.
    std::string root = placeOf(root_.get()), file = placeOf(target.get());
    if (root != "/") root += "/";
    if (file.compare(0, root.size(), root) != 0) return result;
    std::string relative = file.substr(root.size());
    size_t slash = relative.rfind('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    parent = openBeneath(root_.get(), slash == std::string::npos ? "" : relative.substr(0, slash),
                         O_RDONLY | O_DIRECTORY);
    struct stat there {};
    // The same file under that name, or a move meanwhile made the path lie.
    if (!parent.valid() ||
        ::fstatat(parent.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != st.st_dev || there.st_ino != st.st_ino)
        return result;
    result.error = DosError::None;
    result.value = {std::move(parent), name};
    return result;
}

DosResult<std::unique_ptr<OpenFile>> HostDrive::open(const DosPath& path, uint8_t mode) {
    DosResult<std::unique_ptr<OpenFile>> result;
    uint8_t access = mode & 7;
    if (access > 2) {
        result.error = DosError::InvalidAccessCode;
        return result;
    }
    if (!path.versionSuffix.empty()) {
        result.error = DosError::FileNotFound;
        return result;
    }
    auto found = lookup(path);
    if (!found.ok()) {
        result.error = found.error;
        return result;
    }
    if (!found.value.entry) {
        result.error = path.components.empty() ? DosError::AccessDenied : DosError::FileNotFound;
        return result;
    }
    if (pc::isDirectory(found.value.entry->status)) {
        result.error = DosError::AccessDenied;
        return result;
    }
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    return openExisting(found.value, flags, access != 1, access != 0);
}

DosResult<std::unique_ptr<OpenFile>> HostDrive::create(const DosPath& path, uint16_t attributes) {
    DosResult<std::unique_ptr<OpenFile>> result;
    if (!path.versionSuffix.empty()) {
        result.error = DosError::FileNotFound;
        return result;
    }
    if ((attributes & (kVolume | kDirectory)) || path.components.empty()) {
        result.error = DosError::AccessDenied;
        return result;
    }
    auto found = lookup(path);
    if (!found.ok()) {
        result.error = found.error;
        return result;
    }
    if (found.value.entry) {
        if (pc::isDirectory(found.value.entry->status)) {
            result.error = DosError::AccessDenied;
            return result;
        }
        return replaceExisting(found.value, true, false);
    }
    std::string hostName = hostNameForNew(path.components.back());
    if (dosNameOfHost(hostName) != path.components.back()) {
        result.error = DosError::AccessDenied;  // a DOS name no host name can show
        return result;
    }
    // O_EXCL: a link planted under the new name is never followed.
    mode_t permissions = (attributes & kReadOnly) ? 0444 : 0666;
    common::UniqueFd fd = openBeneath(root_.get(), joined(found.value.parent, hostName),
                                      O_RDWR | O_CREAT | O_EXCL, permissions);
    if (!fd.valid()) {
        result.error = dosErrorOfErrno(errno, DosError::PathNotFound);
        return result;
    }
    result.value = std::make_unique<HostFile>(std::move(fd), true, true);
    return result;
}

DosResult<uint16_t> HostDrive::attributes(const DosPath& path) {
    DosResult<uint16_t> result;
    if (path.components.empty()) {
        result.error = DosError::PathNotFound;  // the root has no directory entry
        return result;
    }
    if (!path.versionSuffix.empty()) {
        result.error = DosError::FileNotFound;
        return result;
    }
    auto found = lookup(path);
    if (!found.ok() || !found.value.entry) {
        result.error = found.ok() ? DosError::FileNotFound : found.error;
        return result;
    }
    result.value = attributesOf(found.value.entry->status);
    return result;
}

DosResult<std::vector<DirEntry>> HostDrive::list(const DosPath& directory) {
    DosResult<std::vector<DirEntry>> result;
    std::string hostDirectory;
    if (!directory.components.empty()) {
        auto found = lookup(directory);
        if (!found.ok() || !found.value.entry || !pc::isDirectory(found.value.entry->status)) {
            result.error = DosError::PathNotFound;
            return result;
        }
        hostDirectory = found.value.path();
    }
    auto entries = scan(hostDirectory);
    if (!entries.ok()) {
        result.error = entries.error;
        return result;
    }
    for (const auto& [dosName, host] : entries.value)
        result.value.push_back(entryOf(dosName, host.status));
    return result;
}

bool HostDrive::isDirectory(const DosPath& path) {
    if (!path.versionSuffix.empty()) return false;
    if (path.components.empty()) return true;
    auto found = lookup(path);
    return found.ok() && found.value.entry && pc::isDirectory(found.value.entry->status);
}

DosResult<FreeSpace> HostDrive::freeSpace() {
    DosResult<FreeSpace> result;
    struct statvfs vfs {};
    if (::fstatvfs(root_.get(), &vfs) != 0) {
        result.error = DosError::GeneralFailure;
        return result;
    }
    result.value = freeSpaceFromBytes(uint64_t{vfs.f_blocks} * vfs.f_frsize,
                                      uint64_t{vfs.f_bavail} * vfs.f_frsize);
    return result;
}

}  // namespace pc
