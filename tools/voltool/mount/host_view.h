// A volume as host directories and files for the mount: each file's newest complete
// version under its own name, and every version under NAME;N.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "volume/volume.h"

namespace voltool {

// One name a mounted directory shows.
struct ViewEntry {
    std::string name;  // "A.DAT", "A.DAT;2", or a directory's name
    bool directory = false;
    uint16_t version = 0;  // of a file: the version the name shows
    uint32_t size = 0;
    uint16_t time = 0, date = 0;
    bool complete = true;
};

struct ViewDirectory {
    std::vector<ViewEntry> entries;  // in the order the volume lists them
    std::unordered_map<std::string, size_t> byName;
    size_t subdirectories = 0;
};

// A version as the mount reads it.
struct ViewVersion {
    volume::Path file;
    uint16_t version = 0;
};

class HostView {
  public:
    // `rootTime` stands for the root directory's time, which the volume does not keep.
    HostView(std::unique_ptr<volume::Volume> vol, std::time_t rootTime);

    // Each answers 0 or a negative errno: ENOENT for a name the volume does not show,
    // ENOTDIR, EIO when the volume failed. `path` is absolute: "/", "/DOCS/A.DAT;2".
    int directory(const std::string& path, const ViewDirectory*& out);
    int entry(const std::string& path, const ViewEntry*& out);
    int version(const std::string& path, ViewVersion& out);
    // Bytes read into `into` from `offset` (short only at the end), or -EIO for damage.
    long read(const ViewVersion& v, uint64_t offset, std::span<uint8_t> into);
    // Where bytes [offset, offset + size) of the version lie in the image, verified (as
    // read verifies them): 0, or -EIO for damage, -ENOTSUP where the volume cannot tell.
    int locate(const ViewVersion& v, uint64_t offset, uint64_t size,
               std::vector<volume::Volume::ImagePiece>& pieces);
    // "complete", "incomplete" or "shared", and for a shared version the mounted name of
    // the version whose bytes it uses.
    std::string status(const ViewVersion& v, const ViewEntry& e) const;
    std::optional<std::string> source(const ViewVersion& v) const;

    const ViewEntry& root() const { return root_; }
    volume::Volume& volume() { return *vol_; }

  private:
    int list(const std::string& path, const ViewDirectory*& out);

    std::unique_ptr<volume::Volume> vol_;
    ViewEntry root_;
    // Listed once, when first asked: the image does not change while it is mounted.
    std::unordered_map<std::string, ViewDirectory> dirs_;
};

// The mounted name of a version: NAME;N.
std::string versionName(const std::string& name, uint16_t number);

// Splits an absolute host path into volume components (the root: none).
volume::Path splitHostPath(const std::string& path);

// The host path of a volume path and version: "/DOCS/A.DAT;2".
std::string hostPath(const volume::Path& file, uint16_t version);

}  // namespace voltool
