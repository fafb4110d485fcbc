// Paths in a volume's index: the directory, file or version a path names, and the file a
// new version goes to. Each answers with a code alone (NotFound, PathNotFound, ...); what
// the caller was doing gives the words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "volume/index.h"
#include "volume/record_writer.h"
#include "volume/status.h"
#include "volume/volume.h"

namespace volume {

// `path` is a span so that a file's parent is looked up without a copy of its path.
Status findDirectory(const VolumeIndex& index, std::span<const std::string> path, uint32_t& dir);
// The directory holding the last component of `path` (which is then not empty).
Status findParent(const VolumeIndex& index, const Path& path, uint32_t& dir);
Status findFile(const VolumeIndex& index, const Path& path, uint32_t& file);
// The newest live version of a file (`number` 0), or the live one numbered `number`.
Status findVersion(const VolumeIndex& index, const Path& path, uint16_t number, uint32_t& version);
// A new version's file: the existing one, or a File record in `records` to make it;
// `number` the new version's number.
Status prepareFile(const VolumeIndex& index, const Path& path, uint32_t& file,
                   std::vector<Meta>& records, uint16_t& number);

}  // namespace volume
