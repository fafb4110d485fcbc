// The version listing against the host's own directory listing, in one run:
// `util7d40 VLIST E:\ /NOCOUNT` with standard output to /dev/null on volumes of
// 1 000, 10 000 and 100 000 versions (files of 10 versions each), against `ls -l` of a
// host directory of as many files. Also the listing alone, in this process, on a
// machine already booted (the image mounted), to tell the mount from the enumeration.
//
// Run: bench_vlist_bench [UTIL7D40 [RUNS]]   (default: util7d40 beside the bench folder)
// Images and directories go to a temporary folder under $TMPDIR, removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "control/request_state.h"
#include "optical/country_format.h"
#include "optical/paths.h"
#include "optical/version_listing.h"
#include "pc/machine.h"
#include "screen/display.h"
#include "volume/volume.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;

// Each entry of kSizes needs to be a multiple of this: the file count is the quotient, so 1000
// versions give 100 files of 10 versions, and a remainder would leave the volume with fewer
// versions than the host directory has files.
constexpr int kVersionsPerFile = 10;
const int kSizes[] = {1000, 10000, 100000};  // versions (and host files)

using bench::median;
using bench::millis;
using bench::timeCommand;

constexpr uint64_t kCapacity = uint64_t{1} << 30;

// Builds the volume one round of versions at a time: the outer loop counts versions, the inner one
// files. With 100 files, the versions of F0000000.DAT are therefore commits 0, 100, 200 and so on,
// not ten in a row. A version that can't be created or committed ends the build with false.
bool buildImage(const fs::path& image, int files) {
    const std::string body(100, 'x');
    return bench::buildVolume(image, kCapacity, [&](volume::Volume& vol) {
        volume::Status error = volume::Code::Ok;
        for (int v = 0; v < kVersionsPerFile; ++v) {
            for (int f = 0; f < files; ++f) {
                char name[16];
                std::snprintf(name, sizeof name, "F%07d.DAT", f);
                std::unique_ptr<volume::VersionWriter> w;
                if (vol.createVersion({name}, 0x70A0, 0x0E65, w) != volume::Code::Ok) return false;
                w->write({reinterpret_cast<const uint8_t*>(body.data()), body.size()}, error);
                if (w->commit() != volume::Code::Ok) return false;
            }
        }
        return true;
    });
}

// Writes one host file per entry with the same 100-byte body as a version, so that ls has as many
// entries to print as the listing.
bool buildHostDirectory(const fs::path& dir, int files) {
    fs::create_directories(dir);
    const std::string body(100, 'x');
    for (int f = 0; f < files; ++f) {
        char name[24];
        std::snprintf(name, sizeof name, "f%07d.dat", f);
        int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        // The result is kept until after the close, so the descriptor is released on a short write
        // too.
        bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
        ::close(fd);
        if (!ok) return false;
    }
    return true;
}

// One failed run makes the whole result -1, which main tests for; no median is taken over the runs
// that did succeed.
double medianOfRuns(int runs, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t = timeCommand(argv, env);
        if (t < 0) return -1;
        times.push_back(t);
    }
    return median(times);
}

