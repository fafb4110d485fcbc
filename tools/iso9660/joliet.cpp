/*
 * Builds the Joliet directories of an image from the tree shared with the primary one. The calls
 * go in order: collect() turns the tree into a flat list of directories with sorted records, lay()
 * gives them sectors, and only then do pathTable() and extentOf() yield final bytes. File records
 * point at data extents kept by the caller, so no file data is handled here. Directories refer to
 * one another by their index in that list, which is also their path table order.
 */
#include "tools/iso9660/joliet.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/cp437.h"
#include "tools/iso9660/records.h"

namespace iso9660 {
namespace {

// A record's identifier as the standard orders a directory's records: the name, then
// the extension (a directory's identifier is all name). Compared as UCS-2 big-endian,
// which sorts as its characters do; every character a name holds sorts after the
// space, so that comparing them so is comparing them padded with spaces, as the
// standard asks: "A;1" before "A.TXT;1", and "A.TXT;1" before "A-B.TXT;1".
std::pair<std::string_view, std::string_view> orderKey(const std::string& identifier,
                                                       bool directory) {
    // The views returned point into `identifier`, which must outlive them.
    std::string_view id = identifier;
    if (directory) return {id, {}};
    id.remove_suffix(4);  // ";1"
    // Steps by whole two-byte characters, so a match can't straddle two of them. "A.TXT;1" is 10
    // bytes without its suffix; the dot at 2 leaves a 2-byte name and a 6-byte extension.
    for (size_t i = 0; i + 1 < id.size(); i += 2)
        if (id[i] == 0 && id[i + 1] == '.') return {id.substr(0, i), id.substr(i + 2)};
    return {id, {}};
}

}  // namespace

std::string ucs2(const std::string& cp437) {
    std::string out;
    // The unsigned type keeps codes from 0x80 up from turning negative. 'A' gives 00 41, and 0x82
    // (é) gives 00 E9.
    for (unsigned char c : cp437) {
        char32_t u = c < 0x80 ? c : common::cp437ToUnicode(c);
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

std::string jolietName(const std::string& name, uint16_t version, bool newest) {
    if (newest) return ucs2(name);
    size_t dot = name.find('.');
    std::string suffix = "[" + std::to_string(version) + "]";
    // Without a dot the suffix ends the name: version 3 of "README" is "README[3]".
    return ucs2(dot == std::string::npos ? name + suffix
                                         : name.substr(0, dot) + suffix + name.substr(dot));
}

// Keeps references only, so both must outlive this object. `dataExtent` may still be empty until
// the directories are laid out.
JolietTree::JolietTree(const ImageTree& tree, const std::vector<uint32_t>& dataExtent)
    : tree_(tree), dataExtent_(dataExtent) {}

void JolietTree::collect() {
    dirs_.clear();
    Directory root;
    root.identifier = std::string(1, '\0');
    dirs_.push_back(root);
    std::vector<uint32_t> queue{0};
    // Level by level, each directory's subdirectories in their order: the path table's.
    for (size_t next = 0; next < queue.size(); ++next) gather(queue[next], queue);
    // Must agree with pathTableRecord: 8 fixed bytes, the identifier and a pad to even length. The
    // root takes 8+1+1 = 10 bytes, and a directory "SUB" 8+6 = 14.
    uint64_t tableBytes = 0;
    for (const Directory& d : dirs_)
        tableBytes += 8 + d.identifier.size() + d.identifier.size() % 2;
    pathTableSize_ = static_cast<uint32_t>(tableBytes);
}

void JolietTree::gather(uint32_t index, std::vector<uint32_t>& queue) {
    const DirectoryEntry& d = tree_.directories[dirs_[index].tree];
    std::vector<Record> records;
    for (uint32_t sub : d.subdirectories) {
        const DirectoryEntry& s = tree_.directories[sub];
        records.push_back({ucs2(s.name), true, sub, s.date});  // the tree's index, until laid
    }
    for (const FileEntry& f : d.files) {
        // The newest is found by number, not by position, so the order of the versions in the tree
        // doesn't matter.
        uint16_t newest = 0;
        for (const FileVersion& v : f.versions) newest = std::max(newest, v.number);
        for (const FileVersion& v : f.versions)
            records.push_back({jolietName(f.name, v.number, v.number == newest) + ucs2(";1"), false,
                               v.data, v.date});
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return orderKey(a.identifier, a.directory) < orderKey(b.identifier, b.directory);
    });
    // Runs after the sort, so subdirectories are numbered in record order. A directory's target
    // changes here from an index into the tree to one into dirs_.
    for (Record& r : records) {
        if (!r.directory) continue;
        Directory sub;
        sub.tree = r.target;
        sub.parent = index;
        sub.identifier = r.identifier;
        r.target = static_cast<uint32_t>(dirs_.size());
        queue.push_back(r.target);
        dirs_.push_back(std::move(sub));
    }
    // Stored by index, since the push_backs above may have moved dirs_.
    dirs_[index].records = std::move(records);
}

uint64_t JolietTree::lay(uint64_t sector) {
    for (size_t i = 0; i < dirs_.size(); ++i) {
        // Extents are not known yet, but numbers have fixed widths, so the length is already
        // right. A directory of 4096 bytes at sector 30 puts the next one at 32.
        dirs_[i].length = static_cast<uint32_t>(extentOf(i).size());
        dirs_[i].extent = static_cast<uint32_t>(sector);
        sector += sectorsFor(dirs_[i].length);
    }
    return sector;
}

std::vector<uint8_t> JolietTree::pathTable(bool bigEndian) const {
    return pathTableOf(dirs_, bigEndian);
}

std::vector<uint8_t> JolietTree::extentOf(size_t index) const {
    const Directory& d = dirs_[index];
    // The root's parent is 0, itself, so its ".." record points back at the root.
    const Directory& parent = dirs_[d.parent];
    std::vector<uint8_t> out;
    auto add = [&out](const std::vector<uint8_t>& record) { appendRecord(out, record); };
    add(directoryRecord(
        {d.extent, d.length, tree_.directories[d.tree].date, true, std::string(1, '\0'), {}}));
    add(directoryRecord({parent.extent,
                         parent.length,
                         tree_.directories[parent.tree].date,
                         true,
                         std::string(1, '\1'),
                         {}}));
    for (const Record& r : d.records) {
        RecordFields f;
        f.date = r.date;
        f.directory = r.directory;
        f.identifier = r.identifier;
        if (r.directory) {
            f.extent = dirs_[r.target].extent;
            f.length = dirs_[r.target].length;
        } else {
            // While lay() only measures, the data extents may be missing and 0 stands in. Versions
            // with the same data index get the same extent.
            f.extent = dataExtent_.empty() ? 0 : dataExtent_[r.target];
            f.length = tree_.dataSizes[r.target];
        }
        add(directoryRecord(f));
    }
    out.resize(sectorsFor(out.size()) * kSectorSize, 0);
    return out;
}

}  // namespace iso9660
