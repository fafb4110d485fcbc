#define FUSE_USE_VERSION 31
#include "tools/voltool/mount/fuse_volume.h"

#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "tools/voltool/dos_clock.h"
#include "tools/voltool/exit_codes.h"
#include "tools/voltool/session.h"

namespace voltool {
namespace {

constexpr char kStatusAttribute[] = "user.volume.status";
constexpr char kSourceAttribute[] = "user.volume.source";

// What the mount serves, and the versions its open files read: they go with it, also
// those whose release the kernel no longer sends once the mount is ending.
struct Served {
    HostView& view;
    std::unordered_map<uint64_t, ViewVersion> open;
    uint64_t nextHandle = 1;
};

Served& served() {
    return *static_cast<Served*>(fuse_get_context()->private_data);
}

HostView& view() {
    return served().view;
}

// The host time of a stamp, remembered: mktime reads the zone's rules at every call, and
// a listing asks for the same few stamps over and over.
std::time_t stampTime(uint16_t time, uint16_t date) {
    static std::unordered_map<uint32_t, std::time_t> known;
    auto [it, added] = known.try_emplace(uint32_t{date} << 16 | time);
    if (added) it->second = hostTime(time, date);
    return it->second;
}

void fill(const ViewEntry& e, struct stat* st) {
    static const uid_t owner = ::getuid();
    static const gid_t group = ::getgid();
    *st = {};
    // Directories say 1 link: the count is unknown, which tools such as find respect.
    st->st_mode = e.directory ? S_IFDIR | 0555 : S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_uid = owner;
    st->st_gid = group;
    st->st_size = e.size;
    st->st_blksize = 1 << 16;
    st->st_blocks = (e.size + 511) / 512;
    st->st_mtime = st->st_atime = st->st_ctime = stampTime(e.time, e.date);
}

void* init(fuse_conn_info* conn, fuse_config* cfg) {
    // Nothing changes the image while it is mounted, so names, attributes and bytes
    // may stay in the kernel's caches for as long as it likes.
    cfg->kernel_cache = 1;
    cfg->entry_timeout = cfg->attr_timeout = cfg->negative_timeout = 86400;
    conn->max_readahead = 1 << 20;
    // Verified bytes are answered as places in the image, which the kernel splices from
    // the image's pages into the reply: no copy of them passes through this program.
    conn->want |= conn->capable & (FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE);
    // Every listing carries the attributes, so ls -l asks nothing more per name.
    conn->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
    return fuse_get_context()->private_data;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    const ViewEntry* e;
    if (int error = view().entry(path, e); error != 0) return error;
    fill(*e, st);
    return 0;
}

int readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t offset, fuse_file_info*,
            fuse_readdir_flags) {
    const ViewDirectory* d;
    if (int error = view().directory(path, d); error != 0) return error;
    // Each name with its place, so that a long listing comes in parts, each name with
    // its attributes (the kernel then asks nothing more for ls -l).
    struct stat st {};
    st.st_mode = S_IFDIR;
    off_t place = 0;
    for (const char* dot : {".", ".."})
        if (++place > offset && filler(buf, dot, &st, place, fuse_fill_dir_flags{}) != 0) return 0;
    // A long listing comes in many calls: each starts at its offset, not from the top.
    for (size_t i = offset > place ? static_cast<size_t>(offset - place) : 0; i < d->size(); ++i) {
        ViewEntry e = d->at(i);
        fill(e, &st);
        off_t next = place + static_cast<off_t>(i) + 1;
        if (filler(buf, e.name.c_str(), &st, next, FUSE_FILL_DIR_PLUS) != 0) break;
    }
    return 0;
}

int open(const char* path, fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    ViewVersion v;
    if (int error = view().version(path, v); error != 0) return error;
    // Its size may be what damage left of it, 0 too, which the kernel reads without
    // asking: the open itself fails.
    if (v.cutByDamage) return -EIO;
    Served& s = served();
    fi->fh = s.nextHandle++;
    s.open.emplace(fi->fh, std::move(v));
    fi->keep_cache = 1;
    return 0;
}

int read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const ViewVersion& v = served().open.at(fi->fh);
    return static_cast<int>(
        view().read(v, static_cast<uint64_t>(offset), {reinterpret_cast<uint8_t*>(buf), size}));
}

// A reply of the image's own bytes where they are verified: pieces of the image file,
// which libfuse has the kernel splice; where the volume cannot name them, a copy.
int readBuf(const char*, fuse_bufvec** bufp, size_t size, off_t offset, fuse_file_info* fi) {
    const ViewVersion& v = served().open.at(fi->fh);
    std::vector<volume::Volume::ImagePiece> pieces;
    int error = view().locate(v, static_cast<uint64_t>(offset), size, pieces);
    if (error == -ENOTSUP) {
        auto* buf = static_cast<fuse_bufvec*>(std::malloc(sizeof(fuse_bufvec)));
        void* bytes = std::malloc(std::max<size_t>(size, 1));
        if (!buf || !bytes) {
            std::free(buf);
            std::free(bytes);
            return -ENOMEM;
        }
        *buf = FUSE_BUFVEC_INIT(size);
        buf->buf[0].mem = bytes;
        *bufp = buf;  // libfuse frees both, also on failure
        long count =
            view().read(v, static_cast<uint64_t>(offset), {static_cast<uint8_t*>(bytes), size});
        if (count < 0) return static_cast<int>(count);
        buf->buf[0].size = static_cast<size_t>(count);
        return 0;
    }
    if (error != 0) return error;
    size_t n = std::max<size_t>(pieces.size(), 1);
    auto* buf =
        static_cast<fuse_bufvec*>(std::calloc(1, sizeof(fuse_bufvec) + (n - 1) * sizeof(fuse_buf)));
    if (!buf) return -ENOMEM;
    buf->count = pieces.size();
    const int fd = view().volume().imageDescriptor();
    for (size_t i = 0; i < pieces.size(); ++i) {
        fuse_buf& b = buf->buf[i];
        b.size = pieces[i].length;
        b.flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
        b.fd = fd;
        b.pos = static_cast<off_t>(pieces[i].offset);
    }
    *bufp = buf;
    return 0;
}

