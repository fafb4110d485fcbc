// Erasure: the erase record makes versions unreadable at once; the data no live version
// still uses is then zero-filled and a wiped record says so. A crash in between leaves
// the fill to be repeated, by the next mount or before the next write.
#include "volume/lookup.h"
#include "volume/store.h"

namespace volume {

Status ImageVolume::eradicate(const Path& file, bool allVersions) {
    if (Status s = beginChange(); !s.ok()) return s;
    if (!index_.initialised) return Status(Code::NotInitialised);
    uint32_t dir;
    if (Status s = findParent(index_, file, dir); !s.ok()) return s;
    const std::string& name = file.back();
    auto named = index_.dirs[dir].byName.find(name);
    if (named != index_.dirs[dir].byName.end() && named->second.directory)
        return Status(Code::AccessDenied);
    uint32_t fileId;
    if (Status s = findFile(index_, file, fileId); !s.ok()) return s;
    EraseRecord r;
    const FileNode& f = index_.files[fileId];
    for (uint32_t id = f.newest; id != 0; id = index_.versions[id].previous) {
        const VersionNode& v = index_.versions[id];
        if (!v.live) continue;
        if (v.writerOpen || index_.versions[v.owner].writerOpen) return Status(Code::AccessDenied);
        r.versions.push_back(id);
        if (!allVersions) break;
    }
    uint64_t sequence = records_.nextSequence();
    // The erase record is the commitment: the versions are gone once it is synced.
    if (Status s = appendMeta({r}); !s.ok()) return s;
    if (Status s = sync(); !s.ok()) return s;
    auto pending = index_.pendingWipes.find(sequence);
    if (pending == index_.pendingWipes.end()) return {};  // all data still shared
    std::vector<uint32_t> owners = pending->second;
    // The versions are gone whatever happens now. A fill or closing record that fails
    // leaves the volume failed, and the next start finishes the fill; the erasure answers
    // with that failure all the same, since the erased bytes are still in the image.
    if (Status filled = wipe(sequence, owners); !filled.ok())
        return Status(filled.code(), "erased, but " + filled.message());
    return {};
}

// Zero-fills the data records of `owners`, syncs, and records that it is done. A crash
// before the record is written repeats the fill at the next mount.
Status ImageVolume::wipe(uint64_t eraseSequence, const std::vector<uint32_t>& owners) {
    static const std::vector<uint8_t> zeros(kMaxDataPayload, 0);
    dropWindow();
    for (uint32_t owner : owners)
        for (size_t i = 0; i < index_.extentCount(owner); ++i) {
            Extent x = index_.extent(owner, i);
            if (Status s = storage_->overwrite(x.payload, {zeros.data(), x.length}); !s.ok())
                return fail(s.within("zero-filling erased data failed"));
        }
    if (Status s = sync(); !s.ok()) return s;
    for (uint32_t owner : owners) index_.extentsWiped(owner);
    return appendMeta({WipedRecord{eraseSequence}});
}

Status ImageVolume::finishErasures() {
    auto pending = index_.pendingWipes;
    for (const auto& [sequence, owners] : pending)
        if (Status s = wipe(sequence, owners); !s.ok()) return s;
    return {};
}

// An erasure left unfinished is finished before a change, so that nothing is written
// while erased bytes are still there: one the mount could not finish, the image being
// in use, or one whose program was killed after its erase record, which this volume
// read in with what that program appended. (Its own erasures finish as they are made.)
// It is work of the volume's own accord, told as a notice, not as the change's answer.
Status ImageVolume::finishPendingErasures() {
    if (index_.pendingWipes.empty()) return {};  // none, or another program finished it
    if (Status s = finishErasures(); !s.ok()) return s;
    if (notices_) notices_("an interrupted erasure was finished before this write");
    return {};
}

}  // namespace volume
