// What the benchmarks share: timing, medians, runs of other programs, and the storage
// that builds large volumes quickly (set-up is not what is measured).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/file_storage.h"
#include "support/unsynced_storage.h"
#include "volume/volume.h"

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using testing_support::UnsyncedStorage;

// A fresh image at `image` of `capacity` bytes, initialised as BENCH and filled by
// `fill` with the syncs skipped, then synced once. False when anything failed.
inline bool buildVolume(const std::filesystem::path& image, uint64_t capacity,
                        const std::function<bool(volume::Volume&)>& fill) {
    std::filesystem::remove(image);
    if (volume::Volume::createBlank(image.string(), capacity) != volume::Code::Ok) return false;
    auto storage = std::make_unique<UnsyncedStorage>(
        testing_support::fileStorage(image.string(), false, false));
    UnsyncedStorage* raw = storage.get();
    volume::Status error = volume::Code::Ok;
    auto vol = volume::Volume::mount(std::move(storage), 0, error);
    if (!vol || vol->initialise("BENCH", 0, 0x0E65) != volume::Code::Ok) return false;
    return fill(*vol) && raw->syncInner().ok();
}

// Wall time of one run of `argv` with standard input from and standard output to
// /dev/null, `env` added to the environment, in `directory` (empty: this one); -1 when
// it did not end with exit code 0.
inline double timeCommand(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          const std::filesystem::path& directory = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::filesystem::path before = std::filesystem::current_path();
    if (!directory.empty()) std::filesystem::current_path(directory);

    auto start = Clock::now();
    pid_t child;
    int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed == 0) ::waitpid(child, &status, 0);
    double ms = millis(Clock::now() - start);
    if (!directory.empty()) std::filesystem::current_path(before);
    if (failed != 0) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace bench