int release(const char*, fuse_file_info* fi) {
    served().open.erase(fi->fh);
    return 0;
}

int statfs(const char*, struct statvfs* st) {
    volume::Volume& vol = view().volume();
    *st = {};
    // Blocks of one byte, so that df shows the capacity and the free bytes exactly.
    st->f_bsize = 1 << 16;
    st->f_frsize = 1;
    st->f_blocks = vol.capacity();
    st->f_bfree = st->f_bavail = vol.freeBytes();
    st->f_namemax = 255;
    st->f_flag = ST_RDONLY;
    return 0;
}

// Copies `text` out as an attribute's value, or says how long it is.
int attribute(const std::string& text, char* value, size_t size) {
    if (size == 0) return static_cast<int>(text.size());
    if (size < text.size()) return -ERANGE;
    std::memcpy(value, text.data(), text.size());
    return static_cast<int>(text.size());
}

int getxattr(const char* path, const char* name, char* value, size_t size) {
    // No security labels, no ACLs: said as "not supported", which ls takes as true of the
    // whole file system, instead of asking again for every name it lists.
    if (std::strncmp(name, "user.", 5) != 0) return -EOPNOTSUPP;
    const ViewEntry* e;
    if (int error = view().entry(path, e); error != 0) return error;
    ViewVersion v;
    if (e->directory || view().version(path, v) != 0) return -ENODATA;
    if (std::strcmp(name, kStatusAttribute) == 0)
        return attribute(view().status(v, *e), value, size);
    if (std::strcmp(name, kSourceAttribute) == 0) {
        auto source = view().source(v);
        return source ? attribute(*source, value, size) : -ENODATA;
    }
    return -ENODATA;
}

int listxattr(const char* path, char* list, size_t size) {
    const ViewEntry* e;
    if (int error = view().entry(path, e); error != 0) return error;
    std::string names;
    ViewVersion v;
    if (!e->directory && view().version(path, v) == 0) {
        names.append(kStatusAttribute, sizeof kStatusAttribute);
        if (view().source(v)) names.append(kSourceAttribute, sizeof kSourceAttribute);
    }
    return attribute(names, list, size);
}

constexpr fuse_operations kOperations = [] {
    fuse_operations ops{};
    ops.getattr = getattr;
    ops.open = open;
    ops.read = read;
    ops.read_buf = readBuf;
    ops.statfs = statfs;
    ops.release = release;
    ops.getxattr = getxattr;
    ops.listxattr = listxattr;
    ops.readdir = readdir;
    ops.init = init;
    return ops;
}();

// libfuse's own messages, marked as the tool's like every other.
void logLine(fuse_log_level, const char* format, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, ap);
    std::string line = text;
    if (line.starts_with("fuse: ")) line.erase(0, 6);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    complain(line);
}

// An option's value as libfuse parses it: commas and backslashes escaped.
std::string optionValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ',' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

bool mountSupported() {
    return true;
}

int serveVolume(HostView& view, const MountRequest& request) {
    struct stat st;
    errno = 0;
    if (::stat(request.directory.c_str(), &st) != 0) {
        complain(request.directory + ": " + std::strerror(errno));
        return kUsage;
    }
    if (!S_ISDIR(st.st_mode)) {
        complain(request.directory + ": not a directory");
        return kUsage;
    }
    // Unmounting at the end goes by this path, after the server may have changed directory.
    char where[PATH_MAX];
    if (!::realpath(request.directory.c_str(), where)) {
        complain(request.directory + ": " + std::strerror(errno));
        return kUsage;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        bool denied = errno == EACCES || errno == EPERM;
        complain(std::string("/dev/fuse: ") + std::strerror(errno) +
                 (denied ? ": this user may not mount with FUSE here"
                         : ": this system offers no FUSE to mount with (the fuse kernel "
                           "module, or the device in a container)"));
        return kRefused;
    }
    fuse_set_log_func(logLine);
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    std::string options =
        "-oro,default_permissions,subtype=voltool,fsname=" + optionValue(request.fsName);
    fuse_opt_add_arg(&args, "voltool");
    fuse_opt_add_arg(&args, options.c_str());
    Served served{.view = view, .open = {}};
    fuse* fs = fuse_new(&args, &kOperations, sizeof kOperations, &served);
    fuse_opt_free_args(&args);
    if (!fs) {
        complain("FUSE could not be set up");
        return kRefused;
    }
    if (fuse_mount(fs, where) != 0) {
        complain(request.directory + ": the system refused the mount");
        fuse_destroy(fs);
        return kRefused;
    }
    fuse_session* session = fuse_get_session(fs);
    int result = kOk;
    if (fuse_set_signal_handlers(session) != 0 || fuse_daemonize(request.foreground) != 0) {
        complain(request.directory + ": could not start serving the mount");
        result = kIoError;
    } else if (fuse_loop(fs) < 0) {
        result = kIoError;
    }
    fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return result;
}

}  // namespace voltool
