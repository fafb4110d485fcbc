// An optical drive as DOS sees it: files with versions, version suffixes in names,
// write-once rules, the volume label, free space, and the driver's request packets.
#pragma once

#include <memory>

#include "pc/drive.h"
#include "pc/optical/mounted_volume.h"

namespace pc::optical {

class OpticalDrive final : public Drive {
  public:
    // `volume` null: the image could not be mounted and the drive is not ready.
    OpticalDrive(char letter, std::unique_ptr<volume::Volume> volume);

    DosResult<std::unique_ptr<OpenFile>> open(const DosPath& path, uint8_t mode) override;
    DosResult<std::unique_ptr<OpenFile>> create(const DosPath& path, uint16_t attributes) override;
    DosResult<uint16_t> attributes(const DosPath& path) override;
    DosResult<std::vector<DirEntry>> list(const DosPath& directory) override;
    bool isDirectory(const DosPath& path) override;
    DosError readiness() override;
    void idle() override;
    std::optional<std::string> volumeLabel() override;
    DosResult<FreeSpace> freeSpace() override;
    DosError deviceControl(bool receive, FarAddress packet, uint16_t length) override;

    char letter() const { return letter_; }
    MountedVolume& volume() { return *volume_; }

  private:
    // The newest version, or the one the suffix names, of an existing file.
    DosError findVersion(const DosPath& path, volume::VersionInfo& version);

    char letter_;
    std::shared_ptr<MountedVolume> volume_;
};

}  // namespace pc::optical
