// Where a shared version's bytes come from, for tools that show it beside the version.
#include "volume/lookup.h"
#include "volume/store.h"

namespace volume {

std::optional<std::pair<Path, uint16_t>> ImageVolume::sharedSource(const Path& file,
                                                                   uint16_t version) const {
    uint32_t id;
    if (!usable(false).ok() || !findVersion(index_, file, version, id).ok()) return std::nullopt;
    const VersionNode& v = index_.versions[id];
    if (v.owner == id) return std::nullopt;
    const VersionNode& owner = index_.versions[v.owner];
    const FileNode& f = index_.files[owner.file];
    Path path{f.name};
    for (uint32_t dir = f.parent; dir != 0; dir = index_.dirs[dir].parent) {
        if (dir >= index_.dirs.size()) return std::nullopt;  // under a lost directory
        path.insert(path.begin(), index_.dirs[dir].name);
    }
    return std::pair{path, owner.number};
}

}  // namespace volume
