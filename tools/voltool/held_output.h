// Standard output for a command that streams lines but may have to put a line in
// between lines already made: it writes in large pieces, and while held keeps what it is
// given (in memory up to a limit, past it in a temporary file), so that lines can be
// put in when the hold is let go, at places marked meanwhile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voltool {

class HeldOutput {
  public:
    // `limit`: the bytes a hold keeps in memory before it moves them to a file.
    explicit HeldOutput(size_t limit = size_t{4} << 20);
    ~HeldOutput();
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    // Where the text is made: append to it, then call made().
    std::string& text() { return text_; }
    void made();

    void hold() { held_ = true; }
    bool holding() const { return held_; }
    // The place in the held text where text given from now on starts.
    uint64_t mark() const { return spilled_ + text_.size(); }
    // Writes what is held with each (place, line) put in at its place (in the order of
    // the places, ties in the order given), and stops holding.
    void release(std::vector<std::pair<uint64_t, std::string>> insertions = {});
    // Writes everything out; false when standard output failed.
    bool finish();

  private:
    void write(std::string_view bytes);

    size_t limit_;
    std::string text_;
    bool held_ = false;
    std::FILE* spill_ = nullptr;  // a hold's text past the limit, from its start
    uint64_t spilled_ = 0;
    bool failed_ = false;
};

}  // namespace voltool
