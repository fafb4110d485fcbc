// What the records of a chain say, taken in as they are read: the paths of directories
// and files, every version with its size and state, and which erasure freed which data.
// Entries are never forgotten, so erased versions keep their names and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "volume/scan.h"

namespace voltool {

class ChainHistory {
  public:
    struct Version {
        uint32_t file = 0;
        uint16_t number = 0, time = 0, date = 0;
        bool shared = false;
        uint32_t source = 0;     // shared: the version shared from
        uint32_t dataOwner = 0;  // the version whose data records hold the bytes
        uint64_t size = 0;       // bytes recorded so far; once committed, the committed size
        bool committed = false, erased = false;
        uint64_t lastSequence = 0;  // its last record: the version record or its last data
    };
    struct Erasure {
        uint64_t offset = 0, sequence = 0;
        std::vector<uint32_t> versions;
    };

    // What one record was about, as add() found it.
    struct Added {
        // The id of the directory or version made, committed or written; the sequence
        // number of an erasure (its own, or the one a wiped record finishes).
        uint64_t subject = 0;
        bool stamped = false;  // the record carries a DOS time and date
        uint16_t time = 0, date = 0;
    };

    // Takes in the next record of the chain (its payload read, unless it is data). False
    // when the payload is no well-formed record of its type or names what does not exist;
    // `why` then says so.
    bool add(const volume::ScannedRecord& record, Added& added, std::string& why);

    uint64_t capacity() const { return capacity_; }
    const std::string& label() const { return label_; }
    // "\DIR\SUB"; "\" for the root.
    std::string directoryPath(uint32_t id) const;
    // "\DIR\NAME.EXT" of a file or version, without and with the number suffix.
    std::string filePath(uint32_t file) const;
    std::string versionName(uint32_t id) const;
    const Version* version(uint32_t id) const;
    const Erasure* erasure(uint64_t sequence) const;
    // The erasure that left no live version using the data of `dataOwner`, if any.
    const Erasure* freedBy(uint32_t dataOwner) const;

  private:
    uint64_t capacity_ = 0;
    std::string label_;
    std::unordered_map<uint32_t, std::string> directories_{{0, ""}};  // id: path below the root
    std::unordered_map<uint32_t, std::string> files_;                 // id: path
    std::unordered_map<uint32_t, Version> versions_;
    std::unordered_map<uint32_t, uint32_t> liveUsers_;  // data owner: live versions using it
    std::unordered_map<uint32_t, uint64_t> freed_;      // data owner: sequence of its erasure
    std::unordered_map<uint64_t, Erasure> erasures_;    // by sequence
};

}  // namespace voltool
