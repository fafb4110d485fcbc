// The volume as the tree of an ISO 9660 image: its directories, every complete version
// of every file with its date, and each piece of stored data once with a version to
// read it from.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "tools/iso9660/image_tree.h"
#include "volume/volume.h"

namespace voltool {

// Where a piece of data is read from: the first version found holding it.
struct DataOrigin {
    volume::Path file;
    uint16_t version = 0;
    std::optional<uint64_t> key;  // the stored bytes it reads (Volume::dataKey), if known
};

// A version the tree leaves out, and why.
struct LeftOut {
    enum class Why : uint8_t {
        Incomplete,   // its writing was cut off
        CutByDamage,  // incomplete, and damage may have taken some of what it held
        Unreadable,   // its bytes fail their checks
    };
    volume::Path file;
    uint16_t version = 0;
    Why why = Why::Incomplete;
};

struct VolumeTree {
    iso9660::ImageTree tree;
    std::vector<DataOrigin> origins;  // by the tree's data index
    std::vector<LeftOut> leftOut;     // in the order listed
};

// The whole volume, or only each file's newest complete version numbered 1. Incomplete
// versions are left out, and so is every version reading stored bytes of a key in
// `unreadable` (with --newest no older one stands in for it).
volume::Status gatherTree(volume::Volume& vol, bool newestOnly,
                          const std::set<uint64_t>& unreadable, VolumeTree& out);

// A DOS date and time as a recording date, with the offset of the host's zone at that
// moment: readers in that zone show the same wall time, and the instant is the one the
// host file put into the volume had.
iso9660::RecordingDate recordingDate(uint16_t time, uint16_t date);

}  // namespace voltool
