// Files of the optical drive opened through DOS: a version opened for reading, and a
// new version being written. Each keeps its volume alive, whatever DOS closes first.
#pragma once

#include <memory>

#include "pc/drive.h"
#include "pc/optical/mounted_volume.h"

namespace pc::optical {

// One existing version, read-only: it can be read and sought, never changed.
std::unique_ptr<OpenFile> openVersionForReading(std::shared_ptr<MountedVolume> volume,
                                                volume::Path file,
                                                const volume::VersionInfo& version);

// A new version: bytes are appended as they are written; it becomes complete when the
// handle is closed. Without a close it stays on the volume as incomplete, and so it does
// when the program cut it short (a write of 0 bytes before its end, or at its start):
// it is withdrawn.
std::unique_ptr<OpenFile> openNewVersion(std::shared_ptr<MountedVolume> volume,
                                         std::unique_ptr<volume::VersionWriter> writer,
                                         uint16_t time, uint16_t date);

}  // namespace pc::optical
