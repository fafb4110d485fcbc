// One optical drive's volume as the driver uses it: the store's volume, or none when
// the image could not be mounted, with the last directory listing and the last file's
// versions kept at hand so that an enumeration costs what it lists. Every change made
// through this object drops what was kept.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "volume/volume.h"

namespace pc::optical {

class MountedVolume {
  public:
    // `volume` may be null: the drive then answers "not ready" to everything.
    explicit MountedVolume(std::unique_ptr<volume::Volume> volume);

    // A volume is mounted (it may still be uninitialised).
    bool present() const { return volume_ != nullptr; }
    // A volume is mounted and initialised: files and directories can be used.
    bool ready() const { return volume_ && volume_->initialised(); }
    // The mounted volume; only when present().
    volume::Volume& store() { return *volume_; }
    const volume::Volume& store() const { return *volume_; }

    // The entries of a directory, and the live versions of a file (newest first). The
    // answers stay valid until the next change.
    volume::Error list(const volume::Path& directory,
                       const std::vector<volume::EntryInfo>*& entries);
    volume::Error versions(const volume::Path& file,
                           const std::vector<volume::VersionInfo>*& versions);

    // Called after anything that may have changed the volume.
    void changed();

  private:
    std::unique_ptr<volume::Volume> volume_;
    std::optional<volume::Path> listedDirectory_;
    std::vector<volume::EntryInfo> entries_;
    std::optional<volume::Path> versionsFile_;
    std::vector<volume::VersionInfo> versions_;
};

}  // namespace pc::optical
