// The volume's history from its chain of records: what each record did, as an event in
// the order it happened, with the names and sizes of everything ever made (erased
// versions keep theirs). The records are decoded as the index decodes them; the tools
// show the events and never read a record themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "volume/id_table.h"
#include "volume/scan.h"
#include "volume/status.h"
#include "volume/storage.h"

namespace volume {

// One thing that happened, as one record tells it.
struct HistoryEvent {
    enum class Kind : uint8_t {
        VolumeMade,     // the volume record: its capacity
        Initialised,    // with its label
        DirectoryMade,  // subject: the directory
        FileNamed,      // a file's name made (its versions follow)
        Started,        // subject: a new version, its data to follow
        Shared,         // subject: a new version that shares another's data
        DataWritten,    // subject: the version whose bytes these are
        Committed,      // subject: the version made complete
        Erased,         // subject: the erasure's sequence number
        Wiped,          // subject: the sequence number of the erasure whose fill is done
    };
    Kind kind = Kind::VolumeMade;
    uint64_t sequence = 0, offset = 0;  // of the record
    uint64_t end = 0;                   // the offset just past it
    uint64_t subject = 0;
    bool stamped = false;  // the record carries a DOS time and date
    uint16_t time = 0, date = 0;
    // DataWritten: whether the payload was read, and then whether its checksum held and
    // whether it is all zeros (erased data is).
    bool dataRead = false, dataOk = true, dataZero = false;
};

class ChainHistory {
  public:
    ChainHistory() { directories_.put(0, ""); }

    // 32 bytes, so that the history of a million versions is held in little memory.
    struct Version {
        uint32_t file = 0;
        uint32_t source = 0;     // shared: the version shared from
        uint32_t dataOwner = 0;  // the version whose data records hold the bytes
        uint32_t liveUsers = 0;  // of a data owner: the live versions that use its data
        uint64_t size = 0;       // bytes recorded so far; once committed, the committed size
        uint16_t number = 0;
        bool shared : 1 = false;
        bool committed : 1 = false;
        bool erased : 1 = false;
    };
    struct Erasure {
        uint64_t offset = 0, sequence = 0;
        std::vector<uint32_t> versions;
    };

    // Takes in the next record of the chain (its payload read, unless it is data) and
    // says what it did in `event`. Corrupt, with why, when the payload is no well-formed
    // record of its type or names what does not exist.
    Status add(const ScannedRecord& record, HistoryEvent& event);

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
    struct File {
        uint32_t parent = 0;
        std::string name;
    };
    IdTable<std::string> directories_;  // id: path below the root ("" for the root, id 0)
    IdTable<File> files_;
    IdTable<Version> versions_;
    std::unordered_map<uint32_t, uint64_t> freed_;    // data owner: sequence of its erasure
    std::unordered_map<uint64_t, Erasure> erasures_;  // by sequence
};

// Where a walk of the chain stopped.
struct ChainEnd {
    enum class How : uint8_t {
        End,      // at the exact end of the image
        Stopped,  // the caller asked it to
        Break,    // bytes that are no record of this chain, or a record the history refused
        IoError,
    };
    How how = How::End;
    uint64_t offset = 0;    // the break, or the refused record; the cursor otherwise
    uint64_t sequence = 0;  // the number due there, or the refused record's own
    std::string why;        // Break: what is wrong there
    bool refused = false;   // Break: a whole record the history could not take
    Status readFailure;     // IoError: the system's words
    // The data records the walk skipped after the chain's last record of another kind,
    // not yet taken into the history: the unfinished append, if the chain ends there.
    // A mount verifies them and cuts a torn one; takeUnfinished takes in those before it.
    std::vector<ScannedRecord> unfinished;
};

// Walks the chain from the start of the image (data payloads skipped by their length,
// or read and checksummed), taking each record into `history` and handing its event to
// `each`, which returns false to stop the walk there. The walk ends at the first bytes
// that are no part of an intact chain, where a mount reports damage and goes on.
ChainEnd walkHistory(Storage& storage, DataPayloads data, ChainHistory& history,
                     const std::function<bool(const HistoryEvent&, const ChainHistory&)>& each);

// Takes the walk's unfinished data records that lie before `before` into the history,
// as walkHistory takes the others; the end of the walk when the history refuses one or
// `each` stops.
std::optional<ChainEnd> takeUnfinished(
    const ChainEnd& end, uint64_t before, ChainHistory& history,
    const std::function<bool(const HistoryEvent&, const ChainHistory&)>& each);

}  // namespace volume
