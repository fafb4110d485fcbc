// The byte layouts of ISO 9660 (ECMA-119) and of its Rock Ridge extension: volume
// descriptors, path table records, directory records and their System Use entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/iso9660/image_tree.h"

namespace iso9660 {

constexpr uint32_t kSectorSize = 2048;
constexpr uint32_t kSystemAreaSectors = 16;

inline uint64_t sectorsFor(uint64_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize;
}

// A recording date from its fields, with the offset from GMT in minutes (a whole number
// of quarter hours is kept; years outside 1900..2155 are clamped).
RecordingDate recordingDate(int year, int month, int day, int hour, int minute, int second,
                            int offsetMinutes);

struct RecordFields {
    uint32_t extent = 0;
    uint32_t length = 0;
    RecordingDate date{};
    bool directory = false;
    std::string identifier;  // "\0" for the directory itself, "\1" for its parent
    std::vector<uint8_t> systemUse;
};

// One directory record, of even length.
std::vector<uint8_t> directoryRecord(const RecordFields& fields);

// The Rock Ridge entries of a record: its POSIX mode and links (PX), its dates (TF) and,
// unless it is "." or "..", its exact name (NM).
std::vector<uint8_t> rockRidgeEntries(bool directory, uint32_t links, const RecordingDate& date,
                                      const std::string* name);
// What the root's "." record holds before its Rock Ridge entries: the mark that System
// Use entries are present (SP), and where the reference to the extension lies (CE).
std::vector<uint8_t> rootEntries(uint32_t continuationSector, uint32_t continuationLength);
// The reference naming the Rock Ridge extension (ER), kept in the continuation area.
std::vector<uint8_t> extensionReference();

// Appends a directory record to a directory's extent; one that would cross a sector's
// end starts the next sector.
void appendRecord(std::vector<uint8_t>& extent, const std::vector<uint8_t>& record);

// One record of the path table, little-endian (L) or big-endian (M).
std::vector<uint8_t> pathTableRecord(const std::string& identifier, uint32_t extent,
                                     uint16_t parent, bool bigEndian);

// The path table of `directories` (in its order, each with its identifier, extent and
// the index of its parent), in whole sectors.
template <class Directories>
std::vector<uint8_t> pathTableOf(const Directories& directories, bool bigEndian) {
    std::vector<uint8_t> out;
    for (const auto& d : directories) {
        std::vector<uint8_t> r =
            pathTableRecord(d.identifier, d.extent, static_cast<uint16_t>(d.parent + 1), bigEndian);
        out.insert(out.end(), r.begin(), r.end());
    }
    out.resize(sectorsFor(out.size()) * kSectorSize, 0);
    return out;
}

struct VolumeFields {
    std::string volumeId;
    RecordingDate created{};
    uint32_t volumeSectors = 0;
    uint32_t pathTableSize = 0;
    uint32_t lPathTable = 0, mPathTable = 0;
    uint32_t rootExtent = 0, rootLength = 0;
};

// The primary volume descriptor and the descriptor ending the set: a sector each.
std::vector<uint8_t> primaryDescriptor(const VolumeFields& fields);
// The supplementary descriptor of the Joliet tree (its volume identifier already in
// UCS-2, big-endian): a sector.
std::vector<uint8_t> jolietDescriptor(const VolumeFields& fields);
std::vector<uint8_t> terminatorDescriptor();

}  // namespace iso9660
