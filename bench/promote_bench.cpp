// PROMOTE against the host, on this machine, in one run:
//  1. /NOSHR of a 100 MB version, E: to E: and E: to a host drive C:, each a whole run of
//     util7d40, against `cp` of the same file, followed by a sync of the copy for E: (the
//     volume syncs its commit; the emulated DOS does not sync a host drive's file). The
//     aim is at least 0.9 of cp's throughput.
//  2. A shared PROMOTE of a 1 GB version against one of a 1 KB version on the same
//     volume: the same time within noise, since no byte moves (whole runs, and the
//     promote alone in this process on a machine already booted).
//  3. PROMOTE [*] of files of 250, 500 and 1 000 versions, shared and /NOSHR: the cost
//     per version should not grow with the number of versions.
//
// Run: bench_promote_bench [UTIL7D40 [RUNS]]   (default: util7d40 beside the bench folder,
// 5 runs). Sizes: PROMOTE_BENCH_MB (100), PROMOTE_BENCH_SHARED_MB (1024),
// PROMOTE_BENCH_VERSIONS (1000: also a quarter and a half of it). Images and files go
// to a temporary folder under $TMPDIR (or /var/tmp), removed at the end; the default
// run needs about 1.4 GB there and takes a minute or two.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "control/command_line.h"
#include "control/program.h"
#include "control/request_state.h"
#include "optical/country_format.h"
#include "pc/machine.h"
#include "platform/data_segment.h"
#include "screen/screen_touched.h"
#include "tests/support/start_screen.h"
#include "volume/volume.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr uint64_t kCapacity = uint64_t{4} << 30;
constexpr size_t kChunk = 1 << 20;

using bench::median;
using bench::millis;
using bench::timeCommand;

uint64_t envSize(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && std::atoll(text) > 0 ? static_cast<uint64_t>(std::atoll(text)) : fallback;
}

// Bytes that do not compress and differ from chunk to chunk.
void fillChunk(std::vector<uint8_t>& chunk, uint64_t seed) {
    uint64_t x = 0x9E3779B97F4A7C15ull ^ (seed * 0xBF58476D1CE4E5B9ull);
    for (size_t i = 0; i + 8 <= chunk.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(chunk.data() + i, &x, 8);
    }
}

// One version of `file` of `bytes` bytes; a copy of them to `host` when given.
bool addVersion(volume::Volume& v, const std::string& file, uint64_t bytes, uint64_t seed,
                const fs::path& host = {}) {
    std::unique_ptr<volume::VersionWriter> w;
    if (v.createVersion({file}, 0x70A0, 0x0E65, w) != volume::Code::Ok) return false;
    std::FILE* out = host.empty() ? nullptr : std::fopen(host.c_str(), "wb");
    std::vector<uint8_t> chunk(kChunk);
    for (uint64_t done = 0; done < bytes;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, bytes - done));
        fillChunk(chunk, seed + done / kChunk);
        volume::Status e = volume::Code::Ok;
        if (w->write({chunk.data(), n}, e) != n) return false;
        if (out && std::fwrite(chunk.data(), 1, n, out) != n) return false;
        done += n;
    }
    if (out && std::fclose(out) != 0) return false;
    return w->commit() == volume::Code::Ok;
}

void syncFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

// The median of `runs` timings; `setup` (untimed) runs before each.
double medianOf(int runs, const std::function<void()>& setup,
                const std::function<double()>& timed) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        double t = timed();
        if (t < 0) return -1;
        times.push_back(t);
    }
    return median(times);
}

// ---- In this process: a machine booted once, then only promoteFile timed ----

void bootInProcess(const fs::path& image) {
    pc::MachineConfig config;
    config.hostDrives['C'] = (image.parent_path() / "c").string();  // as machine.cfg has it
    config.opticalDrives['E'] = pc::OpticalDriveConfig{image.string(), 0};
    pc::bootMachine(config);
    loadCountryFormat();
    testing_support::prepareStartScreen();  // where a message box would draw
}

// `PROMOTE words...` run in this process; its time, or -1 when it showed a message.
double promoteInProcess(std::vector<std::string> words) {
    words.insert(words.begin(), {"P:\\UTIL7D40", "PROMOTE"});
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    resetRequestState();
    screenTouched = 0;
    auto start = Clock::now();
    int ran = parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    double ms = millis(Clock::now() - start);
    return ran == 1 && screenTouched == 0 ? ms : -1;
}

