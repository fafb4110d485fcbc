// The floor of a read through FUSE, for bench/mount_bench.sh: a file system of one
// read-only file that answers every read with the bytes of a host file (a pread into
// the reply, or with `--splice` the file's place, spliced by the kernel), checking
// nothing. What voltool mount costs beyond this is its own.
// Usage: bench_passthrough_fs HOST-FILE MOUNT-DIR [--splice]   (unmount: fusermount3 -u)
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int source = -1;
struct stat sourceStat;
bool spliced = false;

void* init(fuse_conn_info* conn, fuse_config* cfg) {
    cfg->kernel_cache = 1;
    cfg->entry_timeout = cfg->attr_timeout = 86400;
    conn->max_readahead = 1 << 20;
    if (spliced) conn->want |= conn->capable & (FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE);
    return nullptr;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    *st = {};
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/file") != 0) return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = sourceStat.st_size;
    st->st_mtime = sourceStat.st_mtime;
    return 0;
}

int readdir(const char*, void* buf, fuse_fill_dir_t filler, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    filler(buf, "file", nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int open(const char* path, fuse_file_info* fi) {
    if (std::strcmp(path, "/file") != 0) return -ENOENT;
    fi->keep_cache = 1;
    return 0;
}

int read(const char*, char* buf, size_t size, off_t offset, fuse_file_info*) {
    ssize_t n = ::pread(source, buf, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int readBuf(const char*, fuse_bufvec** bufp, size_t size, off_t offset, fuse_file_info*) {
    auto* buf = static_cast<fuse_bufvec*>(std::malloc(sizeof(fuse_bufvec)));
    if (!buf) return -ENOMEM;
    *buf = FUSE_BUFVEC_INIT(size);
    buf->buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    buf->buf[0].fd = source;
    buf->buf[0].pos = offset;
    *bufp = buf;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--splice") != 0)) {
        std::fprintf(stderr, "usage: %s HOST-FILE MOUNT-DIR [--splice]\n", argv[0]);
        return 2;
    }
    spliced = argc == 4;
    source = ::open(argv[1], O_RDONLY);
    if (source < 0 || ::fstat(source, &sourceStat) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    fuse_operations ops{};
    ops.init = init;
    ops.getattr = getattr;
    ops.readdir = readdir;
    ops.open = open;
    if (spliced)
        ops.read_buf = readBuf;
    else
        ops.read = read;
    char name[] = "passthrough";
    char options[] = "-oro,fsname=passthrough";
    char* fuseArgs[] = {name, argv[2], options};
    return fuse_main(3, fuseArgs, &ops, nullptr);
}
