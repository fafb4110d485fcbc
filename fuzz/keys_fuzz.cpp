// Terminal input bytes through the key decoder. The keys must not depend on how the
// bytes were cut into reads: decoding the whole input at once and decoding it as it
// arrives byte by byte give the same events, and every event takes bytes it was given.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pc/terminal/key_decoder.h"

namespace {

using pc::terminal::decodeKey;
using pc::terminal::KeyEvent;
using pc::terminal::KeyEventKind;

struct Seen {
    KeyEventKind kind;
    uint16_t key;
    size_t at;  // where in the input the event's bytes begin
    bool operator==(const Seen&) const = default;
};

std::string show(const std::vector<Seen>& events) {
    std::string out;
    for (const Seen& e : events)
        out += std::to_string(static_cast<int>(e.kind)) + ":" + std::to_string(e.key) + "@" +
               std::to_string(e.at) + " ";
    return out;
}

// Decodes `input` as a reader would: whatever has arrived is decoded, and an unfinished
// sequence is decided (as if the wait had timed out) only when no more bytes come. At
// once, every byte has arrived; byte by byte, one more arrives after each wait.
std::vector<Seen> decodeAll(std::span<const uint8_t> input, bool byteByByte, bool ctrlCBreaks) {
    std::vector<Seen> events;
    size_t at = 0;
    size_t arrived = byteByByte ? 0 : input.size();
    while (at < input.size()) {
        if (arrived <= at) arrived = at + 1;
        std::span<const uint8_t> pending = input.subspan(at, arrived - at);
        KeyEvent e = decodeKey(pending, false, ctrlCBreaks);
        if (e.kind == KeyEventKind::NeedMore) {
            FUZZ_CHECK(e.consumed == 0, "waiting for more, yet bytes were taken");
            if (arrived < input.size()) {
                ++arrived;
                continue;
            }
            e = decodeKey(pending, true, ctrlCBreaks);
            FUZZ_CHECK(e.kind != KeyEventKind::NeedMore, "still waiting after the time-out");
        }
        FUZZ_CHECK(e.consumed >= 1 && e.consumed <= pending.size(),
                   "took " + std::to_string(e.consumed) + " of " + std::to_string(pending.size()) +
                       " bytes");
        events.push_back({e.kind, e.kind == KeyEventKind::Key ? e.key : uint16_t{0}, at});
        at += e.consumed;
    }
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool ctrlCBreaks = data[0] & 1;
    std::span<const uint8_t> input(data + 1, size - 1);
    std::vector<Seen> whole = decodeAll(input, false, ctrlCBreaks);
    std::vector<Seen> trickled = decodeAll(input, true, ctrlCBreaks);
    FUZZ_CHECK(whole == trickled, "at once: " + show(whole) + "\nbyte by byte: " + show(trickled));
    return 0;
}
