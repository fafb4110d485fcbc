#include "pc/optical/optical_drive.h"

#include <algorithm>

#include "pc/optical/control_requests.h"
#include "pc/optical/dos_clock.h"
#include "pc/optical/dos_errors.h"
#include "pc/optical/open_files.h"
#include "pc/optical/packet_text.h"
#include "volume/names.h"

namespace pc::optical {

namespace {

constexpr uint8_t kDirectoryAttribute = 0x10;
constexpr uint8_t kArchiveAttribute = 0x20;
constexpr uint8_t kVolumeLabelAttribute = 0x08;

const volume::Path& pathOf(const DosPath& path) {
    return path.components;
}

}  // namespace

OpticalDrive::OpticalDrive(char letter, std::unique_ptr<volume::Volume> volume)
    : letter_(letter), volume_(std::make_shared<MountedVolume>(std::move(volume))) {}

DosError OpticalDrive::findVersion(const DosPath& path, volume::VersionInfo& version) {
    if (!volume_->ready()) return DosError::DriveNotReady;
    if (path.components.empty() || !volume::validName(path.components.back()))
        return DosError::FileNotFound;
    auto wanted = parseVersionSuffix(path.versionSuffix);
    if (!wanted) return DosError::FileNotFound;
    if (volume_->store().isDirectory(pathOf(path))) return DosError::AccessDenied;
    const std::vector<volume::VersionInfo>* versions = nullptr;
    if (volume::Status s = volume_->versions(pathOf(path), versions); !s.ok()) return toDosError(s);
    if (versions->empty()) return DosError::FileNotFound;
    if (*wanted == 0) {
        version = versions->front();
        return DosError::None;
    }
    auto it = std::find_if(versions->begin(), versions->end(),
                           [&](const volume::VersionInfo& v) { return v.number == *wanted; });
    if (it == versions->end()) return DosError::FileNotFound;
    version = *it;
    return DosError::None;
}

DosResult<std::unique_ptr<OpenFile>> OpticalDrive::open(const DosPath& path, uint8_t mode) {
    volume::VersionInfo version;
    if (DosError e = findVersion(path, version); e != DosError::None) return {nullptr, e};
    // An existing version is never written again: only reading is allowed.
    if ((mode & 0x07) != 0) return {nullptr, DosError::AccessDenied};
    return {openVersionForReading(volume_, pathOf(path), version), DosError::None};
}

DosResult<std::unique_ptr<OpenFile>> OpticalDrive::create(const DosPath& path,
                                                          uint16_t attributes) {
    if (!volume_->ready()) return {nullptr, DosError::DriveNotReady};
    // A version is made by writing the file; none can be named in advance.
    if (!path.versionSuffix.empty()) return {nullptr, DosError::AccessDenied};
    if (attributes & (kDirectoryAttribute | kVolumeLabelAttribute))
        return {nullptr, DosError::AccessDenied};
    if (path.components.empty()) return {nullptr, DosError::AccessDenied};
    if (!volume::validName(path.components.back())) return {nullptr, DosError::FileNotFound};
    if (volume_->store().isDirectory(pathOf(path))) return {nullptr, DosError::AccessDenied};
    volume::DosStamp now = currentDosStamp();
    std::unique_ptr<volume::VersionWriter> writer;
    volume::Status s = volume_->store().createVersion(pathOf(path), now.time, now.date, writer);
    volume_->changed(s);
    if (!s.ok() || !writer) return {nullptr, toDosError(s)};
    return {openNewVersion(volume_, std::move(writer), now.time, now.date), DosError::None};
}

DosResult<uint16_t> OpticalDrive::attributes(const DosPath& path) {
    if (!volume_->ready()) return {0, DosError::DriveNotReady};
    if (path.components.empty()) return {kDirectoryAttribute, DosError::None};
    if (path.versionSuffix.empty() && volume_->store().isDirectory(pathOf(path)))
        return {kDirectoryAttribute, DosError::None};
    volume::VersionInfo version;
    if (DosError e = findVersion(path, version); e != DosError::None) {
        // A directory with a suffix is no file either.
        return {0, e == DosError::AccessDenied ? DosError::FileNotFound : e};
    }
    return {kArchiveAttribute, DosError::None};
}

DosResult<std::vector<DirEntry>> OpticalDrive::list(const DosPath& directory) {
    if (!volume_->ready()) return {{}, DosError::DriveNotReady};
    if (!directory.versionSuffix.empty()) return {{}, DosError::PathNotFound};
    const std::vector<volume::EntryInfo>* entries = nullptr;
    if (volume::Status s = volume_->list(pathOf(directory), entries); !s.ok())
        return {{}, toDosError(s, DosError::PathNotFound)};
    std::vector<DirEntry> out;
    out.reserve(entries->size());
    for (const volume::EntryInfo& entry : *entries) {
        DirEntry d;
        d.name = entry.name;
        d.time = entry.time, d.date = entry.date;
        if (entry.directory) {
            d.attributes = kDirectoryAttribute;
        } else {
            volume::Path file = pathOf(directory);
            file.push_back(entry.name);
            const std::vector<volume::VersionInfo>* versions = nullptr;
            if (!volume_->versions(file, versions).ok() || versions->empty()) continue;
            d.attributes = kArchiveAttribute;
            d.size = versions->front().size;
            d.time = versions->front().time, d.date = versions->front().date;
        }
        out.push_back(std::move(d));
    }
    return {std::move(out), DosError::None};
}

bool OpticalDrive::isDirectory(const DosPath& path) {
    // The root is there even when the volume is not: DOS can then go on to the drive,
    // whose answer, "not ready", tells the user what is wrong instead of a missing path.
    if (path.components.empty()) return path.versionSuffix.empty();
    if (!volume_->ready() || !path.versionSuffix.empty()) return false;
    return volume_->store().isDirectory(pathOf(path));
}

void OpticalDrive::idle() {
    volume_->letOthersRead();
}

DosError OpticalDrive::readiness() {
    return volume_->ready() ? DosError::None : DosError::DriveNotReady;
}

std::optional<std::string> OpticalDrive::volumeLabel() {
    if (!volume_->ready()) return std::nullopt;
    return volume_->store().label();
}

DosResult<FreeSpace> OpticalDrive::freeSpace() {
    if (!volume_->ready()) return {{}, DosError::DriveNotReady};
    return {freeSpaceFromBytes(volume_->store().capacity(), volume_->store().freeBytes()),
            DosError::None};
}

DosError OpticalDrive::deviceControl(bool receive, FarAddress packet, uint16_t length) {
    return handleControlRequest(*volume_, letter_, receive, packet, length);
}

}  // namespace pc::optical
