/*
 * Turns a volume's directories and file versions into the tree that an ISO 9660 image is described
 * by. gatherTree sets the label, the creation date and the root, then a TreeGatherer walks the
 * volume depth first and fills the caller's VolumeTree. Directories name their subdirectories, and
 * versions their data, by index into vectors that grow during the walk. Versions that cannot be
 * exported go to leftOut with the reason. The first error from the volume ends the walk and leaves
 * the tree partly filled.
 */
#include "tools/voltool/export/export_tree.h"

#include <ctime>
#include <string>
#include <unordered_map>

#include "tools/iso9660/records.h"
#include "tools/voltool/dos_clock.h"
#include "tools/voltool/volume_path.h"

namespace voltool {
namespace {

class TreeGatherer {
  public:
    TreeGatherer(volume::Volume& vol, bool newestOnly, const std::set<uint64_t>& unreadable,
                 VolumeTree& out)
        : vol_(vol), newestOnly_(newestOnly), unreadable_(unreadable), out_(out) {}

    volume::Status directory(const volume::Path& path, uint32_t index) {
        std::vector<volume::EntryInfo> entries;
        if (volume::Status e = vol_.list(path, entries); !e.ok()) return e;
        for (const volume::EntryInfo& entry : entries) {
            volume::Path child = path;
            child.push_back(entry.name);
            if (entry.directory) {
                // The index is taken before the push, so it is the new entry's own: under the
                // root, 0, the first directory gets 1 and its first child 2. Indexes are used
                // throughout because a push may move the vector's elements and leave a reference
                // dangling.
                auto sub = static_cast<uint32_t>(out_.tree.directories.size());
                out_.tree.directories.push_back({entry.name, date(entry.time, entry.date), {}, {}});
                out_.tree.directories[index].subdirectories.push_back(sub);
                if (volume::Status e = directory(child, sub); !e.ok()) return e;
            } else if (volume::Status e = file(child, index); !e.ok()) {
                return e;
            }
        }
        return {};
    }

  private:
    volume::Status file(const volume::Path& path, uint32_t parent) {
        std::vector<volume::VersionInfo> versions;
        if (volume::Status e = vol_.versions(path, versions); !e.ok()) return e;
        iso9660::FileEntry entry{path.back(), {}};
        using Why = LeftOut::Why;
        for (const volume::VersionInfo& v : versions) {
            if (v.status != 0) {
                out_.leftOut.push_back(
                    {path, v.number, v.cutByDamage ? Why::CutByDamage : Why::Incomplete});
                continue;
            }
            uint64_t key = 0;
            // A version without a key can be neither matched against the unreadable set nor
            // shared, so it gets a data entry of its own.
            const bool known = vol_.dataKey(path, v.number, key).ok();
            if (known && unreadable_.count(key)) {
                out_.leftOut.push_back({path, v.number, Why::Unreadable});
                if (newestOnly_) break;  // an older one would pass for the newest
                continue;
            }
            uint32_t data = dataIndex(path, v, known ? std::optional(key) : std::nullopt);
            // With newestOnly_ the single version is numbered 1 whatever its number in the volume,
            // so version 7 is exported as 1.
            entry.versions.push_back(
                {newestOnly_ ? uint16_t{1} : v.number, date(v.time, v.date), data});
            if (newestOnly_) break;
        }
        // A file with no version left to export gets no entry in the tree; leftOut still tells
        // what was passed over.
        if (!entry.versions.empty())
            out_.tree.directories[parent].files.push_back(std::move(entry));
        return {};
    }

    // Remembered: a volume holds many versions of the same few stamps, and each costs a
    // conversion by the zone's rules.
    iso9660::RecordingDate date(uint16_t time, uint16_t date) {
        // The date fills the upper 16 bits and the time the lower, so each pair has a key of its
        // own: date 0x5A21 and time 0x6000 give 0x5A216000.
        auto [it, added] = dates_.try_emplace(uint32_t{date} << 16 | time);
        if (added) it->second = recordingDate(time, date);
        return it->second;
    }

    uint32_t dataIndex(const volume::Path& path, const volume::VersionInfo& v,
                       std::optional<uint64_t> key) {
        // Versions with the same key get the same index, so their data is listed once, with the
        // size and origin of the first one met.
        if (key)
            if (auto it = keys_.find(*key); it != keys_.end()) return it->second;
        auto index = static_cast<uint32_t>(out_.tree.dataSizes.size());
        // dataSizes and origins must grow together, since one index serves both.
        out_.tree.dataSizes.push_back(v.size);
        out_.origins.push_back({path, v.number, key});
        if (key) keys_.emplace(*key, index);
        return index;
    }

    volume::Volume& vol_;
    bool newestOnly_;
    const std::set<uint64_t>& unreadable_;
    VolumeTree& out_;
    std::unordered_map<uint64_t, uint32_t> keys_;
    std::unordered_map<uint32_t, iso9660::RecordingDate> dates_;
};

}  // namespace

iso9660::RecordingDate recordingDate(uint16_t time, uint16_t date) {
    volume::DosMoment m = volume::unpackDosStamp({time, date});
    std::tm resolved;
    // The stamp's own fields are recorded and hostTime supplies only the zone offset, in seconds,
    // passed on in minutes: 7200 becomes 120. A moment that cannot be resolved gets offset 0.
    long offset = hostTime(time, date, resolved) == -1 ? 0 : resolved.tm_gmtoff;
    return iso9660::recordingDate(m.year, m.month, m.day, m.hour, m.minute, m.second,
                                  static_cast<int>(offset / 60));
}

volume::Status gatherTree(volume::Volume& vol, bool newestOnly,
                          const std::set<uint64_t>& unreadable, VolumeTree& out) {
    iso9660::ImageTree& tree = out.tree;
    tree.volumeId = vol.label().value_or("");
    DosStamp now = dosStamp(std::time(nullptr));
    tree.created = recordingDate(now.time, now.date);
    // The walk starts at index 0, so the root must be the first directory pushed and `out` must
    // come in with none.
    tree.directories.push_back({"", tree.created, {}, {}});
    return TreeGatherer(vol, newestOnly, unreadable, out).directory({}, 0);
}

}  // namespace voltool
