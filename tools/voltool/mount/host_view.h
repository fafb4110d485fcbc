// A volume as host directories and files for the mount: each file's newest complete
// version under its own name, and every version under NAME;N.
#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "volume/volume.h"

namespace voltool {

// One name a mounted directory shows. Names are shown in the locale's characters (UTF-8
// for the most), converted from the volume's code page 437 as the listing shows them;
// a name with a character the locale lacks keeps its own bytes.
struct ViewEntry {
    std::string name;  // "A.DAT", "A.DAT;2", or a directory's name, as shown
    bool directory = false;
    uint16_t version = 0;  // of a file: the version the name shows
    uint32_t size = 0;
    uint16_t time = 0, date = 0;
    bool complete = true;
    bool cutByDamage = false;  // incomplete, and what followed its bytes lost to damage
};

// The names one directory shows, kept small (16 bytes a name, and its file's name once
// for all its versions), so that a listing of a million versions costs little memory.
class ViewDirectory {
  public:
    size_t size() const { return items_.size(); }
    ViewEntry at(size_t i) const;
    // The place of the entry called `name` (as shown); false when there is none.
    bool find(std::string_view name, size_t& i) const;
    // The volume's own name of entry `i` (without ;N).
    std::string volumeName(size_t i) const;
    size_t subdirectories() const { return subdirectories_; }

    void addDirectory(const volume::EntryInfo& entry);
    // A file's names: its newest complete version plainly, then every version as NAME;N.
    void addFile(const std::string& name, const std::vector<volume::VersionInfo>& versions);
    // Once every name is added: the table that finds them.
    void index();

  private:
    struct Item {
        uint32_t base = 0;  // its name (without ;N) in names_, at nameAt_[base]
        uint32_t size = 0;
        uint16_t version = 0;
        uint16_t time = 0, date = 0;
        bool directory : 1 = false;
        bool complete : 1 = true;
        bool cutByDamage : 1 = false;
        bool plain : 1 = false;  // a file's plain name, for its newest complete version
    };
    std::string_view baseName(uint32_t base) const;
    uint32_t addName(const std::string& name);

    std::vector<Item> items_;       // in the order the volume lists them
    std::vector<char> names_;       // (a vector: moving the listing leaves its bytes in place)
    std::vector<uint32_t> nameAt_;  // where each name starts in names_ (and its end)
    std::unordered_map<std::string_view, uint32_t> byName_;  // a name: its first item
    // The volume's names that are shown otherwise, by their place in nameAt_.
    std::unordered_map<uint32_t, std::string> volumeNames_;
    size_t subdirectories_ = 0;
};

// A version as the mount reads it.
struct ViewVersion {
    volume::Path file;
    uint16_t version = 0;
    // Damage may have taken bytes of it: never read, since a short file would pass for
    // what it held (a crash's incomplete version reads what it recorded).
    bool cutByDamage = false;
};

class HostView {
  public:
    // `rootTime` stands for the root directory's time, which the volume does not keep.
    HostView(std::unique_ptr<volume::Volume> vol, std::time_t rootTime);

    // Each answers 0 or a negative errno: ENOENT for a name the volume does not show,
    // ENOTDIR, EIO when the volume failed. `path` is absolute: "/", "/DOCS/A.DAT;2".
    // What `out` points to holds until the next call.
    int directory(const std::string& path, const ViewDirectory*& out);
    int entry(const std::string& path, const ViewEntry*& out);
    int version(const std::string& path, ViewVersion& out);
    // Bytes read into `into` from `offset` (short only at the end), or -EIO for damage:
    // damaged bytes, or a version whose bytes damage may have cut short.
    long read(const ViewVersion& v, uint64_t offset, std::span<uint8_t> into);
    // Where bytes [offset, offset + size) of the version lie in the image, verified (as
    // read verifies them): 0, or -EIO for damage, -ENOTSUP where the volume cannot tell.
    int locate(const ViewVersion& v, uint64_t offset, uint64_t size,
               std::vector<volume::Volume::ImagePiece>& pieces);
    // "complete", "incomplete", "damaged" (cut off by damage) or "shared", and for a
    // shared version the mounted name of the version whose bytes it uses.
    std::string status(const ViewVersion& v, const ViewEntry& e) const;
    std::optional<std::string> source(const ViewVersion& v) const;

    const ViewEntry& root() const { return root_; }
    volume::Volume& volume() { return *vol_; }

  private:
    // Listings made when first asked (the image does not change while it is mounted),
    // up to kListedNames names in all: past that the ones used longest ago go, and are
    // made again from the index when asked again.
    struct Listing {
        ViewDirectory names;
        volume::Path path;  // the directory's, in the volume's names
        std::list<std::string>::iterator used;
    };
    // The listing of the directory at host path `path`, found through its parents'.
    int listing(const std::string& path, const Listing*& out);

    std::unique_ptr<volume::Volume> vol_;
    ViewEntry root_;
    ViewEntry found_;         // what entry() answered last
    volume::Path foundPath_;  // its path in the volume's names
    std::unordered_map<std::string, Listing> dirs_;
    std::list<std::string> recent_;  // the listings' paths, the one used last first
    size_t listed_ = 0;              // names in all the listings
    size_t listedLimit_ = kListedNames;

  public:
    static constexpr size_t kListedNames = size_t{1} << 21;
    // For tests: a smaller limit, so that listings go and come back.
    void limitListings(size_t names) { listedLimit_ = names; }
    size_t listedNames() const { return listed_; }  // in the listings held now
};

// The mounted name of a version: NAME;N.
std::string versionName(const std::string& name, uint16_t number);

// Splits an absolute host path into its components (the root: none).
volume::Path splitHostPath(const std::string& path);

// A name of the volume as the mount shows it: in the locale's characters when it has
// them all, else the name's own bytes.
std::string mountedName(const std::string& name);

// The host path of a volume path and version, as the mount shows it: "/DOCS/A.DAT;2".
std::string hostPath(const volume::Path& file, uint16_t version);

}  // namespace voltool
