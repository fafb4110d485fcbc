#include "tools/iso9660/writer.h"

#include <algorithm>
#include <deque>

#include "tools/iso9660/identifiers.h"
#include "tools/iso9660/joliet.h"
#include "tools/iso9660/records.h"

namespace iso9660 {
namespace {

constexpr uint32_t kMaxDirectories = 0xFFFF;  // a path table names a parent in 16 bits

struct PlannedRecord {
    Identifier id;
    uint16_t version = 0;  // files only
    bool directory = false;
    uint32_t target = 0;  // the directory's index in the plan, or the version's data
    RecordingDate date{};
    const std::string* name = nullptr;  // the exact name, for Rock Ridge
    bool newest = false;                // the newest version of its file
};

struct PlannedDirectory {
    uint32_t tree = 0;    // index in ImageTree::directories
    uint32_t parent = 0;  // index in the plan
    std::string identifier;
    std::vector<PlannedRecord> records;  // in recorded order, "." and ".." left implicit
    uint32_t links = 2;
    uint32_t extent = 0, length = 0;
};

class Plan : public ImageWriter {
  public:
    explicit Plan(const ImageTree& tree) : tree_(tree), joliet_(tree, dataExtent_) {}

    bool lay(std::string& why);
    uint64_t size() const override { return uint64_t{volumeSectors_} * kSectorSize; }
    bool write(Output& out, const DataSource& data, std::string& why) const override;

  private:
    void gather(uint32_t planIndex, std::deque<uint32_t>& queue);
    std::vector<uint8_t> extentOf(const PlannedDirectory& d) const;
    std::vector<uint8_t> pathTable(bool bigEndian) const;

