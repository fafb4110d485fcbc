#include <algorithm>

#include "pc/drive.h"

namespace pc {

FreeSpace freeSpaceFromBytes(uint64_t total, uint64_t available) {
    FreeSpace space;
    space.bytesPerSector = 512;
    space.sectorsPerCluster = 1;
    while (space.sectorsPerCluster < 64 && total / (512u * space.sectorsPerCluster) > 0xFFFF) {
        space.sectorsPerCluster = static_cast<uint16_t>(space.sectorsPerCluster * 2);
    }
    uint64_t cluster = 512u * space.sectorsPerCluster;
    space.totalClusters = static_cast<uint16_t>(std::min<uint64_t>(total / cluster, 0xFFFF));
    space.availableClusters = static_cast<uint16_t>(
        std::min<uint64_t>(std::min(available, total) / cluster, space.totalClusters));
    return space;
}

}  // namespace pc
