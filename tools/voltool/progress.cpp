/*
 * Keeps a byte count for long work and redraws one terminal line from it, using a carriage return
 * to write over the previous one. The output function doubles as the switch: while it is empty,
 * update() only counts. finish() wipes the line and empties that function, so later updates draw
 * nothing.
 */
#include "tools/voltool/progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace voltool {
namespace {

constexpr auto kShownAfter = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

// Delegates with no output function and sets one only when standard error is a terminal and
// `quiet` is off.
Progress::Progress(std::string what, std::optional<uint64_t> total, bool quiet)
    : Progress(std::move(what), total, Clock::now, nullptr) {
    if (quiet || ::isatty(2) != 1) return;
    show_ = [](const std::string& text) { std::cerr << text << std::flush; };
}

Progress::Progress(std::string what, std::optional<uint64_t> total,
                   std::function<Clock::time_point()> now,
                   std::function<void(const std::string&)> show)
    : what_(std::move(what)),
      total_(total),
      now_(std::move(now)),
      show_(std::move(show)),
      start_(now_()) {}

Progress::~Progress() {
    finish();
}

void Progress::update(uint64_t done) {
    done_ = done;
    if (!show_) return;
    Clock::time_point now = now_();
    if (now - start_ < kShownAfter || now - last_ < kRedrawEvery) return;
    last_ = now;
    std::string text = line(what_, done_, total_, now - start_);
    // Spaces over what a longer line before left.
    size_t width = text.size();
    if (width < shownWidth_) text.append(shownWidth_ - width, ' ');
    // The widest line so far is remembered, so finish() blanks enough columns.
    shownWidth_ = std::max(shownWidth_, width);
    show_("\r" + text);
}

// May be called again, as the destructor does after an explicit call: the second time there is
// nothing to clear.
void Progress::finish() {
    if (show_ && shownWidth_) show_("\r" + std::string(shownWidth_, ' ') + "\r");
    shownWidth_ = 0;
    show_ = nullptr;
}

std::string Progress::line(const std::string& what, uint64_t done, std::optional<uint64_t> total,
                           std::chrono::duration<double> elapsed) {
    double seconds = elapsed.count();
    double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string text = "voltool: " + what + ": " + megabytes(done);
    if (total) text += " of " + megabytes(*total);
    text += " MB, " + megabytes(static_cast<uint64_t>(rate)) + " MB/s";
    // The last test keeps the unsigned subtraction from wrapping when more was done than
    // announced.
    if (total && rate > 0 && *total >= done) {
        // Rounded to the nearest second: 100 of 400 MB done in 30 s leaves 300 MB at about 3.3
        // MB/s, 90 s, shown as 1:30.
        auto left = static_cast<uint64_t>(static_cast<double>(*total - done) / rate + 0.5);
        char clock[32];
        std::snprintf(clock, sizeof clock, ", %llu:%02llu left",
                      static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
        text += clock;
    }
    return text;
}

}  // namespace voltool
