// The version enumeration (VersionQuery with its VersionEntry): files and directories
// that match a search text, and the versions of each file, newest first.
//
// The driver keeps its place in the 16 private bytes at the start of VersionEntry, so
// the program needs no handle and several searches never disturb each other. A query
// is the first of a search when both `version` and `versionCount` are 0; no answer
// leaves both at 0 (an entry answer carries `version` 1). `versionIndex` k > 0 asks for
// the k-th version, newest first; 0 asks for the one after the last reported, and fails
// right after an indexed query, which is how the program's count-down ends.
#pragma once

#include <cstdint>

#include "pc/drive.h"
#include "pc/optical/mounted_volume.h"

namespace pc::optical {

// Answers the query held in the 30 checked bytes at `query` (its pointers are checked
// here). Fields are written only by a successful answer, the private bytes also by a
// search that has come to its end.
DosError answerVersionQuery(MountedVolume& volume, char letter, uint8_t* query);

}  // namespace pc::optical
