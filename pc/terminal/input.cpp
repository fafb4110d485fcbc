#include "pc/terminal/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "pc/terminal/key_decoder.h"

namespace pc::terminal {

bool TerminalInput::fill(int timeoutMs) {
    if (ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0) {
        if (errno == EINTR && interruptHook_) interruptHook_();
        return false;
    }
    if (ready == 0) return false;
    uint8_t bytes[256];
    ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n < 0) {
        if (errno == EINTR && interruptHook_) interruptHook_();
        if (errno == EINTR || errno == EAGAIN) return false;
        ended_ = true;  // an unreadable input is an ended one
        return false;
    }
    if (n == 0) {
        ended_ = true;
        return false;
    }
    pending_.insert(pending_.end(), bytes, bytes + n);
    return true;
}

TerminalInput::Event TerminalInput::next(bool wait, bool ctrlCBreaks) {
    using namespace std::chrono;
    const auto delay = milliseconds(kEscapeDelayMs);
    for (;;) {
        if (!pending_.empty()) {
            auto now = steady_clock::now();
            bool timedOut = ended_ || (partial_ && now - partialSince_ >= delay);
            KeyEvent e = decodeKey(pending_, timedOut, ctrlCBreaks);
            if (e.kind != KeyEventKind::NeedMore) {
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(e.consumed));
                partial_ = false;
                if (e.kind == KeyEventKind::Ignored) continue;
                if (e.kind == KeyEventKind::Break) return {Result::Break, 0};
                return {Result::Key, e.key};
            }
            if (!partial_) {
                partial_ = true;
                partialSince_ = now;
            }
            auto left = duration_cast<milliseconds>(delay - (now - partialSince_)).count();
            if (left < 1) left = 1;
            if (!fill(wait ? static_cast<int>(left) : 0) && !wait && !ended_) {
                return {Result::Nothing, 0};
            }
            continue;
        }
        if (ended_) return {Result::Ended, 0};
        if (!fill(wait ? -1 : 0) && !wait && !ended_) return {Result::Nothing, 0};
    }
}

}  // namespace pc::terminal
