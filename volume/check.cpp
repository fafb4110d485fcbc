#include "volume/check.h"

#include <algorithm>

namespace volume {
namespace {

// Sets the report to Corrupt at `offset` unless an earlier fault is already known.
void corrupt(CheckReport& report, uint64_t offset, const std::string& why) {
    if (report.state == ImageState::Corrupt && report.faultOffset <= offset) return;
    report.state = ImageState::Corrupt;
    report.faultOffset = offset;
    report.faultReason = why;
}

}  // namespace

CheckReport checkImage(Storage& storage) {
    CheckReport report;
    Replay replay = replayImage(storage);
    report.state = replay.state;
    report.faultOffset = replay.faultOffset;
    report.faultReason = replay.faultReason;
    report.imageSize = replay.imageSize;
    report.records = replay.records;
    if (replay.state == ImageState::NotImage || replay.state == ImageState::IoError) return report;
    const VolumeIndex& index = replay.index;
    report.capacity = replay.recordedCapacity;
    report.initialised = index.initialised;
    report.label = index.label;
    report.directories = index.dirs.size() - 1;
    report.erasureUnfinished = !index.pendingWipes.empty();

    // Counts and references, worked out again from the versions alone.
    std::vector<uint32_t> refs(index.versions.size(), 0);
    std::vector<uint32_t> live(index.files.size(), 0);
    for (size_t id = 1; id < index.versions.size(); ++id) {
        const VersionNode& v = index.versions[id];
        if (!v.live) {
            ++report.erased;
            continue;
        }
        ++report.versions;
        ++live[v.file];
        ++refs[v.owner];
        if (v.owner != id) ++report.shared;
        if (!v.committed) ++report.incomplete;
        if (v.size > index.versions[v.owner].dataSize)
            corrupt(report, replay.validEnd, "version larger than the data it refers to");
    }
    for (size_t f = 0; f < index.files.size(); ++f) {
        if (live[f] != index.files[f].liveCount)
            corrupt(report, replay.validEnd, "count of versions of a file disagrees");
        if (live[f]) ++report.files;
    }
    std::vector<bool> pending(index.versions.size(), false);
    for (const auto& [sequence, owners] : index.pendingWipes)
        for (uint32_t owner : owners) pending[owner] = true;
    std::vector<uint8_t> buffer;
    for (size_t id = 1; id < index.versions.size(); ++id) {
        const VersionNode& v = index.versions[id];
        if (v.owner != id) continue;
        if (refs[id] != v.refs) corrupt(report, replay.validEnd, "reference count disagrees");
        if (v.refs != 0 || pending[id]) continue;
        // Data no live version uses, its erasure recorded as done: it must be zeros.
        for (const Extent& x : v.extents) {
            buffer.resize(x.length);
            if (!storage.read(x.payload, buffer)) {
                report.state = ImageState::IoError;
                report.faultOffset = x.payload;
                report.faultReason = "read error";
                return report;
            }
            if (std::any_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b != 0; }))
                corrupt(report, x.record, "erased data was not destroyed");
        }
    }
    return report;
}

}  // namespace volume
