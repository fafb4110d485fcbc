// The writing of records at the end of an image: each framed (a header with its sequence
// number, the volume's tag, its type and the checksums, then the payload) and appended
// as one write, a torn tail the mount found cut before the first. What the records mean
// is the volume's: it applies them to its index once they are written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "volume/record.h"
#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

// Every record but the volume record and data: what a change of the volume writes.
using Meta = std::variant<InitRecord, DirectoryRecord, FileRecord, VersionRecord, CommitRecord,
                          EraseRecord, WipedRecord>;

RecordType typeOf(const Meta& record);

class RecordWriter {
  public:
    // Writes after the chain that ends at `end`, where record `nextSequence` is due.
    RecordWriter(Storage& storage, uint32_t tag, uint64_t nextSequence, uint64_t end)
        : storage_(storage), tag_(tag), nextSequence_(nextSequence), end_(end) {}

    // Frames `records` for one append; returns how many bytes they take.
    size_t frame(std::span<const Meta> records);
    // Appends what frame() made; the records take the next sequence numbers. The storage's
    // failure, said as what failed, when the write does not happen.
    Status appendFramed();
    // One data record of `owner` holding `bytes`, framed in place (no copy of them);
    // `at` receives its offset.
    Status appendData(uint32_t owner, std::span<const uint8_t> bytes, uint64_t& at);

    // The torn bytes the mount found from `validEnd` on: cut before the next append,
    // unless another program has put records in their place meanwhile (tornTailStands).
    void cutBeforeNextAppend(uint64_t validEnd, std::vector<uint8_t> tornHead);
    // Whether the torn bytes are still what the mount found (true when there are none).
    bool tornTailStands();
    // Another program's records, read in up to `end` (which also cut any torn tail).
    void followed(uint64_t end, uint64_t nextSequence);

    uint32_t tag() const { return tag_; }
    uint64_t end() const { return end_; }  // of the last whole record
    uint64_t nextSequence() const { return nextSequence_; }

  private:
    Status appendBytes(std::span<const uint8_t> framed, std::span<const uint8_t> more = {});

    Storage& storage_;
    uint32_t tag_;
    uint64_t nextSequence_;
    uint64_t end_;
    std::optional<uint64_t> tailCut_;  // torn bytes to cut before the next append
    std::vector<uint8_t> tornHead_;    // their first bytes as the mount found them
    std::vector<uint8_t> frame_;       // metadata records being appended
    size_t framedRecords_ = 0;
};

}  // namespace volume
