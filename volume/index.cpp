#include "volume/index.h"

#include <algorithm>

#include "volume/names.h"

namespace volume {
namespace {

Status misfit(const char* why) {
    return Status(Code::Corrupt, why);
}

}  // namespace

VolumeIndex::VolumeIndex() {
    dirs.emplace_back();
    versions.emplace_back();
}

const FileNode* VolumeIndex::liveFile(const Child& c) const {
    if (c.directory) return nullptr;
    const FileNode& f = files[c.id];
    return f.liveCount ? &f : nullptr;
}

Status VolumeIndex::apply(const InitRecord& r) {
    if (!validLabel(r.label)) return misfit("invalid volume label");
    if (!empty()) return misfit("initialisation of a volume that holds files");
    initialised = true;
    label = r.label;
    initTime = r.time;
    initDate = r.date;
    return {};
}

// A name may be taken by a directory or a file; a file whose versions were all
// eradicated gives its name up to a directory (a new file of that name reuses it).
Status VolumeIndex::checkPlace(uint32_t parent, const std::string& name) const {
    if (!initialised) return misfit("entry on an uninitialised volume");
    if (parent >= dirs.size()) return misfit("parent directory unknown");
    if (!validName(name)) return misfit("invalid name");
    return {};
}

Status VolumeIndex::checkNewName(uint32_t parent, const std::string& name, bool directory) const {
    if (Status s = checkPlace(parent, name); !s.ok()) return s;
    auto it = dirs[parent].byName.find(name);
    if (it == dirs[parent].byName.end()) return {};
    if (directory && !it->second.directory && !files[it->second.id].liveCount) return {};
    return misfit("name already taken");
}

Status VolumeIndex::apply(const DirectoryRecord& r) {
    if (!nextId(r.id, dirs.size(), [&] {
            dirs.emplace_back();
            dirs.back().parent = UINT32_MAX;  // under no directory
        }))
        return misfit("directory number out of order");
    if (Status s = checkNewName(r.parent, r.name, true); !s.ok()) return s;
    DirNode d;
    d.parent = r.parent;
    d.name = r.name;
    d.time = r.time;
    d.date = r.date;
    Child c{true, r.id};
    auto old = dirs[r.parent].byName.find(r.name);
    if (old != dirs[r.parent].byName.end()) files[old->second.id].displaced = true;
    dirs[r.parent].children.push_back(c);
    dirs[r.parent].byName[r.name] = c;
    dirs.push_back(std::move(d));
    return {};
}

Status VolumeIndex::apply(const FileRecord& r) {
    if (!nextId(r.id, files.size(), [&] { files.emplace_back(); }))
        return misfit("file number out of order");
    if (Status s = checkPlace(r.parent, r.name); !s.ok()) return s;
    // One look-up: a file takes only a name nothing has.
    Child c{false, r.id};
    if (!dirs[r.parent].byName.try_emplace(r.name, c).second) return misfit("name already taken");
    dirs[r.parent].children.push_back(c);
    FileNode& f = files.emplace_back();
    f.parent = r.parent;
    f.name = r.name;
    return {};
}

Status VolumeIndex::apply(const VersionRecord& r) {
    if (!nextId(r.id, versions.size(), [&] {
            versions.emplace_back();
            versions.back().live = false;
            versions.back().owner = static_cast<uint32_t>(versions.size() - 1);
        }))
        return misfit("version id out of order");
    if (r.file >= files.size()) return misfit("version of an unknown file");
    FileNode& f = files[r.file];
    if (f.displaced) return misfit("version of a file whose name is a directory");
    if (r.number <= f.highest) return misfit("version number not above every earlier one");
    VersionNode v;
    v.file = r.file;
    v.number = r.number;
    v.time = r.time;
    v.date = r.date;
    if (r.kind == VersionKind::Shared) {
        if (r.source == 0 || r.source >= versions.size() || !versions[r.source].live)
            return misfit("shared version of a missing version");
        const VersionNode& source = versions[r.source];
        if (versions[source.owner].cut)
            return misfit("shared version of a version cut off by damage");
        v.owner = source.owner;
        v.size = source.size;
        v.committed = source.committed;  // a share of a cut-off version is cut off too
        ++versions[v.owner].refs;
    } else {
        if (r.source != 0) return misfit("new version names a source");
        v.owner = r.id;
        v.refs = 1;
        open_.push_back(r.id);
    }
    v.previous = f.newest;
    versions.push_back(std::move(v));
    f.newest = r.id;
    f.highest = r.number;
    if (f.liveCount++ == 0) ++liveFiles;
    return {};
}

Status VolumeIndex::applyData(uint32_t owner, uint64_t record, uint32_t length, bool verified,
                              bool zero, bool checked) {
    if (owner == 0 || owner >= versions.size()) return misfit("data of an unknown version");
    VersionNode& v = versions[owner];
    if (v.owner != owner || v.committed || !v.live)
        return misfit("data of a version not being written");
    if (v.cut) return misfit("data of a version cut off by damage");
    if (uint64_t{v.size} + length > UINT32_MAX) return misfit("version larger than 4 GiB");
    Extent x{v.size, record + kHeaderSize, length, verified, zero, checked};
    if (v.extents == 0) {
        v.setWhere(x.payload);
        v.verified = verified;
        v.zero = zero;
        v.checked = checked;
        v.extents = 1;
    } else {
        if (v.extents == 1) {
            several_.push_back({extent(owner, 0)});
            v.setWhere(several_.size() - 1);
            v.extents = kSeveralExtents;
        }
        several_[v.where()].push_back(x);
    }
    v.size += length;
    return {};
}

void VolumeIndex::recordsLost(uint64_t count) {
    for (uint32_t id : open_)
        if (!versions[id].committed) versions[id].cut = true;
    open_.clear();
    skippable_ += count;
}

template <typename Skip>
bool VolumeIndex::nextId(uint64_t id, size_t size, Skip skip) {
    if (id == size) return true;
    // Each record takes one id at most: no gap is larger than the records lost, so the
    // entries made for gaps never outgrow the image.
    if (id < size || id - size > skippable_) return false;
    skippable_ -= id - size;
    for (uint64_t i = size; i < id; ++i) skip();
    return true;
}

size_t VolumeIndex::extentCount(uint32_t owner) const {
    const VersionNode& v = versions[owner];
    return v.extents == kSeveralExtents ? several_[v.where()].size() : v.extents;
}

Extent VolumeIndex::extent(uint32_t owner, size_t i) const {
    const VersionNode& v = versions[owner];
    if (v.extents == kSeveralExtents) return several_[v.where()][i];
    return Extent{0, v.where(), v.size, v.verified, v.zero, v.checked};
}

size_t VolumeIndex::extentHolding(uint32_t owner, uint64_t offset) const {
    const VersionNode& v = versions[owner];
    if (v.extents != kSeveralExtents) return 0;
    const std::vector<Extent>& all = several_[v.where()];
    auto it = std::upper_bound(all.begin(), all.end(), offset,
                               [](uint64_t o, const Extent& x) { return o < x.start; });
    return static_cast<size_t>(it - all.begin()) - 1;
}

void VolumeIndex::checkedExtent(uint32_t owner, size_t i, bool verified, bool zero) {
    VersionNode& v = versions[owner];
    if (v.extents == kSeveralExtents) {
        Extent& x = several_[v.where()][i];
        x.checked = true, x.verified = verified, x.zero = zero;
    } else {
        v.checked = true, v.verified = verified, v.zero = zero;
    }
}

void VolumeIndex::extentsWiped(uint32_t owner) {
    VersionNode& v = versions[owner];
    v.verified = false;
    v.zero = true;
    v.checked = true;
    if (v.extents == kSeveralExtents)
        for (Extent& x : several_[v.where()]) x.verified = false, x.zero = true, x.checked = true;
}

void VolumeIndex::dropLastExtent(uint32_t owner) {
    VersionNode& v = versions[owner];
    if (v.extents == 0) return;
    if (v.extents == 1) {
        v.extents = 0;
        v.size = 0;
        return;
    }
    v.size -= several_[v.where()].back().length;
    several_[v.where()].pop_back();
}

Status VolumeIndex::apply(const CommitRecord& r) {
    if (r.version == 0 || r.version >= versions.size())
        return misfit("commit of an unknown version");
    VersionNode& v = versions[r.version];
    if (v.owner != r.version || v.committed || !v.live)
        return misfit("commit of a version not open");
    if (v.cut) return misfit("commit of a version cut off by damage");
    if (v.size != r.size) return misfit("commit size differs from the data recorded");
    v.committed = true;
    if (!open_.empty() && open_.back() == r.version) open_.pop_back();
    v.time = r.time;
    v.date = r.date;
    return {};
}

Status VolumeIndex::apply(const EraseRecord& r, uint64_t sequence, std::vector<uint32_t>& freed) {
    if (r.versions.empty()) return misfit("erasure of nothing");
    for (uint32_t id : r.versions)
        if (id == 0 || id >= versions.size() || !versions[id].live)
            return misfit("erasure of a missing version");
    // A version named twice is missing the second time; a sorted copy shows it.
    if (r.versions.size() > 1) {
        std::vector<uint32_t> sorted = r.versions;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return misfit("erasure of a missing version");
    }
    freed.clear();
    for (uint32_t id : r.versions) {
        VersionNode& v = versions[id];
        v.live = false;
        FileNode& f = files[v.file];
        if (--f.liveCount == 0) --liveFiles;
        if (--versions[v.owner].refs == 0) freed.push_back(v.owner);
    }
    if (!freed.empty()) pendingWipes[sequence] = freed;
    return {};
}

Status VolumeIndex::apply(const WipedRecord& r) {
    if (pendingWipes.erase(r.eraseSequence) == 0) return misfit("wipe of no pending erasure");
    return {};
}

}  // namespace volume
