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

#include "volume/record.h"

namespace volume {

struct Extent {
    uint64_t start = 0;    // offset within the version's bytes
    uint64_t payload = 0;  // offset of the bytes in the image
    uint64_t record = 0;   // offset of the data record's header
    uint32_t length = 0;
    bool verified = true;  // false: the checksum failed (erased data, or damage)
    bool zero = false;     // the payload is all zeros
};

struct VersionNode {
    uint32_t file = 0;
    uint16_t number = 0;
    uint16_t time = 0, date = 0;
    bool committed = false;   // complete ('A'); shared versions are complete when made
    bool live = true;         // false once eradicated
    bool writerOpen = false;  // a writer of this session is still appending
    bool cut = false;         // records may be lost after its last data: it takes no more
    uint32_t owner = 0;       // the version whose data records hold the bytes
    uint32_t size = 0;
    // Meaningful on an owner only:
    std::vector<Extent> extents;
    uint64_t dataSize = 0;  // bytes in extents
    uint32_t refs = 0;      // live versions using these extents
};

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
    std::vector<uint32_t> versions;  // ids, oldest first (so by ascending number)
    uint16_t highest = 0;            // highest number ever given
    uint32_t liveCount = 0;
    bool displaced = false;  // a directory took the name after every version was erased
};

class VolumeIndex {
  public:
    VolumeIndex();

    // Each checks the record against the index first and changes nothing when it does
    // not fit, returning why; an empty string means applied.
    std::string apply(const InitRecord& r);
    std::string apply(const DirectoryRecord& r);
    std::string apply(const FileRecord& r);
    std::string apply(const VersionRecord& r);
    std::string applyData(uint32_t owner, uint64_t record, uint32_t length, bool verified,
                          bool zero = false);
    std::string apply(const CommitRecord& r);
    // `freed` receives the owners whose data no live version uses any more.
    std::string apply(const EraseRecord& r, uint64_t sequence, std::vector<uint32_t>& freed);
    std::string apply(const WipedRecord& r);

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
    std::vector<FileNode> files;
    std::vector<VersionNode> versions;  // [0] unused: version ids start at 1
    // Erasures whose freed data is not yet known to be zero-filled, by sequence number.
    std::map<uint64_t, std::vector<uint32_t>> pendingWipes;
    uint64_t liveFiles = 0;

    bool empty() const { return dirs.size() == 1 && liveFiles == 0; }
    const FileNode* liveFile(const Child& c) const;

  private:
    std::vector<uint32_t> open_;  // new-data versions recorded and not yet committed (or cut)
    uint64_t skippable_ = 0;      // ids lost records may have taken
    // Whether `id` is the next id of a table of `size`; after a loss, the ids between
    // are filled by `skip` with entries nothing reaches.
    template <typename Skip>
    bool nextId(uint64_t id, size_t size, Skip skip);
    std::string checkNewName(uint32_t parent, const std::string& name, bool directory) const;
};

}  // namespace volume