struct Bench {
    std::string program;
    int runs;
    fs::path work;
    int status = 0;

    std::vector<std::string> promote(const std::vector<std::string>& words) const {
        std::vector<std::string> argv{program, "PROMOTE"};
        argv.insert(argv.end(), words.begin(), words.end());
        return argv;
    }
    std::vector<std::string> machineEnv(const fs::path& dir) const {
        return {"UTIL_MACHINE=" + (dir / "machine.cfg").string()};
    }
    void writeMachine(const fs::path& dir) const {
        fs::create_directories(dir / "c");
        std::ofstream(dir / "machine.cfg") << "drive C = c\noptical E = e.img\n";
    }
    bool failed(double t, const char* what) {
        if (t >= 0) return false;
        std::fprintf(stderr, "promote_bench: %s failed\n", what);
        status = 1;
        return true;
    }

    // 1. The byte copy against cp and a sync of the copy.
    void byteCopy(uint64_t megabytes) {
        const uint64_t bytes = megabytes * 1000 * 1000;
        fs::path dir = work / "copy";
        writeMachine(dir);
        fs::path prepared = dir / "prepared.img", image = dir / "e.img", big = dir / "big.bin";
        if (!bench::buildVolume(prepared, kCapacity, [&](volume::Volume& v) {
                return addVersion(v, "BIG.DAT", bytes, 1, big);
            })) {
            failed(-1, "building the 100 MB volume");
            return;
        }
        // A fresh image for each run, on disk before the run starts: its copy must not
        // be what the run's own sync writes out.
        auto freshImage = [&] {
            fs::copy_file(prepared, image, fs::copy_options::overwrite_existing);
            syncFile(image);
            fs::remove(dir / "c" / "out.bin");
            fs::remove(dir / "copy.bin");
        };
        auto env = machineEnv(dir);
        auto toE = promote({"E:\\BIG.DAT", "E:\\COPY.DAT", "/NOSHR"});
        auto toC = promote({"E:\\BIG.DAT", "C:\\OUT.BIN", "/NOSHR"});
        auto mountOnly = std::vector<std::string>{program, "VLIST", "E:\\"};
        std::vector<std::string> cpSync{"sh", "-c", "cp big.bin copy.bin && sync --data copy.bin"};
        std::vector<std::string> cpOnly{"cp", "big.bin", "copy.bin"};
        // Warm the caches for every side alike.
        freshImage();
        timeCommand(toE, env, dir);
        timeCommand(cpSync, {}, dir);

        double eMs = medianOf(runs, freshImage, [&] { return timeCommand(toE, env, dir); });
        double cMs = medianOf(runs, freshImage, [&] { return timeCommand(toC, env, dir); });
        double mountMs =
            medianOf(runs, freshImage, [&] { return timeCommand(mountOnly, env, dir); });
        double cpSyncMs = medianOf(runs, freshImage, [&] { return timeCommand(cpSync, {}, dir); });
        double cpMs = medianOf(runs, freshImage, [&] { return timeCommand(cpOnly, {}, dir); });
        // The copy alone, in this process on a machine booted (the image mounted) first.
        auto inProcess = [&](const std::vector<std::string>& words) {
            return medianOf(runs, freshImage, [&] {
                bootInProcess(image);
                double ms = promoteInProcess(words);
                pc::bootMachine({});  // the image is let go
                return ms;
            });
        };
        double eHereMs = inProcess({"E:\\BIG.DAT", "E:\\COPY.DAT", "/NOSHR"});
        double cHereMs = inProcess({"E:\\BIG.DAT", "C:\\OUT.BIN", "/NOSHR"});
        if (failed(eMs, "PROMOTE E: to E:") || failed(cMs, "PROMOTE E: to C:") ||
            failed(mountMs, "VLIST") || failed(cpSyncMs, "cp + sync") || failed(cpMs, "cp") ||
            failed(eHereMs, "promote E: to E: in process") ||
            failed(cHereMs, "promote E: to C: in process"))
            return;
        // The copies are right.
        freshImage();
        timeCommand(toC, env, dir);
        if (fs::file_size(dir / "c" / "out.bin") != bytes) failed(-1, "the copy to C: (size)");

        auto mbps = [&](double ms) { return static_cast<double>(bytes) / 1e6 / (ms / 1000); };
        std::printf("== PROMOTE /NOSHR of a %llu MB version, whole runs, median of %d\n",
                    static_cast<unsigned long long>(megabytes), runs);
        std::printf("PROMOTE E:\\BIG.DAT E:\\COPY.DAT /NOSHR   %8.1f ms  %7.1f MB/s\n", eMs,
                    mbps(eMs));
        std::printf("PROMOTE E:\\BIG.DAT C:\\OUT.BIN /NOSHR    %8.1f ms  %7.1f MB/s\n", cMs,
                    mbps(cMs));
        std::printf("  start and mount alone (VLIST E:\\)       %8.1f ms\n", mountMs);
        std::printf("E: to E:, the copy alone (in process)     %8.1f ms  %7.1f MB/s\n", eHereMs,
                    mbps(eHereMs));
        std::printf("E: to C:, the copy alone (in process)     %8.1f ms  %7.1f MB/s\n", cHereMs,
                    mbps(cHereMs));
        std::printf("cp, then sync --data of the copy          %8.1f ms  %7.1f MB/s\n", cpSyncMs,
                    mbps(cpSyncMs));
        std::printf("cp alone                                  %8.1f ms  %7.1f MB/s\n", cpMs,
                    mbps(cpMs));
        std::printf("throughput E: to E: / cp + sync:  %.2f   (aim: 0.90 or more)\n",
                    cpSyncMs / eMs);
        // The emulated DOS does not sync a host drive's file, as cp does not.
        std::printf("throughput E: to C: / cp:         %.2f   (aim: 0.90 or more)\n", cpMs / cMs);
        std::printf("the copies alone / cp + sync:     %.2f (E: to E:), %.2f (E: to C:)\n",
                    cpSyncMs / eHereMs, cpSyncMs / cHereMs);
        std::fflush(stdout);
        fs::remove_all(dir);
    }