// The listing alone: the machine booted (the image mounted) once, then listVersions
// with standard output discarded. Returns the median time and the bytes listed.
double timeListingInProcess(const fs::path& image, int runs, size_t& bytes) {
    pc::MachineConfig config;
    // The same drives as the machine.cfg that main writes for the whole runs: C: is the folder of
    // the image, E: the image itself.
    config.hostDrives['C'] = image.parent_path().string();
    config.opticalDrives['E'] = pc::OpticalDriveConfig{image.string(), 0};
    pc::Machine& machine = pc::bootMachine(config);
    size_t written = 0;
    // The sink counts the output and drops it; the count lets main tell a complete listing from
    // one that printed too little.
    machine.setConsoleSink(
        [&written](int, std::span<const uint8_t> out) { written += out.size(); });
    loadCountryFormat();
    detectDisplay();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // The request is filled in directly, with no command line parsed, and again for each pass
        // because normalizePath works on the path in place. All of this stays outside the timed
        // part.
        resetRequestState();
        RequestState& request = requestState();
        std::strcpy(request.primaryPath, "E:\\");
        normalizePath(request.primaryPath);
        request.drive[0] = 'E';
        request.drive[1] = ':';
        request.countOnly = 0;
        // Cleared for each pass, so the count handed back is that of the last listing and not the
        // sum over the runs.
        written = 0;
        auto start = Clock::now();
        listVersions(0);
        times.push_back(millis(Clock::now() - start));
    }
    bytes = written;
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    // With the benchmark at /b/bench/x, the default program is /b/util7d40.
    fs::path self = fs::canonical("/proc/self/exe");
    std::string program =
        argc > 1 ? argv[1] : (self.parent_path().parent_path() / "util7d40").string();
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // atoi gives 0 for text that is not a number, so such a RUNS argument ends here as well.
    if (!fs::exists(program) || runs < 1) {
        std::fprintf(stderr, "usage: bench_vlist_bench [UTIL7D40 [RUNS]]; %s not found\n",
                     program.c_str());
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps the folders of two benchmarks running at once apart.
    fs::path work =
        fs::path(tmp ? tmp : "/var/tmp") / ("vlist-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);

    std::printf(
        "VLIST E:\\ /NOCOUNT (program run, output to /dev/null) against ls -l, median of %d\n",
        runs);
    std::printf("%9s %10s %10s %10s %12s %12s %12s\n", "versions", "image_MB", "vlist_ms",
                "ls_l_ms", "listing_ms", "vlist_us/v", "listing_us/v");
    int status = 0;
    for (int versions : kSizes) {
        int files = versions / kVersionsPerFile;
        fs::path dir = work / std::to_string(versions);
        fs::create_directories(dir);
        fs::path image = dir / "e.img";
        fs::path host = dir / "host";
        // The volume gets `files` names with ten versions each, the host directory `versions`
        // separate files: for 1000, 100 names against 1000 files.
        if (!buildImage(image, files) || !buildHostDirectory(host, versions)) {
            std::fprintf(stderr, "cannot build the volume or the directory in %s\n", dir.c_str());
            status = 1;
            break;
        }
        // The stream is a temporary, closed at the end of this statement, so the configuration is
        // complete on disk before a child process reads it.
        std::ofstream(dir / "machine.cfg") << "drive C = .\noptical E = e.img\n";

        // Warm the caches for both sides alike.
        std::vector<std::string> vlist = {program, "VLIST", "E:\\", "/NOCOUNT"};
        std::vector<std::string> env = {"UTIL_MACHINE=" + (dir / "machine.cfg").string()};
        std::vector<std::string> ls = {"ls", "-l", host.string()};
        // The times of these two runs are dropped; a command that fails here fails again in the
        // timed runs, where it is reported.
        timeCommand(vlist, env);
        timeCommand(ls, {});
        double vlistMs = medianOfRuns(runs, vlist, env);
        double lsMs = medianOfRuns(runs, ls);
        size_t listed = 0;
        double listingMs = timeListingInProcess(image, runs, listed);
        // A listing that stopped early would look fast, so at least 80 bytes per version are
        // required: 80,000 for 1000 versions.
        if (listed < static_cast<size_t>(versions) * 80) {
            std::fprintf(stderr, "the listing of %d versions printed only %zu bytes\n", versions,
                         listed);
            status = 1;
            break;
        }
        if (vlistMs < 0 || lsMs < 0) {
            std::fprintf(stderr, "a run failed (%s)\n", vlistMs < 0 ? "util7d40" : "ls");
            status = 1;
            break;
        }
        // Milliseconds times 1000 over the versions gives microseconds for each: 25 ms for 10,000
        // versions is 2.5.
        std::printf("%9d %10.1f %10.1f %10.1f %12.1f %12.3f %12.3f\n", versions,
                    static_cast<double>(fs::file_size(image)) / (1 << 20), vlistMs, lsMs, listingMs,
                    1000 * vlistMs / versions, 1000 * listingMs / versions);
        std::fflush(stdout);
        // Removed before the next size is built, so the disk holds one size at a time. A break
        // skips this, and the removal of the work folder after the loop covers it.
        fs::remove_all(dir);
    }
    fs::remove_all(work);
    return status;
}
