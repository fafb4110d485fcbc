// The Joliet tree of an image: the same directories and the same data as the primary
// tree, under names in UCS-2 for the readers that prefer it to the primary tree (7-Zip,
// Windows) and read neither Rock Ridge nor versions. Those readers keep one file of a
// name, so each version needs a name of its own: the newest bears the plain name, and
// an older one NAME[n].EXT, the volume's own notation for version n, set before the
// extension so that the file keeps its type; no volume name holds a '[', so no such
// name meets another file's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/iso9660/image_tree.h"

namespace iso9660 {

// The Joliet name of a version of the file `name` (code page 437): "BUDGET.TXT" for the
// newest, "BUDGET[2].TXT" for version 2 of it, in UCS-2, big-endian, as recorded.
std::string jolietName(const std::string& name, uint16_t version, bool newest);
// Code page 437 text in UCS-2, big-endian.
std::string ucs2(const std::string& cp437);

class JolietTree {
  public:
    // The versions' records point at `dataExtent` (by data index), laid out by the
    // writer after the directories.
    JolietTree(const ImageTree& tree, const std::vector<uint32_t>& dataExtent);

    // Takes the directories and names from the tree (which has its root).
    void collect();
    // Lays the directories out from `sector` on; returns the sector after them.
    uint64_t lay(uint64_t sector);

    uint32_t pathTableSize() const { return pathTableSize_; }  // once gathered
    std::vector<uint8_t> pathTable(bool bigEndian) const;      // whole sectors
    size_t directoryCount() const { return dirs_.size(); }
    std::vector<uint8_t> extentOf(size_t directory) const;  // whole sectors
    uint32_t rootExtent() const { return dirs_[0].extent; }
    uint32_t rootLength() const { return dirs_[0].length; }

  private:
    struct Record {
        std::string identifier;  // UCS-2, ";1" after a file's name
        bool directory = false;
        uint32_t target = 0;  // the directory's index here, or the version's data
        RecordingDate date{};
    };
    struct Directory {
        uint32_t tree = 0, parent = 0;
        std::string identifier;
        std::vector<Record> records;
        uint32_t extent = 0, length = 0;
    };
    void gather(uint32_t index, std::vector<uint32_t>& queue);

    const ImageTree& tree_;
    const std::vector<uint32_t>& dataExtent_;
    std::vector<Directory> dirs_;  // in path table order
    uint32_t pathTableSize_ = 0;
};

}  // namespace iso9660