    // 2. Shared copies of a large and of a small version.
    void shared(uint64_t megabytes) {
        const uint64_t bytes = megabytes << 20;
        fs::path dir = work / "shared";
        writeMachine(dir);
        fs::path image = dir / "e.img";
        if (!bench::buildVolume(image, kCapacity, [&](volume::Volume& v) {
                return addVersion(v, "BIG.DAT", bytes, 2) && addVersion(v, "SMALL.DAT", 1024, 3);
            })) {
            failed(-1, "building the shared volume");
            return;
        }
        auto env = machineEnv(dir);
        int n = 0;
        auto run = [&](const char* source) {
            std::string target = "E:\\S" + std::to_string(n++) + ".DAT";
            return timeCommand(promote({source, target}), env, dir);
        };
        run("E:\\BIG.DAT");  // warm the caches
        // Interleaved, so that both see the same load.
        std::vector<double> big, small;
        for (int i = 0; i < runs; ++i) {
            big.push_back(run("E:\\BIG.DAT"));
            small.push_back(run("E:\\SMALL.DAT"));
        }
        const uintmax_t before = fs::file_size(image);
        run("E:\\BIG.DAT");
        const uintmax_t grown = fs::file_size(image) - before;

        // In this process the promote is short: more runs, alternating which goes first.
        bootInProcess(image);
        std::vector<double> bigHere, smallHere;
        auto here = [&](const char* source) {
            return promoteInProcess({source, "E:\\P" + std::to_string(n++) + ".DAT"});
        };
        here("E:\\SMALL.DAT");
        for (int i = 0; i < 4 * runs; ++i) {
            if (i % 2 == 0) bigHere.push_back(here("E:\\BIG.DAT"));
            smallHere.push_back(here("E:\\SMALL.DAT"));
            if (i % 2 == 1) bigHere.push_back(here("E:\\BIG.DAT"));
        }
        pc::bootMachine({});  // the image is let go
        for (double t : big) failed(t, "shared PROMOTE of the large version");
        for (double t : small) failed(t, "shared PROMOTE of the small version");
        for (double t : bigHere) failed(t, "shared promote in process (large)");
        for (double t : smallHere) failed(t, "shared promote in process (small)");

        std::printf("== Shared PROMOTE: a %llu MB version against a 1 KB one, median of %d\n",
                    static_cast<unsigned long long>(megabytes), runs);
        std::printf("whole run, %5llu MB version        %8.1f ms\n",
                    static_cast<unsigned long long>(megabytes), median(big));
        std::printf("whole run,     1 KB version        %8.1f ms\n", median(small));
        std::printf("promote alone, %5llu MB version    %8.2f ms   (median of %d)\n",
                    static_cast<unsigned long long>(megabytes), median(bigHere), 4 * runs);
        std::printf("promote alone,     1 KB version    %8.2f ms\n", median(smallHere));
        std::printf("large / small: whole run %.2f, promote alone %.2f   (aim: 1 within noise)\n",
                    median(big) / median(small), median(bigHere) / median(smallHere));
        std::printf("image growth of one shared PROMOTE of the large version: %llu bytes\n",
                    static_cast<unsigned long long>(grown));
        std::fflush(stdout);
        fs::remove_all(dir);
    }

