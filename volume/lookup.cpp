/*
 * Walks a path from the root, id 0, one component at a time through the name maps of the index.
 * findVersion builds on findFile, which like prepareFile builds on findParent, so a missing
 * directory ends each of them with the same code. The index is only read here: a file still to be
 * made is described by a record for the caller to write.
 */
#include "volume/lookup.h"

#include "volume/names.h"

namespace volume {

Status findDirectory(const VolumeIndex& index, std::span<const std::string> path, uint32_t& dir) {
    dir = 0;
    for (const std::string& part : path) {
        const DirNode& d = index.dirs[dir];
        auto it = d.byName.find(part);
        if (it == d.byName.end() || !it->second.directory) return Status(Code::PathNotFound);
        dir = it->second.id;
    }
    return {};
}

Status findParent(const VolumeIndex& index, const Path& path, uint32_t& dir) {
    // The test must come first: for an empty path size() - 1 would wrap round.
    if (path.empty()) return Status(Code::AccessDenied);  // the root is no file
    return findDirectory(index, std::span(path).first(path.size() - 1), dir);
}

Status findFile(const VolumeIndex& index, const Path& path, uint32_t& file) {
    uint32_t dir;
    if (Status s = findParent(index, path, dir); !s.ok()) return s;
    const std::string& name = path.back();
    const DirNode& d = index.dirs[dir];
    auto it = d.byName.find(name);
    // A name outlives its versions, so a file with none live counts as not found.
    if (it == d.byName.end() || it->second.directory || !index.files[it->second.id].liveCount)
        return Status(Code::NotFound);
    file = it->second.id;
    return {};
}

Status findVersion(const VolumeIndex& index, const Path& path, uint16_t number, uint32_t& version) {
    uint32_t file;
    if (Status s = findFile(index, path, file); !s.ok()) return s;
    // Newest first, numbers falling: the newest live one, or the one numbered `number`.
    for (uint32_t id = index.files[file].newest; id != 0; id = index.versions[id].previous) {
        const VersionNode& v = index.versions[id];
        // In a chain 5, 4, 2 a search for 3 ends at 2, since what follows is lower still.
        if (number != 0 && v.number < number) break;
        if (v.live && (number == 0 || v.number == number)) {
            version = id;
            return {};
        }
    }
    return Status(Code::NotFound);
}

Status prepareFile(const VolumeIndex& index, const Path& path, uint32_t& file,
                   std::vector<Meta>& records, uint16_t& number) {
    uint32_t dir;
    if (Status s = findParent(index, path, dir); !s.ok()) return s;
    const std::string& name = path.back();
    if (!validName(name)) return Status(Code::InvalidName);
    const DirNode& d = index.dirs[dir];
    auto it = d.byName.find(name);
    if (it != d.byName.end() && it->second.directory) return Status(Code::AccessDenied);
    if (it == d.byName.end()) {
        if (d.children.size() >= kMaxDirectoryEntries) return Status(Code::Full);
        // The table's size is the next free id; it stays so until the record is applied.
        file = static_cast<uint32_t>(index.files.size());
        records.push_back(FileRecord{file, dir, name});
        number = 1;
        return {};
    }
    // A file whose versions are all erased is taken up again, and its numbers go on: after 7 comes
    // 8.
    file = it->second.id;
    // One more would wrap to 0, which findVersion takes to mean the newest.
    if (index.files[file].highest == UINT16_MAX) return Status(Code::Full);  // no numbers left
    number = static_cast<uint16_t>(index.files[file].highest + 1);
    return {};
}

}  // namespace volume
