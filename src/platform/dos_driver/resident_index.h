// The resident index of one volume: its directories, files and versions in compact
// tables (table memory, see driver_io.h), built by replaying the image's records and kept
// up to date by the same apply functions as records are appended. Ids are the records'
// own (directories from 1, files from 0, versions from 1), held in 16 bits: the tables
// are sized when the driver starts, and an id past them is a volume too large to serve.
#pragma once

#include <cstdint>

namespace resident {

constexpr uint16_t kNoEntry = 0xFFFF;

// A file or directory name in a directory, in the order made.
struct Entry {
    uint16_t parent = 0;  // directory id
    uint8_t directory = 0;
    uint8_t displaced = 0;  // a file whose name a directory took after its last erasure
    char name[12] = {};     // "NAME.EXT", NUL-padded
    uint16_t id = 0;        // file id or directory id
    uint16_t newest = 0;    // file: newest version id (0 none); directory: time
    uint16_t highest = 0;   // file: highest number given; directory: date
    uint16_t liveCount = 0;
    uint16_t nextSameHash = kNoEntry;
};

enum VersionFlags : uint8_t { kCommitted = 1, kLive = 2, kWriterOpen = 4, kWiped = 8 };

struct Version {
    uint16_t file = 0;
    uint16_t previous = 0;  // the file's version before this one (0: none)
    uint16_t owner = 0;     // the version whose data records hold the bytes
    uint16_t number = 0, time = 0, date = 0;
    uint32_t size = 0;       // of an owner: the bytes in its data records
    uint32_t firstData = 0;  // of an owner: offset of its first data record (0: none)
    uint16_t refs = 0;       // of an owner: live versions using its data
    uint8_t flags = 0;
    uint8_t spare = 0;
};

struct IndexLimits {
    uint16_t versions = 0, entries = 0, directories = 0;
};

// Erasures whose zero fill is not known to be done: the erase record's sequence and
// offset (its payload names the versions again when the fill is made or noted).
struct PendingErase {
    uint32_t sequence = 0;
    uint32_t offset = 0;
};
constexpr uint16_t kMaxPendingErasures = 8;

struct IndexState {
    IndexLimits limits;
    uint16_t nextVersion = 1, nextFile = 0, nextDirectory = 1, entries = 0;
    uint16_t hashBuckets = 0;  // a power of two
    uint32_t liveFiles = 0;
    bool initialised = false;
    char label[12] = {};  // NUL-terminated
    uint16_t initTime = 0, initDate = 0;
    PendingErase pending[kMaxPendingErasures];
    uint16_t pendingCount = 0;
};

IndexState& indexState();

// Room made for what is added while the driver runs: 512 more versions, 256 more names,
// 32 more directories (cmake/dos_driver_size_check.cmake counts on these).
IndexLimits withRoomToGrow(IndexLimits counted);

// The table memory the limits need, in bytes.
uint32_t tableBytes(const IndexLimits& limits);
// An empty volume's index in tables of these limits.
void resetIndex(const IndexLimits& limits);

// The version before `id` in its file's chain, 0 at the end. A chain only ever goes to
// older (smaller) ids, so a walk ends even over tables another program scribbled on.
inline uint16_t olderVersion(const Version& v, uint16_t id) {
    return v.previous < id ? v.previous : 0;
}

Entry loadEntry(uint16_t index);
void storeEntry(uint16_t index, const Entry& entry);
Version loadVersion(uint16_t id);
void storeVersion(uint16_t id, const Version& version);
uint16_t entryOfFile(uint16_t file);
uint16_t entryOfDirectory(uint16_t directory);

// The newest entry of `name` (12 bytes, NUL-padded) in `parent`, or kNoEntry.
uint16_t findEntry(uint16_t parent, const char* name);
// Whether the volume holds a directory or a file with a live version.
bool indexEmpty();

// Each checks the record against the index and changes nothing when it does not fit:
// false then. Names arrive NUL-padded to 12 bytes; the label as a counted text.
bool applyInit(uint16_t time, uint16_t date, const char* label, uint16_t length);
bool applyDirectory(uint32_t id, uint32_t parent, uint16_t time, uint16_t date, const char* name);
bool applyFile(uint32_t id, uint32_t parent, const char* name);
bool applyVersion(uint32_t id, uint32_t file, uint16_t number, uint16_t time, uint16_t date,
                  uint8_t kind, uint32_t source);
bool applyData(uint32_t owner, uint32_t recordOffset, uint32_t length);
bool applyCommit(uint32_t version, uint32_t size, uint16_t time, uint16_t date);
// One version of an erase record; `freed` is set when no live version uses its data now.
bool applyErase(uint32_t version, bool& freed);
// Registers an erase record that freed data, until its wiped record.
bool notePendingErase(uint32_t sequence, uint32_t offset);
// The pending erasure of `sequence`, dropped; false when there is none.
bool takePendingErase(uint32_t sequence, PendingErase& erase);

// Names: a DOS name as the volume accepts it (upper case, 8.3, no wild cards).
bool validName(const char* name, uint16_t length);
bool validLabel(const char* label, uint16_t length);

}  // namespace resident
