#include "tools/voltool/mount/host_view.h"

#include <cerrno>

#include "tools/voltool/dos_clock.h"

namespace voltool {
namespace {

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
    size_t slash = path.rfind('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    return {parent, path.substr(slash == std::string::npos ? 0 : slash + 1)};
}

}  // namespace

std::string versionName(const std::string& name, uint16_t number) {
    return name + ";" + std::to_string(number);
}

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

std::string hostPath(const volume::Path& file, uint16_t version) {
    std::string out;
    for (const std::string& part : file) out += "/" + part;
    return versionName(out, version);
}

HostView::HostView(std::unique_ptr<volume::Volume> vol, std::time_t rootTime)
    : vol_(std::move(vol)) {
    root_.name = "/";
    root_.directory = true;
    DosStamp stamp = dosStamp(rootTime);
    root_.time = stamp.time;
    root_.date = stamp.date;
}

int HostView::list(const std::string& path, const ViewDirectory*& out) {
    if (auto it = dirs_.find(path); it != dirs_.end()) {
        out = &it->second;
        return 0;
    }
    volume::Path dir = splitHostPath(path);
    std::vector<volume::EntryInfo> entries;
    if (int e = hostError(vol_->list(dir, entries)); e != 0) return e;
    ViewDirectory d;
    std::vector<volume::VersionInfo> versions;
    for (const volume::EntryInfo& entry : entries) {
        if (entry.directory) {
            d.entries.push_back(
                {.name = entry.name, .directory = true, .time = entry.time, .date = entry.date});
            ++d.subdirectories;
            continue;
        }
        volume::Path file = dir;
        file.push_back(entry.name);
        if (!vol_->versions(file, versions).ok()) continue;
        // Newest first: the plain name is the newest version that was finished.
        for (const volume::VersionInfo& v : versions) {
            if (v.status != 0) continue;
            d.entries.push_back({.name = entry.name,
                                 .version = v.number,
                                 .size = v.size,
                                 .time = v.time,
                                 .date = v.date});
            break;
        }
        for (const volume::VersionInfo& v : versions)
            d.entries.push_back({.name = versionName(entry.name, v.number),
                                 .version = v.number,
                                 .size = v.size,
                                 .time = v.time,
                                 .date = v.date,
                                 .complete = v.status == 0});
    }
    d.byName.reserve(d.entries.size());
    for (size_t i = 0; i < d.entries.size(); ++i) d.byName.emplace(d.entries[i].name, i);
    out = &dirs_.emplace(path, std::move(d)).first->second;
    return 0;
}

int HostView::directory(const std::string& path, const ViewDirectory*& out) {
    if (path != "/") {
        const ViewEntry* e;
        if (int error = entry(path, e); error != 0) return error;
        if (!e->directory) return -ENOTDIR;
    }
    return list(path, out);
}

int HostView::entry(const std::string& path, const ViewEntry*& out) {
    if (path == "/") {
        out = &root_;
        return 0;
    }
    auto [parent, name] = splitLast(path);
    const ViewDirectory* d;
    if (int error = directory(parent, d); error != 0) return error;
    auto it = d->byName.find(name);
    if (it == d->byName.end()) return -ENOENT;
    out = &d->entries[it->second];
    return 0;
}

int HostView::version(const std::string& path, ViewVersion& out) {
    const ViewEntry* e;
    if (int error = entry(path, e); error != 0) return error;
    if (e->directory) return -EISDIR;
    out.file = splitHostPath(splitLast(path).first);
    out.file.push_back(e->name.substr(0, e->name.find(';')));
    out.version = e->version;
    return 0;
}

long HostView::read(const ViewVersion& v, uint64_t offset, std::span<uint8_t> into) {
    uint32_t count = 0;
    if (int e = hostError(vol_->read(v.file, v.version, offset, into, count)); e != 0) return e;
    return count;
}

int HostView::locate(const ViewVersion& v, uint64_t offset, uint64_t size,
                     std::vector<volume::Volume::ImagePiece>& pieces) {
    if (vol_->imageDescriptor() < 0) return -ENOTSUP;
    return hostError(vol_->locate(v.file, v.version, offset, size, pieces));
}

std::string HostView::status(const ViewVersion& v, const ViewEntry& e) const {
    if (!e.complete) return "incomplete";
    return vol_->sharedSource(v.file, v.version) ? "shared" : "complete";
}

std::optional<std::string> HostView::source(const ViewVersion& v) const {
    auto from = vol_->sharedSource(v.file, v.version);
    if (!from) return std::nullopt;
    return hostPath(from->first, from->second);
}

}  // namespace voltool
