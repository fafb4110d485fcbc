#include "volume/check.h"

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

CheckReport checkImage(Storage& storage, DataPayloads data) {
    CheckReport report;
    Replay replay = replayImage(storage, data);
    report.state = replay.state;
    report.faultOffset = replay.faultOffset;
    report.faultReason = replay.faultReason;
    report.readFailure = replay.readFailure;
    report.faults = replay.faults;
    report.faultCount = replay.faultCount;
    if (replay.damagedLast) report.damagedLast = replay.damagedLast->offset;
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
        if (v.size > index.versions[v.owner].size)
            corrupt(report, replay.validEnd, "version larger than the data it refers to");
    }
    for (size_t f = 0; f < index.files.size(); ++f) {
        if (live[f] != index.files[f].liveCount)
            corrupt(report, replay.validEnd, "count of versions of a file disagrees");
        if (live[f]) ++report.files;
    }
    for (size_t id = 1; id < index.versions.size(); ++id) {
        const VersionNode& v = index.versions[id];
        if (v.owner == id && refs[id] != v.refs)
            corrupt(report, replay.validEnd, "reference count disagrees");
    }
    return report;
}

}  // namespace volume