    const ImageTree& tree_;
    std::vector<PlannedDirectory> dirs_;  // in path table order: by level, parent, identifier
    std::vector<uint32_t> dataExtent_;
    JolietTree joliet_;  // the same directories and data, named for readers that prefer it
    uint32_t pathTableSize_ = 0, lPathTable_ = 0, mPathTable_ = 0;
    uint32_t jolietLPathTable_ = 0, jolietMPathTable_ = 0;
    uint32_t continuation_ = 0, emptyExtent_ = 0, volumeSectors_ = 0;
};

// The records of one directory, in order; its subdirectories join the plan's queue.
void Plan::gather(uint32_t planIndex, std::deque<uint32_t>& queue) {
    const DirectoryEntry& d = tree_.directories[dirs_[planIndex].tree];
    std::vector<NameToIdentify> names;
    for (uint32_t sub : d.subdirectories) names.push_back({tree_.directories[sub].name, false});
    for (const FileEntry& f : d.files) names.push_back({f.name, true});
    std::vector<Identifier> ids = identify(names);
    std::vector<PlannedRecord> records;
    size_t n = 0;
    for (uint32_t sub : d.subdirectories) {
        const DirectoryEntry& s = tree_.directories[sub];
        records.push_back(
            {ids[n++], 0, true, sub, s.date, &s.name, false});  // the tree index, until planned
    }
    for (const FileEntry& f : d.files) {
        uint16_t newest = 0;
        for (const FileVersion& v : f.versions) newest = std::max(newest, v.number);
        for (const FileVersion& v : f.versions)
            records.push_back(
                {ids[n], v.number, false, v.data, v.date, &f.name, v.number == newest});
        ++n;
    }
    std::sort(records.begin(), records.end(), [](const PlannedRecord& a, const PlannedRecord& b) {
        if (recordedBefore(a.id, b.id)) return true;
        if (recordedBefore(b.id, a.id)) return false;
        return a.version > b.version;
    });
    for (PlannedRecord& r : records) {
        if (!r.directory) continue;
        PlannedDirectory sub;
        sub.tree = r.target;
        sub.parent = planIndex;
        sub.identifier = r.id.recorded();
        r.target = static_cast<uint32_t>(dirs_.size());
        queue.push_back(r.target);
        dirs_.push_back(std::move(sub));
        ++dirs_[planIndex].links;
    }
    dirs_[planIndex].records = std::move(records);
}

bool Plan::lay(std::string& why) {
    if (tree_.directories.empty()) {
        why = "an image needs a root directory";
        return false;
    }
    PlannedDirectory root;
    root.identifier = std::string(1, '\0');
    dirs_.push_back(root);
    std::deque<uint32_t> queue{0};
    while (!queue.empty()) {
        uint32_t next = queue.front();
        queue.pop_front();
        if (dirs_.size() > kMaxDirectories) {
            why = "more than " + std::to_string(kMaxDirectories) +
                  " directories do not fit an ISO 9660 path table";
            return false;
        }
        gather(next, queue);
    }
    joliet_.collect();
    uint64_t tableBytes = 0;
    for (const PlannedDirectory& d : dirs_)
        tableBytes += 8 + d.identifier.size() + d.identifier.size() % 2;
    // The primary descriptor, the Joliet one and the terminator.
    uint64_t sector = kSystemAreaSectors + 3;
    pathTableSize_ = static_cast<uint32_t>(tableBytes);
    lPathTable_ = static_cast<uint32_t>(sector);
    sector += sectorsFor(tableBytes);
    mPathTable_ = static_cast<uint32_t>(sector);
    sector += sectorsFor(tableBytes);
    jolietLPathTable_ = static_cast<uint32_t>(sector);
    sector += sectorsFor(joliet_.pathTableSize());
    jolietMPathTable_ = static_cast<uint32_t>(sector);
    sector += sectorsFor(joliet_.pathTableSize());
    continuation_ = static_cast<uint32_t>(sector++);
    for (PlannedDirectory& d : dirs_) {
        d.length = static_cast<uint32_t>(extentOf(d).size());
        d.extent = static_cast<uint32_t>(sector);
        sector += sectorsFor(d.length);
    }
    sector = joliet_.lay(sector);
    // An empty file points just past the tree, where a reader finds data if it looks.
    emptyExtent_ = static_cast<uint32_t>(sector);
    for (uint32_t bytes : tree_.dataSizes) {
        dataExtent_.push_back(bytes ? static_cast<uint32_t>(sector) : emptyExtent_);
        sector += sectorsFor(bytes);
        if (sector > UINT32_MAX) break;
    }
    if (sector > UINT32_MAX) {
        why = "the image would exceed the 8 TB an ISO 9660 volume can address";
        return false;
    }
    volumeSectors_ = static_cast<uint32_t>(sector);
    return true;
}

// A directory's records, none across a sector's end, padded to whole sectors.
std::vector<uint8_t> Plan::extentOf(const PlannedDirectory& d) const {
    const PlannedDirectory& parent = dirs_[d.parent];
    const DirectoryEntry& self = tree_.directories[d.tree];
    const DirectoryEntry& up = tree_.directories[parent.tree];
    std::vector<uint8_t> out;
    auto add = [&out](const std::vector<uint8_t>& record) { appendRecord(out, record); };
    RecordFields dot{d.extent, d.length, self.date, true, std::string(1, '\0'), {}};
    if (&d == &dirs_[0]) {
        dot.systemUse =
            rootEntries(continuation_, static_cast<uint32_t>(extensionReference().size()));
    }
    std::vector<uint8_t> rr = rockRidgeEntries(true, d.links, self.date, nullptr);
    dot.systemUse.insert(dot.systemUse.end(), rr.begin(), rr.end());
    add(directoryRecord(dot));
    add(directoryRecord({parent.extent, parent.length, up.date, true, std::string(1, '\1'),
                         rockRidgeEntries(true, parent.links, up.date, nullptr)}));
    for (const PlannedRecord& r : d.records) {
        RecordFields f;
        f.date = r.date;
        f.directory = r.directory;
        if (r.directory) {
            const PlannedDirectory& sub = dirs_[r.target];
            f.extent = sub.extent;
            f.length = sub.length;
            f.identifier = r.id.recorded();
            f.systemUse = rockRidgeEntries(true, sub.links, r.date, r.name);
        } else {
            uint32_t bytes = tree_.dataSizes[r.target];
            f.extent = dataExtent_.empty() ? 0 : dataExtent_[r.target];
            f.length = bytes;
            f.identifier = r.id.recorded() + ";" + std::to_string(r.version);
            // Older versions keep their number in the Rock Ridge name too, so that a
            // reader showing those names has one entry per name: the newest bears it
            // plainly, as a reader of the plain identifiers finds it first.
            std::string name = r.newest ? *r.name : *r.name + ";" + std::to_string(r.version);
            f.systemUse = rockRidgeEntries(false, 1, r.date, &name);
        }
        add(directoryRecord(f));
    }
    out.resize(sectorsFor(out.size()) * kSectorSize, 0);
    return out;
}

std::vector<uint8_t> Plan::pathTable(bool bigEndian) const {
    return pathTableOf(dirs_, bigEndian);
}

// Counts what a data source writes, so that a piece of the wrong size is caught.
class CountingOutput : public Output {
  public:
    explicit CountingOutput(Output& out) : out_(out) {}
    bool write(std::span<const uint8_t> bytes) override {
        count += bytes.size();
        return out_.write(bytes);
    }
    uint64_t count = 0;

