// The one progress line of long work: on standard error when it is a terminal, once the
// work has lasted a second, with the bytes done of the total, the rate and the time
// left; nothing otherwise (a pipe, a log file, --quiet). Redrawn at most four times a
// second, and cleared when the work ends, so that what follows starts on a clean line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace voltool {

class Progress {
  public:
    using Clock = std::chrono::steady_clock;

    // `what` names the work ("importing"); `total` is its bytes, when known.
    Progress(std::string what, std::optional<uint64_t> total, bool quiet);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void advance(uint64_t bytes) { update(done_ + bytes); }
    void update(uint64_t done);  // bytes done so far
    void finish();               // the line, if shown, is cleared

    // For tests: the moment's source and where the line goes, instead of the clock and a
    // terminal on standard error.
    Progress(std::string what, std::optional<uint64_t> total,
             std::function<Clock::time_point()> now, std::function<void(const std::string&)> show);

    // The line for `done` bytes after `elapsed`: "voltool: importing: 12.0 of 48.0 MB,
    // 6.0 MB/s, 0:06 left".
    static std::string line(const std::string& what, uint64_t done, std::optional<uint64_t> total,
                            std::chrono::duration<double> elapsed);

  private:
    std::string what_;
    std::optional<uint64_t> total_;
    std::function<Clock::time_point()> now_;
    std::function<void(const std::string&)> show_;  // empty: nothing is shown
    Clock::time_point start_, last_{};
    uint64_t done_ = 0;
    size_t shownWidth_ = 0;
};

}  // namespace voltool
