// The in-memory index of a mounted volume: directories, files, versions and where each
// version's bytes lie. Built by replaying the records of the image in order; the store
// changes it only by the same replay of the records it has just appended, so the image
// and the index cannot disagree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "volume/blocks.h"
#include "volume/record.h"
#include "volume/status.h"

namespace volume {

// Where a stretch of a version's bytes lies: one data record's payload.
struct Extent {
    uint64_t start = 0;    // offset within the version's bytes
    uint64_t payload = 0;  // offset of the bytes in the image (the header is just before)
    uint32_t length = 0;
    bool verified = true;  // false: the checksum failed (erased data, or damage)
    bool zero = false;     // the payload is all zeros
    bool checked = true;   // false: skipped at mount; its checksum is verified when read
};

// 36 bytes a version, and no allocation of its own, so that a volume of a million
// versions mounts fast in little memory: nearly every version's bytes are one data
// record, kept in the node itself; a version of several records has a list of its own
// (VolumeIndex::extent). A file's versions are a chain from its newest.
struct VersionNode {
    // One extent: its payload's offset; several: their list's number.
    uint64_t where() const { return uint64_t{whereHigh} << 32 | whereLow; }
    void setWhere(uint64_t w) {
        whereLow = static_cast<uint32_t>(w);
        whereHigh = static_cast<uint32_t>(w >> 32);
    }
    uint32_t whereLow = 0, whereHigh = 0;  // halves, so that the node packs in 4-byte steps
    uint32_t previous = 0;                 // the file's version before this one; 0: none
    uint32_t file = 0;
    uint32_t owner = 0;  // the version whose data records hold the bytes
    uint32_t size = 0;   // of an owner, the bytes in its extents
    uint32_t refs = 0;   // of an owner, the live versions using its extents
    uint16_t number = 0;
    uint16_t time = 0, date = 0;
    uint8_t extents = 0;          // of an owner: 0, 1, or kSeveralExtents
    bool committed : 1 = false;   // complete ('A'); a shared version as its source was
    bool live : 1 = true;         // false once eradicated
    bool writerOpen : 1 = false;  // a writer of this session is still appending
    bool cut : 1 = false;         // records may be lost after its last data: it takes no more
    bool verified : 1 = true;     // of the one extent
    bool zero : 1 = false;        // of the one extent
    bool checked : 1 = true;      // of the one extent
};
constexpr uint8_t kSeveralExtents = 2;

struct Child {
    bool directory = false;
    uint32_t id = 0;
};

struct DirNode {
    uint32_t parent = 0;
    std::string name;
    uint16_t time = 0, date = 0;
    std::vector<Child> children;  // in the order made
    std::unordered_map<std::string, Child> byName;
};

struct FileNode {
    uint32_t parent = 0;
    std::string name;
    uint32_t newest = 0;   // the newest version's id (0: none); see previous
    uint16_t highest = 0;  // highest number ever given
    uint32_t liveCount = 0;
    bool displaced = false;  // a directory took the name after every version was erased
};

class VolumeIndex {
  public:
    VolumeIndex();

    // Each checks the record against the index first and changes nothing when it does
    // not fit, returning why (Corrupt: no sound image holds such a record).
    Status apply(const InitRecord& r);
    Status apply(const DirectoryRecord& r);
    Status apply(const FileRecord& r);
    Status apply(const VersionRecord& r);
    // `checked` false: the payload was not read, so `verified` and `zero` are not known
    // yet (settled by checkedExtent when the bytes are read).
    Status applyData(uint32_t owner, uint64_t record, uint32_t length, bool verified,
                     bool zero = false, bool checked = true);
    Status apply(const CommitRecord& r);
    // `freed` receives the owners whose data no live version uses any more.
    Status apply(const EraseRecord& r, uint64_t sequence, std::vector<uint32_t>& freed);
    Status apply(const WipedRecord& r);

    // The extents of an owner in order; they cover [0, size) without gaps.
    size_t extentCount(uint32_t owner) const;
    Extent extent(uint32_t owner, size_t i) const;
    // The extent holding byte `offset` (< size) of the owner's bytes.
    size_t extentHolding(uint32_t owner, uint64_t offset) const;
    // What reading extent `i` of `owner` found: its checksum right, or not (and whether
    // the payload is all zeros).
    void checkedExtent(uint32_t owner, size_t i, bool verified, bool zero);
    // Every extent of `owner` zero-filled: they no longer verify, and hold zeros.
    void extentsWiped(uint32_t owner);
    // Drops the last extent of `owner` (a torn data record at the tail).
    void dropLastExtent(uint32_t owner);
    // After damage that may have swallowed records: every version still being written
    // takes no more data and is never committed, so it never passes for whole; and ids
    // may skip as many as `count` records could have taken (what they named stays
    // unknown, unreachable).
    void recordsLost(uint64_t count);

    bool initialised = false;
    std::string label;
    uint16_t initTime = 0, initDate = 0;
    std::vector<DirNode> dirs;  // [0] is the root
    // Blocks: growing never holds two copies at once.
    Blocks<FileNode> files;
    Blocks<VersionNode> versions;  // [0] unused: version ids start at 1
    // Erasures whose freed data is not yet known to be zero-filled, by sequence number.
    std::map<uint64_t, std::vector<uint32_t>> pendingWipes;
    uint64_t liveFiles = 0;

    bool empty() const { return dirs.size() == 1 && liveFiles == 0; }
    const FileNode* liveFile(const Child& c) const;

  private:
    std::vector<std::vector<Extent>> several_;  // the extents of owners with more than one
    std::vector<uint32_t> open_;  // new-data versions recorded and not yet committed (or cut)
    uint64_t skippable_ = 0;      // ids lost records may have taken
    // Whether `id` is the next id of a table of `size`; after a loss, the ids between
    // are filled by `skip` with entries nothing reaches.
    template <typename Skip>
    bool nextId(uint64_t id, size_t size, Skip skip);
    // Whether an entry may be made in `parent` under `name`, whatever else has the name.
    Status checkPlace(uint32_t parent, const std::string& name) const;
    Status checkNewName(uint32_t parent, const std::string& name, bool directory) const;
};

}  // namespace volume
