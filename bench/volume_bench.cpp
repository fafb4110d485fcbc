// Volume store timings, driven by bench/volume_bench.sh:
//   bench_volume_bench build IMAGE FILES VERSIONS [BYTES]   image of FILES files x VERSIONS
//                                                   versions of BYTES bytes each (200)
//   bench_volume_bench large IMAGE VERSIONS MIB     image of one file of VERSIONS versions
//                                                   of MIB mebibytes each
//   bench_volume_bench mount IMAGE RUNS             median mount and full-listing times,
//                                                   and the memory a mounted volume holds
//   bench_volume_bench hostdir DIR COUNT            COUNT small files for `ls -l` to list
//   bench_volume_bench append IMAGE FILE RUNS      median time to put FILE on a volume,
//                                                   with and without the syncs
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/file_storage.h"
#include "volume/volume.h"

namespace {

using bench::Clock;
using bench::millis;
// Building the image is setup, not what is measured: the per-operation syncs that
// would otherwise make 200 000 fdatasync calls are skipped, and one sync ends it.
using bench::UnsyncedStorage;

// A new, initialised image of `capacity` bytes whose syncs are skipped until
// `raw->syncInner()`; null (said on stderr) when it cannot be made.
std::unique_ptr<volume::Volume> newImage(const std::string& image, uint64_t capacity,
                                         const char* label, UnsyncedStorage*& raw) {
    if (volume::Volume::createBlank(image, capacity) != volume::Code::Ok) {
        std::fprintf(stderr, "cannot create %s\n", image.c_str());
        return nullptr;
    }
    auto storage =
        std::make_unique<UnsyncedStorage>(testing_support::fileStorage(image, false, false));
    raw = storage.get();
    volume::Status e;
    auto vol = volume::Volume::mount(std::move(storage), 0, e);
    if (vol) (void)vol->initialise(label, 0, 0x0e65);
    return vol;
}

// A new version of `name`, or null (said on stderr).
std::unique_ptr<volume::VersionWriter> newVersion(volume::Volume& vol, const char* name, int v) {
    std::unique_ptr<volume::VersionWriter> w;
    if (vol.createVersion({name}, static_cast<uint16_t>(v), 0x0e65, w) != volume::Code::Ok)
        std::fprintf(stderr, "create failed\n");
    return w;
}

int build(const std::string& image, int files, int versions, size_t bytes) {
    UnsyncedStorage* raw = nullptr;
    auto vol = newImage(image, uint64_t{4} << 30, "BENCH", raw);
    if (!vol) return 1;
    volume::Status e;
    std::string body(std::max<size_t>(bytes, 32), 'x');
    for (int v = 1; v <= versions; ++v)
        for (int f = 0; f < files; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "F%07d.DAT", f);
            auto w = newVersion(*vol, name, v);
            if (!w) return 1;
            std::snprintf(body.data(), body.size(), "file %d version %d", f, v);
            if (bytes) w->write({reinterpret_cast<const uint8_t*>(body.data()), bytes}, e);
            (void)w->commit();
        }
    (void)raw->syncInner();
    return 0;
}

int large(const std::string& image, int versions, int mebibytes) {
    UnsyncedStorage* raw = nullptr;
    auto vol = newImage(image, uint64_t(versions) * (uint64_t(mebibytes) + 1) << 20, "LARGE", raw);
    if (!vol) return 1;
    volume::Status e;
    std::vector<uint8_t> chunk(1 << 20);
    for (int v = 1; v <= versions; ++v) {
        auto w = newVersion(*vol, "LARGE.DAT", v);
        if (!w) return 1;
        for (int m = 0; m < mebibytes; ++m) {
            std::memset(chunk.data(), v * 31 + m, chunk.size());
            if (w->write(chunk, e) != chunk.size()) {
                std::fprintf(stderr, "write failed\n");
                return 1;
            }
        }
        (void)w->commit();
    }
    (void)raw->syncInner();
    return 0;
}