    // 3. Every version of a file, for growing numbers of versions.
    void allVersions(int most) {
        std::printf("== PROMOTE [*] of a file of N versions of 1 KB (one run each)\n");
        std::printf("%7s %11s %11s %11s %11s %11s %11s\n", "N", "shared_ms", "shared_us/v",
                    "noshr_ms", "noshr_us/v", "whole_ms", "whole_us/v");
        for (int count : {most / 4, most / 2, most}) {
            if (count < 1) continue;
            fs::path dir = work / ("all" + std::to_string(count));
            writeMachine(dir);
            fs::path image = dir / "e.img";
            if (!bench::buildVolume(image, kCapacity, [&](volume::Volume& v) {
                    for (int i = 0; i < count; ++i)
                        if (!addVersion(v, "MANY.DAT", 1024, 100 + i)) return false;
                    return true;
                })) {
                failed(-1, "building the volume of many versions");
                return;
            }
            bootInProcess(image);
            double sharedMs = promoteInProcess({"E:\\MANY.DAT[*]", "E:\\SHARED.DAT"});
            double copiedMs = promoteInProcess({"E:\\MANY.DAT[*]", "E:\\COPIED.DAT", "/NOSHR"});
            pc::bootMachine({});
            double wholeMs =
                timeCommand(promote({"E:\\MANY.DAT[*]", "E:\\WHOLE.DAT"}), machineEnv(dir), dir);
            if (failed(sharedMs, "PROMOTE [*] shared") || failed(copiedMs, "PROMOTE [*] /NOSHR") ||
                failed(wholeMs, "PROMOTE [*] whole run"))
                return;
            std::printf("%7d %11.1f %11.1f %11.1f %11.1f %11.1f %11.1f\n", count, sharedMs,
                        1000 * sharedMs / count, copiedMs, 1000 * copiedMs / count, wholeMs,
                        1000 * wholeMs / count);
            std::fflush(stdout);
            fs::remove_all(dir);
        }
        std::printf("(linear: the us/v columns stay level as N grows)\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    fs::path self = fs::canonical("/proc/self/exe");
    Bench bench;
    bench.program = argc > 1 ? argv[1] : (self.parent_path().parent_path() / "util7d40").string();
    bench.runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!fs::exists(bench.program) || bench.runs < 1) {
        std::fprintf(stderr, "usage: bench_promote_bench [UTIL7D40 [RUNS]]; %s not found\n",
                     bench.program.c_str());
        return 2;
    }
    bench.program = fs::absolute(bench.program).string();
    const char* tmp = std::getenv("TMPDIR");
    bench.work = fs::path(tmp ? tmp : "/var/tmp") / ("promote-bench-" + std::to_string(::getpid()));
    fs::create_directories(bench.work);

    bench.byteCopy(envSize("PROMOTE_BENCH_MB", 100));
    bench.shared(envSize("PROMOTE_BENCH_SHARED_MB", 1024));
    bench.allVersions(static_cast<int>(envSize("PROMOTE_BENCH_VERSIONS", 1000)));
    fs::remove_all(bench.work);
    return bench.status;
}
