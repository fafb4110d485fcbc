/*
 * Moves a version's bytes to an output, by one read for a small version or by two threads passing
 * chunks for a large one. The calling thread writes and the started one reads, both walking the
 * slots in the same alternation, so the bytes keep their order. The mutex guards the flags and
 * counts, while a slot's bytes belong to whichever side its `full` flag names.
 */
#include "tools/voltool/export/version_stream.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace voltool {
namespace {

constexpr size_t kChunk = 1u << 20;

struct Slot {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kChunk);
    uint32_t count = 0;
    bool full = false;
};

// Two chunks in turn: the reader fills one while the writer empties the other.
class ReadAhead {
  public:
    ReadAhead(volume::Volume& vol, const volume::Path& file, uint16_t version)
        : vol_(vol), file_(file), version_(version) {}

    StreamResult run(iso9660::Output& sink) {
        std::thread reader([this] { read(); });
        StreamResult result;
        for (size_t i = 0;; ++i) {
            Slot& slot = slots_[i % 2];
            {
                std::unique_lock lock(mutex_);
                // A version of 2.5 MiB, read in full chunks, fills slots 0, 1 and 0; the read
                // after them returns no bytes and sets done_. Because `full` is tested after the
                // wait, chunks already filled still go out then, even when a read error set done_.
                changed_.wait(lock, [&] { return slot.full || done_; });
                if (!slot.full) break;  // filled in order: nothing more follows
            }
            bool written = sink.write({slot.bytes.data(), slot.count});
            {
                std::lock_guard lock(mutex_);
                slot.full = false;
                // Without stop_ the reader could fill the freed slot, then wait for ever on the
                // other full one, and join() would not return.
                stop_ = !written;
            }
            changed_.notify_all();
            if (!written) {
                result.sinkFailed = true;
                break;
            }
        }
        reader.join();
        result.readError = error_;
        return result;
    }

  private:
    void read() {
        uint64_t offset = 0;
        for (size_t i = 0;; ++i) {
            Slot& slot = slots_[i % 2];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !slot.full || stop_; });
                if (stop_) return;
            }
            uint32_t count = 0;
            // Read outside the lock, so the writer can go on meanwhile; it leaves this slot alone
            // until `full` is set.
            volume::Status e = vol_.read(file_, version_, offset, slot.bytes, count);
            {
                std::lock_guard lock(mutex_);
                if (!e.ok() || count == 0) {
                    error_ = e;
                    done_ = true;
                } else {
                    slot.count = count;
                    slot.full = true;
                }
            }
            changed_.notify_all();
            if (!e.ok() || count == 0) return;
            offset += count;
        }
    }

    volume::Volume& vol_;
    const volume::Path& file_;
    uint16_t version_;
    Slot slots_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false, stop_ = false;
    volume::Status error_;
};

}  // namespace

StreamResult streamVersion(volume::Volume& vol, const volume::Path& file, uint16_t version,
                           uint64_t size, iso9660::Output& sink) {
    // A small version is read in one go: a thread would cost more than it saves.
    if (size > 2 * kChunk) return ReadAhead(vol, file, version).run(sink);
    StreamResult result;
    // A size of 0 still gets one byte, so the read is made and its error reported.
    std::vector<uint8_t> buffer(std::max<uint64_t>(size, 1));
    uint32_t count = 0;
    result.readError = vol.read(file, version, 0, buffer, count);
    if (result.readError.ok() && count) result.sinkFailed = !sink.write({buffer.data(), count});
    return result;
}

}  // namespace voltool
