// How the volume's answers reach DOS: each volume status as the DOS extended error a
// program sees after a failed call on the optical drive.
#pragma once

#include "pc/drive.h"
#include "volume/status.h"

namespace pc::optical {

// `missing` is the code for a name that is not there: FileNotFound for the last
// component of a path, PathNotFound where a directory is being looked for.
DosError toDosError(const volume::Status& status, DosError missing = DosError::FileNotFound);

}  // namespace pc::optical
