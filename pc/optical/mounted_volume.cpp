#include "pc/optical/mounted_volume.h"

namespace pc::optical {

MountedVolume::MountedVolume(std::unique_ptr<volume::Volume> volume) : volume_(std::move(volume)) {}

volume::Error MountedVolume::list(const volume::Path& directory,
                                  const std::vector<volume::EntryInfo>*& entries) {
    if (!ready()) return volume::Error::NotInitialised;
    if (listedDirectory_ != directory) {
        listedDirectory_.reset();
        entries_.clear();
        if (volume::Error e = volume_->list(directory, entries_); e != volume::Error::None)
            return e;
        listedDirectory_ = directory;
    }
    entries = &entries_;
    return volume::Error::None;
}

volume::Error MountedVolume::versions(const volume::Path& file,
                                      const std::vector<volume::VersionInfo>*& versions) {
    if (!ready()) return volume::Error::NotInitialised;
    if (versionsFile_ != file) {
        versionsFile_.reset();
        versions_.clear();
        if (volume::Error e = volume_->versions(file, versions_); e != volume::Error::None)
            return e;
        versionsFile_ = file;
    }
    versions = &versions_;
    return volume::Error::None;
}

void MountedVolume::changed() {
    listedDirectory_.reset();
    entries_.clear();
    versionsFile_.reset();
    versions_.clear();
}

}  // namespace pc::optical