  private:
    Output& out_;
};

bool Plan::write(Output& out, const DataSource& data, std::string& why) const {
    auto put = [&](const std::vector<uint8_t>& bytes) {
        if (out.write(bytes)) return true;
        why = "writing the image failed";
        return false;
    };
    VolumeFields v;
    v.volumeId = tree_.volumeId;
    v.created = tree_.created;
    v.volumeSectors = volumeSectors_;
    v.pathTableSize = pathTableSize_;
    v.lPathTable = lPathTable_;
    v.mPathTable = mPathTable_;
    v.rootExtent = dirs_[0].extent;
    v.rootLength = dirs_[0].length;
    std::vector<uint8_t> continuation = extensionReference();
    continuation.resize(kSectorSize, 0);
    VolumeFields j = v;
    j.volumeId = ucs2(tree_.volumeId);
    j.pathTableSize = joliet_.pathTableSize();
    j.lPathTable = jolietLPathTable_;
    j.mPathTable = jolietMPathTable_;
    j.rootExtent = joliet_.rootExtent();
    j.rootLength = joliet_.rootLength();
    if (!put(std::vector<uint8_t>(kSystemAreaSectors * kSectorSize, 0)) ||
        !put(primaryDescriptor(v)) || !put(jolietDescriptor(j)) || !put(terminatorDescriptor()) ||
        !put(pathTable(false)) || !put(pathTable(true)) || !put(joliet_.pathTable(false)) ||
        !put(joliet_.pathTable(true)) || !put(continuation))
        return false;
    for (const PlannedDirectory& d : dirs_)
        if (!put(extentOf(d))) return false;
    for (size_t i = 0; i < joliet_.directoryCount(); ++i)
        if (!put(joliet_.extentOf(i))) return false;
    const std::vector<uint8_t> padding(kSectorSize, 0);
    for (uint32_t i = 0; i < tree_.dataSizes.size(); ++i) {
        uint32_t bytes = tree_.dataSizes[i];
        if (bytes == 0) continue;
        CountingOutput counted(out);
        if (!data(i, counted)) {
            why = "reading the data failed";
            return false;
        }
        if (counted.count != bytes) {
            why = "a file's data was " + std::to_string(counted.count) + " bytes, not " +
                  std::to_string(bytes);
            return false;
        }
        size_t tail = (kSectorSize - bytes % kSectorSize) % kSectorSize;
        if (tail && !out.write(std::span(padding).first(tail))) {
            why = "writing the image failed";
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageWriter> ImageWriter::plan(const ImageTree& tree, std::string& why) {
    auto plan = std::make_unique<Plan>(tree);
    if (!plan->lay(why)) return nullptr;
    return plan;
}

}  // namespace iso9660