// Everything a directory listing shows: each entry and each of its versions, formatted.
size_t listAll(volume::Volume& vol, FILE* out) {
    std::vector<volume::EntryInfo> entries;
    std::vector<volume::VersionInfo> versions;
    (void)vol.list({}, entries);
    size_t lines = 0;
    for (const auto& entry : entries) {
        if (vol.versions({entry.name}, versions) != volume::Code::Ok) continue;
        for (const auto& v : versions) {
            std::fprintf(out, "%-12s %10u %04x %04x %c %5u\n", entry.name.c_str(), v.size, v.date,
                         v.time, v.status ? 'I' : 'A', v.number);
            ++lines;
        }
    }
    return lines;
}

double mebibytes(double bytes) {
    return bytes / (1 << 20);
}

// Processor time of this process: on a machine shared with other work the wall clock
// also counts the waits for a processor.
double cpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int mount(const std::string& image, int runs) {
    std::vector<double> mounts, lists, mountCpu;
    size_t lines = 0;
    double held = 0;
    FILE* null = std::fopen("/dev/null", "w");
    for (int i = 0; i < runs; ++i) {
        size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        double cpu0 = cpuMillis();
        auto t0 = Clock::now();
        volume::Status e;
        auto vol = volume::Volume::mount(testing_support::fileStorage(image, false, true), 0, e);
        auto t1 = Clock::now();
        mountCpu.push_back(cpuMillis() - cpu0);
        held = static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd - before);
        if (!vol || e != volume::Code::Ok) {
            std::fprintf(stderr, "mount failed\n");
            return 1;
        }
        lines = listAll(*vol, null);
        std::fflush(null);
        auto t2 = Clock::now();
        mounts.push_back(millis(t1 - t0));
        lists.push_back(millis(t2 - t1));
    }
    std::fclose(null);
    std::sort(mounts.begin(), mounts.end());
    std::sort(mountCpu.begin(), mountCpu.end());
    std::sort(lists.begin(), lists.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "mount_ms %.1f\nmount_cpu_ms %.1f\nlist_ms %.1f\nlines %zu\nheld_mib %.1f\n"
        "peak_rss_mib %.1f\n",
        mounts[mounts.size() / 2], mountCpu[mountCpu.size() / 2], lists[lists.size() / 2], lines,
        mebibytes(held), mebibytes(static_cast<double>(usage.ru_maxrss) * 1024));
    return 0;
}

// One version holding the host file, read in 1 MiB pieces as voltool does.
double putOnce(const std::string& image, const std::string& file, bool syncs) {
    std::remove(image.c_str());
    (void)volume::Volume::createBlank(image, uint64_t{4} << 30);
    std::unique_ptr<volume::Storage> storage = testing_support::fileStorage(image, false, false);
    if (!syncs) storage = std::make_unique<UnsyncedStorage>(std::move(storage));
    volume::Status e;
    auto vol = volume::Volume::mount(std::move(storage), 0, e);
    (void)vol->initialise("", 0, 0);
    auto t0 = Clock::now();  // from here on as a put to a ready volume
    std::unique_ptr<volume::VersionWriter> w;
    (void)vol->createVersion({"BIG.BIN"}, 0, 0, w);
    int fd = ::open(file.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(1 << 20);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        w->write({buffer.data(), static_cast<size_t>(n)}, e);
    ::close(fd);
    (void)w->commit();
    return millis(Clock::now() - t0);
}

int append(const std::string& image, const std::string& file, int runs) {
    for (bool syncs : {true, false}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) times.push_back(putOnce(image, file, syncs));
        std::sort(times.begin(), times.end());
        std::printf("%s %.1f\n", syncs ? "put_ms" : "put_nosync_ms", times[times.size() / 2]);
    }
    return 0;
}

int hostdir(const std::string& dir, int count) {
    std::string body(200, 'x');
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%07d.DAT", i);
        int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, body.data(), body.size()) < 0) return 1;
        ::close(fd);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "build") == 0)
        return build(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                     argc == 6 ? std::strtoul(argv[5], nullptr, 10) : 200);
    if (argc == 5 && std::strcmp(argv[1], "large") == 0)
        return large(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "mount") == 0) return mount(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "append") == 0)
        return append(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "hostdir") == 0)
        return hostdir(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: see bench/volume_bench.sh\n");
    return 2;
}
