// Appending records to the image, as the native store frames them: the same records in
// the same order, synced at the same commit points, data gathered into records of up to
// 1 MiB. A data record is written without a buffer of its size: a provisional header
// that claims the largest payload goes first (so that a crash leaves a tail the replay
// cuts as torn), then the payload as it comes, and the real header once it is whole.
#pragma once

#include <cstdint>

#include "platform/dos_driver/dos_errors.h"
#include "platform/dos_driver/resident_index.h"

namespace resident {

struct VolumeState {
    uint32_t end = 0;  // where the next record goes
    uint32_t nextSequence = 0;
    uint32_t tag = 0;
    uint64_t capacity = 0;
    bool tornTail = false;  // the bytes from `end` on are cut before the next write
    bool failed = false;    // a write failed: nothing more is served
    bool readOnly = false;  // the image file could be opened for reading only
    // The data record being gathered: its owner, header offset and bytes so far.
    uint16_t dataOwner = 0;
    uint32_t dataAt = 0, dataLength = 0, dataCrc = 0;
};

VolumeState& volumeState();

// Room left below the capacity.
uint64_t freeBytes();

DosError appendInit(uint16_t time, uint16_t date, const char* label, uint16_t length);
// A new version of `name` in directory `parent`, incomplete until finishVersion.
DosError startVersion(uint16_t parent, const char* name, uint16_t time, uint16_t date,
                      uint16_t& version);
// Appends `count` bytes of the caller's buffer at segment:offset to the version;
// `written` short of `count` (no error) when the volume is full.
DosError writeVersionBytes(uint16_t version, uint16_t segment, uint16_t offset, uint16_t count,
                           uint16_t& written);
// Ends the version's writing: committed (complete) or, `commit` false, left incomplete.
DosError finishVersion(uint16_t version, bool commit, uint16_t time, uint16_t date);
// The gathered data record, if any, closed (before any other record is appended).
DosError closeData();
DosError shareVersion(uint16_t source, uint16_t parent, const char* name, uint16_t time,
                      uint16_t date);
// Erases the newest live version of the file of `entry`, or all of them.
DosError eraseFile(uint16_t entry, bool all);
// Zero-fills the data an unfinished erasure freed and notes it done.
DosError finishPendingErasures();
// Marks the owners the erase record at `eraseOffset` freed as zero-filled.
bool markWiped(uint32_t eraseOffset);

}  // namespace resident
