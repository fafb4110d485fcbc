/*
 * Resolves host paths against a volume that keeps several versions of a file under one name. The
 * lookup is recursive: entry() asks listing() for the parent directory, which asks entry() about
 * that directory in turn, until "/" ends it. Listings are built from the volume on first use, kept
 * in a map, and dropped least recently used first. A ViewDirectory has to be filled completely,
 * then indexed, before find() can answer. entry() leaves its answer in found_ and foundPath_,
 * which the next lookup overwrites, so callers copy what they want to keep.
 */
#include "tools/voltool/mount/host_view.h"

#include <cerrno>

#include "tools/voltool/dos_clock.h"
#include "tools/voltool/locale_text.h"

namespace voltool {
namespace {

// Gives 0 or a negative errno that callers can return as it is. A name the volume rejects as
// invalid counts as absent, so looking it up is not reported as a failure of the image.
int hostError(const volume::Status& status) {
    switch (status.code()) {
        case volume::Code::Ok:
            return 0;
        case volume::Code::NotFound:
        case volume::Code::PathNotFound:
        case volume::Code::InvalidName:
            return -ENOENT;
        default:
            return -EIO;  // damage, or a failed read of the image
    }
}

// "/DOCS/A.DAT;2" -> "/DOCS" and "A.DAT;2".
std::pair<std::string, std::string> splitLast(const std::string& path) {
    // A slash at 0 has to give "/" and not an empty parent, because "/" is the path that ends the
    // recursion in entry(): "/A.DAT" splits into "/" and "A.DAT".
    size_t slash = path.rfind('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    return {parent, path.substr(slash == std::string::npos ? 0 : slash + 1)};
}

}  // namespace

std::string versionName(const std::string& name, uint16_t number) {
    return name + ";" + std::to_string(number);
}

// Empty components are dropped, so "//DOCS/A.DAT;2/" gives "DOCS" and "A.DAT;2". The version
// suffix stays part of the last component.
volume::Path splitHostPath(const std::string& path) {
    volume::Path out;
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) out.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

std::string mountedName(const std::string& name) {
    bool plain = true;
    for (unsigned char c : name) plain = plain && c < 0x80;
    std::string shown;
    // Pure ASCII names skip the conversion. When it fails, whatever it left in `shown` is ignored.
    if (plain || !cp437InLocale(name, shown)) return name;
    return shown;
}

std::string hostPath(const volume::Path& file, uint16_t version) {
    std::string out;
    for (const std::string& part : file) out += "/" + mountedName(part);
    return versionName(out, version);
}

// Returns the name's index in nameAt_, which holds one offset more than there are names so that
// each name's end is the next one's start. After "A.DAT" and "DOCS" the offsets are 0, 5, 9 and
// the second call returns 3 - 2 = 1.
uint32_t ViewDirectory::addName(const std::string& name) {
    if (nameAt_.empty()) nameAt_.push_back(0);
    std::string shown = mountedName(name);
    names_.insert(names_.end(), shown.begin(), shown.end());
    nameAt_.push_back(static_cast<uint32_t>(names_.size()));
    const auto base = static_cast<uint32_t>(nameAt_.size() - 2);
    if (shown != name) volumeNames_.emplace(base, name);
    return base;
}

// Gives back the bytes the volume knows the name by, which paths handed to the volume need. Only
// names whose shown form differs are in the map; for the others the shown bytes are the volume's
// own.
std::string ViewDirectory::volumeName(size_t i) const {
    const uint32_t base = items_[i].base;
    auto it = volumeNames_.find(base);
    return it != volumeNames_.end() ? it->second : std::string(baseName(base));
}

std::string_view ViewDirectory::baseName(uint32_t base) const {
    return {names_.data() + nameAt_[base], nameAt_[base + 1] - nameAt_[base]};
}

void ViewDirectory::addDirectory(const volume::EntryInfo& entry) {
    items_.push_back(
        {.base = addName(entry.name), .time = entry.time, .date = entry.date, .directory = true});
    ++subdirectories_;
}

// All items of a file share one base and lie next to each other, the plain one first, which find()
// relies on. With versions 3 (unfinished), 2 and 1 the items are A.DAT showing version 2, then
// A.DAT;3, A.DAT;2 and A.DAT;1. The versions must come newest first, or the plain name would show
// an older one.
void ViewDirectory::addFile(const std::string& name,
                            const std::vector<volume::VersionInfo>& versions) {
    uint32_t base = addName(name);
    // Newest first: the plain name is the newest version that was finished.
    for (const volume::VersionInfo& v : versions) {
        if (v.status != 0) continue;
        items_.push_back({.base = base,
                          .size = v.size,
                          .version = v.number,
                          .time = v.time,
                          .date = v.date,
                          .plain = true});
        break;
    }
    for (const volume::VersionInfo& v : versions)
        items_.push_back({.base = base,
                          .size = v.size,
                          .version = v.number,
                          .time = v.time,
                          .date = v.date,
                          .complete = v.status == 0,
                          .cutByDamage = v.cutByDamage});
}

void ViewDirectory::index() {
    // names_ no longer grows, so views into it stay put.
    byName_.reserve(nameAt_.size());
    // emplace keeps the first item of a name and ignores the later ones, so a lookup lands at the
    // start of the file's run.
    for (size_t i = 0; i < items_.size(); ++i) byName_.emplace(baseName(items_[i].base), i);
}

ViewEntry ViewDirectory::at(size_t i) const {
    const Item& item = items_[i];
    std::string name(baseName(item.base));
    if (!item.directory && !item.plain) name = versionName(name, item.version);
    return {.name = std::move(name),
            .directory = item.directory,
            .version = item.version,
            .size = item.size,
            .time = item.time,
            .date = item.date,
            .complete = item.complete,
            .cutByDamage = item.cutByDamage};
}

bool ViewDirectory::find(std::string_view name, size_t& i) const {
    size_t semicolon = name.find(';');
    // Without a semicolon the length is npos, and substr then takes the whole name.
    auto it = byName_.find(name.substr(0, semicolon));
    if (it == byName_.end()) return false;
    const Item& first = items_[it->second];
    if (semicolon == std::string_view::npos) {
        // A directory, or a file's plain name (none when no version was finished).
        i = it->second;
        return first.directory || first.plain;
    }
    // NAME;N exactly as the listing shows it: digits, no leading zero.
    std::string_view digits = name.substr(semicolon + 1);
    // Five digits at most keep the number within 32 bits. It is compared without narrowing, so
    // "A.DAT;65537" does not wrap round to version 1.
    if (first.directory || digits.empty() || digits.size() > 5 || digits[0] == '0') return false;
    uint32_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    // The run of one file ends where the base changes. The plain item is skipped, since it carries
    // the same number as one of the NAME;N items after it.
    for (size_t j = it->second; j < items_.size() && items_[j].base == first.base; ++j)
        if (!items_[j].plain && items_[j].version == number) {
            i = j;
            return true;
        }
    return false;
}

HostView::HostView(std::unique_ptr<volume::Volume> vol, std::time_t rootTime)
    : vol_(std::move(vol)) {
    root_.name = "/";
    root_.directory = true;
    DosStamp stamp = dosStamp(rootTime);
    root_.time = stamp.time;
    root_.date = stamp.date;
}

int HostView::listing(const std::string& path, const Listing*& out) {
    if (auto it = dirs_.find(path); it != dirs_.end()) {
        // splice moves the list node without invalidating iterators, so the `used` stored in the
        // listing stays good.
        recent_.splice(recent_.begin(), recent_, it->second.used);
        out = &it->second;
        return 0;
    }
    // A directory is found by its name in its parent's listing, which holds its name in
    // the volume.
    volume::Path dir;
    if (path != "/") {
        const ViewEntry* e;
        if (int error = entry(path, e); error != 0) return error;
        // Reached for a path such as "/A.DAT/X", whose parent is a file.
        if (!e->directory) return -ENOTDIR;
        dir = foundPath_;
    }
    std::vector<volume::EntryInfo> entries;
    if (int e = hostError(vol_->list(dir, entries)); e != 0) return e;
    ViewDirectory d;
    std::vector<volume::VersionInfo> versions;
    // One path is reused for all the files: its last component is a slot that the loop overwrites
    // with each name.
    volume::Path file = dir;
    file.emplace_back();
    for (const volume::EntryInfo& entry : entries) {
        if (entry.directory) {
            d.addDirectory(entry);
            continue;
        }
        file.back() = entry.name;
        if (!vol_->versions(file, versions).ok()) continue;
        d.addFile(entry.name, versions);
    }
    d.index();
    // Room for it first: the listings used longest ago go (never the one being made).
    while (!recent_.empty() && listed_ + d.size() > listedLimit_) {
        // The count is lowered before the erase, which destroys the listing it is taken from. With
        // a limit of 10, 8 names held and 5 to add, dropping a listing of 4 leaves 4 + 5 = 9, and
        // the loop stops. A directory larger than the limit empties the cache and is still kept.
        auto old = dirs_.find(recent_.back());
        listed_ -= old->second.names.size();
        dirs_.erase(old);
        recent_.pop_back();
    }
    listed_ += d.size();
    // The path goes to the front first, so that recent_.begin() is this listing's own place in the
    // list.
    recent_.push_front(path);
    Listing& made =
        dirs_.emplace(path, Listing{std::move(d), std::move(dir), recent_.begin()}).first->second;
    // Elements of an unordered_map keep their address when it rehashes, so the pointer lasts until
    // this listing is dropped.
    out = &made;
    return 0;
}

int HostView::directory(const std::string& path, const ViewDirectory*& out) {
    const Listing* l;
    if (int error = listing(path, l); error != 0) return error;
    out = &l->names;
    return 0;
}

int HostView::entry(const std::string& path, const ViewEntry*& out) {
    if (path == "/") {
        out = &root_;
        foundPath_.clear();
        return 0;
    }
    auto [parent, name] = splitLast(path);
    const Listing* l;
    if (int error = listing(parent, l); error != 0) return error;
    size_t i;
    if (!l->names.find(name, i)) return -ENOENT;
    // A copy, so the answer does not point into a listing that may be dropped later.
    found_ = l->names.at(i);
    // The directory's path is already in the volume's names. The component added has no ;N; the
    // version number travels separately in found_.
    foundPath_ = l->path;
    foundPath_.push_back(l->names.volumeName(i));
    out = &found_;
    return 0;
}

// Everything is copied into `out`, so read() and locate() can use it after other lookups have
// replaced found_ and foundPath_.
int HostView::version(const std::string& path, ViewVersion& out) {
    const ViewEntry* e;
    if (int error = entry(path, e); error != 0) return error;
    if (e->directory) return -EISDIR;
    out.version = e->version;
    out.cutByDamage = e->cutByDamage;
    out.file = foundPath_;
    return 0;
}

long HostView::read(const ViewVersion& v, uint64_t offset, std::span<uint8_t> into) {
    if (v.cutByDamage) return -EIO;
    uint32_t count = 0;
    if (int e = hostError(vol_->read(v.file, v.version, offset, into, count)); e != 0) return e;
    return count;
}

int HostView::locate(const ViewVersion& v, uint64_t offset, uint64_t size,
                     std::vector<volume::Volume::ImagePiece>& pieces) {
    // Damage is checked before the descriptor, so a cut version gives -EIO whether or not the
    // volume can tell places in the image.
    if (v.cutByDamage) return -EIO;
    if (vol_->imageDescriptor() < 0) return -ENOTSUP;
    return hostError(vol_->locate(v.file, v.version, offset, size, pieces));
}

// `v` and `e` must describe the same version. Damage is tested first because a version cut by it
// is incomplete too and would otherwise be called just that.
std::string HostView::status(const ViewVersion& v, const ViewEntry& e) const {
    if (e.cutByDamage) return "damaged";
    if (!e.complete) return "incomplete";
    return vol_->sharedSource(v.file, v.version) ? "shared" : "complete";
}

std::optional<std::string> HostView::source(const ViewVersion& v) const {
    auto from = vol_->sharedSource(v.file, v.version);
    if (!from) return std::nullopt;
    return hostPath(from->first, from->second);
}

}  // namespace voltool
