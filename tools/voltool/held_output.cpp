/*
 * Gathers text for standard output and passes it on in pieces, or keeps it back during a hold.
 * Callers append to `text_` and call made(), which writes it, lets it grow or moves it to the
 * spill file. Held text is one run of bytes, the first `spilled_` in the file and the rest in
 * `text_`, and places count across both. Failures are remembered in `failed_` until finish()
 * returns them.
 */
#include "tools/voltool/held_output.h"

#include <algorithm>

namespace voltool {
namespace {

constexpr size_t kPiece = size_t{1} << 16;

}  // namespace

HeldOutput::HeldOutput(size_t limit) : limit_(limit) {
    text_.reserve(kPiece * 2);
}

HeldOutput::~HeldOutput() {
    finish();
}

void HeldOutput::write(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        failed_ = true;
}

void HeldOutput::made() {
    if (!held_) {
        if (text_.size() >= kPiece) {
            write(text_);
            text_.clear();
        }
        return;
    }
    if (text_.size() < limit_) return;
    // Past the limit a hold goes on in a file; without one it stays in memory.
    if (!spill_ && !(spill_ = std::tmpfile())) return;
    if (std::fwrite(text_.data(), 1, text_.size(), spill_) != text_.size()) failed_ = true;
    spilled_ += text_.size();
    text_.clear();
}

void HeldOutput::release(std::vector<std::pair<uint64_t, std::string>> insertions) {
    if (insertions.empty() && !spill_) {
        // Nothing to put in: what was held goes out with what follows.
        held_ = false;
        made();
        return;
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    uint64_t at = 0;  // of the held text, written up to here
    auto upTo = [&](uint64_t place) {
        if (spill_ && at < spilled_) {
            std::vector<char> piece(kPiece);
            // A stream just written must be repositioned before it is read.
            if (at == 0) std::fseek(spill_, 0, SEEK_SET);
            while (at < std::min(place, spilled_)) {
                size_t n =
                    static_cast<size_t>(std::min<uint64_t>(kPiece, std::min(place, spilled_) - at));
                if (std::fread(piece.data(), 1, n, spill_) != n) {
                    failed_ = true;
                    // Moving on as if the bytes were read ends the loop and keeps later places
                    // right.
                    at = std::min(place, spilled_);
                    break;
                }
                write({piece.data(), n});
                at += n;
            }
        }
        if (place > at) {
            // With 100 bytes spilled and 20 in memory, a place of 110 first empties the file, then
            // takes 10 bytes from offset 0 of `text_`.
            write(std::string_view(text_).substr(at - spilled_, place - at));
            at = place;
        }
    };
    for (const auto& [place, line] : insertions) {
        // A place past the end counts as the end.
        upTo(std::min(place, mark()));
        write(line);
    }
    upTo(mark());
    if (spill_) std::fclose(spill_);
    spill_ = nullptr;
    spilled_ = 0;
    text_.clear();
    held_ = false;
}

bool HeldOutput::finish() {
    if (held_) release();
    write(text_);
    text_.clear();
    if (std::fflush(stdout) != 0) failed_ = true;
    return !failed_;
}

}  // namespace voltool
