// What an ISO 9660 image is made of before it is laid out: directories, files with their
// numbered versions and dates, and the distinct pieces of data the versions point at.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace iso9660 {

// A date as a directory record holds it: years since 1900, month, day, hour, minute,
// second, and the offset from GMT in 15-minute steps (a signed byte).
using RecordingDate = std::array<uint8_t, 7>;

struct FileVersion {
    uint16_t number = 1;  // the N of NAME.EXT;N
    RecordingDate date{};
    uint32_t data = 0;  // index into ImageTree::dataSizes: versions of one index share an extent
};

struct FileEntry {
    std::string name;  // exact, as shown through Rock Ridge: "NAME.EXT" or "NAME"
    std::vector<FileVersion> versions;
};

struct DirectoryEntry {
    std::string name;  // exact; unused for the root
    RecordingDate date{};
    std::vector<uint32_t> subdirectories;  // indexes into ImageTree::directories
    std::vector<FileEntry> files;
};

struct ImageTree {
    std::string volumeId;
    RecordingDate created{};
    std::vector<DirectoryEntry> directories;  // [0] is the root
    std::vector<uint32_t> dataSizes;          // bytes of each piece of data
};

}  // namespace iso9660
