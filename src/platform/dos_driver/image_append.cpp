#include "platform/dos_driver/image_append.h"

#include <cstring>

#include "platform/dos_driver/driver_io.h"
#include "platform/dos_driver/image_replay.h"
#include "platform/dos_driver/text_length.h"
#include "platform/dos_driver/volume_format.h"

namespace resident {

namespace {

VolumeState volume;
uint8_t buffer[512];

uint64_t used() {
    return uint64_t{volume.dataOwner ? volume.dataAt + kHeaderSize + volume.dataLength
                                     : volume.end};
}

bool fits(uint32_t bytes) {
    return used() <= volume.capacity && bytes <= volume.capacity - used();
}

DosError failed() {
    volume.failed = true;
    return kDriveNotReady;
}

// A header for a payload of `length` bytes whose checksum is `crc` (unmasked).
void frame(uint8_t* out, uint16_t type, uint32_t length, uint32_t crc, uint32_t owner,
           uint32_t sequence) {
    Header h;
    h.sequenceLow = sequence;
    h.length = length;
    h.payloadCrc = maskCrc(crc);
    h.tag = volume.tag;
    h.type = type;
    h.owner = owner;
    encodeHeader(h, out);
}

// Writes at the end, cutting a torn tail first.
bool writeAtEnd(uint32_t at, const void* bytes, uint16_t count) {
    if (volume.tornTail) {
        if (!imageCut(volume.end)) return false;
        volume.tornTail = false;
    }
    return imageWrite(at, bytes, count);
}

// Frames a metadata record of `payload` into `out` at `used`; returns the new length.
uint16_t addRecord(uint8_t* out, uint16_t used, uint16_t type, const uint8_t* payload,
                   uint16_t length, uint32_t sequence) {
    std::memcpy(out + used + kHeaderSize, payload, length);
    frame(out + used, type, length, crc32c(0, payload, length), 0, sequence);
    return static_cast<uint16_t>(used + kHeaderSize + length);
}

DosError appendFramed(const uint8_t* records, uint16_t length, uint16_t count) {
    if (!writeAtEnd(volume.end, records, length)) return failed();
    volume.end += length;
    volume.nextSequence += count;
    return kNoError;
}

uint16_t nameLength(const char* name) {
    return textLength(name, kMaxNameLength);
}

uint16_t putText(uint8_t* p, const char* text, uint16_t length) {
    p[0] = static_cast<uint8_t>(length);
    std::memcpy(p + 1, text, length);
    return static_cast<uint16_t>(length + 1);
}

DosError beginChange() {
    if (volume.failed) return kDriveNotReady;
    if (volume.readOnly) return kAccessDenied;
    return closeData();
}

// The file record a new name needs (when `entry` is kNoEntry), then its version record.
DosError appendVersion(uint16_t parent, const char* name, uint16_t entry, uint16_t time,
                       uint16_t date, uint8_t kind, uint16_t source, uint16_t& id) {
    IndexState& index = indexState();
    uint8_t records[2 * kHeaderSize + 64];
    uint16_t length = 0, count = 0;
    uint16_t file = 0, number = 1;
    uint8_t p[kVersionPayload + 16];
    if (entry == kNoEntry) {
        // A new name takes an entry, and directories hold entries too: the file ids alone
        // would pass names the table has no room for.
        if (index.entries >= index.limits.entries) return kDiskFull;
        file = index.nextFile;
        store32(p, file);
        store32(p + 4, parent);
        uint16_t n = static_cast<uint16_t>(8 + putText(p + 8, name, nameLength(name)));
        length = addRecord(records, length, kFileRecord, p, n, volume.nextSequence);
        ++count;
    } else {
        Entry e = loadEntry(entry);
        if (e.highest == kHighestVersion) return kDiskFull;  // no numbers left
        file = e.id;
        number = static_cast<uint16_t>(e.highest + 1);
    }
    if (index.nextVersion > index.limits.versions) return kDiskFull;
    id = index.nextVersion;
    store32(p, id);
    store32(p + 4, file);
    store16(p + 8, number);
    store16(p + 10, time);
    store16(p + 12, date);
    p[14] = kind;
    p[15] = 0;
    store32(p + 16, source);
    length =
        addRecord(records, length, kVersionRecord, p, kVersionPayload, volume.nextSequence + count);
    ++count;
    if (!fits(kHeaderSize * count + 64u + nameLength(name))) return kDiskFull;
    if (DosError e = appendFramed(records, length, count); e != kNoError) return e;
    if (entry == kNoEntry) applyFile(file, parent, name);
    applyVersion(id, file, number, time, date, kind, source);
    return imageSync() ? kNoError : failed();
}

// Zero-fills the data records of `owner` (its payloads; headers stay).
bool zeroFill(uint16_t owner) {
    Version v = loadVersion(owner);
    std::memset(buffer, 0, sizeof buffer);
    uint32_t left = v.size;
    for (uint32_t at = v.firstData; left > 0 && at != 0 && at < volume.end;) {
        uint8_t bytes[kHeaderSize];
        Header h;
        if (!imageRead(at, bytes, kHeaderSize) || !decodeHeader(bytes, false, volume.tag, h))
            return false;
        if (h.type == kDataRecord && h.owner == owner) {
            for (uint32_t done = 0; done < h.length;) {
                uint32_t n = h.length - done > sizeof buffer ? sizeof buffer : h.length - done;
                if (!imageWrite(at + kHeaderSize + done, buffer, static_cast<uint16_t>(n)))
                    return false;
                done += n;
            }
            left -= h.length < left ? h.length : left;
        }
        at += kHeaderSize + h.length;
    }
    return true;
}

// The ids an erase record at `at` names, one by one.
template <typename Each>
bool eachErased(uint32_t at, Each each) {
    uint8_t bytes[kHeaderSize];
    Header h;
    if (!imageRead(at, bytes, kHeaderSize) || !decodeHeader(bytes, false, volume.tag, h))
        return false;
    for (uint32_t i = 4; i + 4 <= h.length; i += 4) {
        uint8_t id[4];
        if (!imageRead(at + kHeaderSize + i, id, 4)) return false;
        each(static_cast<uint16_t>(load32(id)));
    }
    return true;
}

// Zero-fills what the erase record at `eraseAt` freed, syncs, and appends its wiped
// record (not synced: a fill whose note is lost is repeated at the next start).
DosError wipe(uint32_t eraseAt, uint32_t sequence) {
    bool ok = true;
    bool read = eachErased(eraseAt, [&ok](uint16_t id) {
        uint16_t owner = loadVersion(id).owner;
        Version o = loadVersion(owner);
        if (o.refs == 0 && !(o.flags & kWiped)) ok = ok && zeroFill(owner);
    });
    if (!read || !ok || !imageSync()) return failed();
    markWiped(eraseAt);
    uint8_t p[kWipedPayload] = {};
    store32(p, sequence);
    uint8_t record[kHeaderSize + kWipedPayload];
    addRecord(record, 0, kWipedRecord, p, kWipedPayload, volume.nextSequence);
    return appendFramed(record, sizeof record, 1);
}

}  // namespace

VolumeState& volumeState() {
    return volume;
}

uint64_t freeBytes() {
    return volume.capacity > used() ? volume.capacity - used() : 0;
}

DosError closeData() {
    if (!volume.dataOwner) return kNoError;
    uint8_t header[kHeaderSize];
    frame(header, kDataRecord, volume.dataLength, volume.dataCrc, volume.dataOwner,
          volume.nextSequence);
    uint16_t owner = volume.dataOwner;
    volume.dataOwner = 0;
    if (!imageWrite(volume.dataAt, header, kHeaderSize)) return failed();
    applyData(owner, volume.dataAt, volume.dataLength);
    volume.end = volume.dataAt + kHeaderSize + volume.dataLength;
    ++volume.nextSequence;
    return kNoError;
}

DosError appendInit(uint16_t time, uint16_t date, const char* label, uint16_t length) {
    if (DosError e = beginChange(); e != kNoError) return e;
    if (!validLabel(label, length)) return kInvalidData;
    if (!indexEmpty()) return kAccessDenied;
    uint8_t p[4 + 1 + kMaxLabelLength];
    store16(p, time);
    store16(p + 2, date);
    uint16_t n = static_cast<uint16_t>(4 + putText(p + 4, label, length));
    uint8_t record[kHeaderSize + sizeof p];
    uint16_t total = addRecord(record, 0, kInitRecord, p, n, volume.nextSequence);
    if (!fits(total)) return kDiskFull;
    if (DosError e = appendFramed(record, total, 1); e != kNoError) return e;
    applyInit(time, date, label, length);
    return imageSync() ? kNoError : failed();
}

DosError startVersion(uint16_t parent, const char* name, uint16_t time, uint16_t date,
                      uint16_t& version) {
    if (DosError e = beginChange(); e != kNoError) return e;
    uint16_t entry = findEntry(parent, name);
    if (entry != kNoEntry && loadEntry(entry).directory) return kAccessDenied;
    if (DosError e = appendVersion(parent, name, entry, time, date, kNewData, 0, version);
        e != kNoError)
        return e;
    Version v = loadVersion(version);
    v.flags |= kWriterOpen;
    storeVersion(version, v);
    return kNoError;
}

DosError writeVersionBytes(uint16_t version, uint16_t segment, uint16_t offset, uint16_t count,
                           uint16_t& written) {
    written = 0;
    if (volume.failed) return kDriveNotReady;
    if (volume.dataOwner != version)
        if (DosError e = closeData(); e != kNoError) return e;
    while (written < count) {
        if (volume.dataOwner && volume.dataLength == kMaxPayload)
            if (DosError e = closeData(); e != kNoError) return e;
        // A record not yet begun needs room for its header too.
        uint64_t need = used() + (volume.dataOwner ? 0 : kHeaderSize);
        uint64_t room = volume.capacity > need ? volume.capacity - need : 0;
        uint32_t n = count - written;
        if (volume.dataOwner && n > kMaxPayload - volume.dataLength)
            n = kMaxPayload - volume.dataLength;
        if (n > sizeof buffer) n = sizeof buffer;
        if (n > room) n = static_cast<uint32_t>(room);
        uint32_t size = loadVersion(version).size + (volume.dataOwner ? volume.dataLength : 0);
        if (n > 0xFFFFFFFFu - size) n = 0xFFFFFFFFu - size;
        if (n == 0) {
            DosError e = closeData();
            return e;  // full: the short count says so
        }
        if (!volume.dataOwner) {
            // The provisional header: whole and valid, its payload past the end until the
            // real one replaces it.
            uint8_t header[kHeaderSize];
            frame(header, kDataRecord, kMaxPayload, 0, version, volume.nextSequence);
            if (!writeAtEnd(volume.end, header, kHeaderSize)) return failed();
            volume.dataOwner = version;
            volume.dataAt = volume.end;
            volume.dataLength = 0;
            volume.dataCrc = 0;
        }
        callerLoad(segment, static_cast<uint16_t>(offset + written), buffer,
                   static_cast<uint16_t>(n));
        if (!imageWrite(volume.dataAt + kHeaderSize + volume.dataLength, buffer,
                        static_cast<uint16_t>(n)))
            return failed();
        volume.dataCrc = crc32c(volume.dataCrc, buffer, static_cast<uint16_t>(n));
        volume.dataLength += n;
        written = static_cast<uint16_t>(written + n);
    }
    return kNoError;
}

DosError finishVersion(uint16_t version, bool commit, uint16_t time, uint16_t date) {
    DosError e = volume.dataOwner == version ? closeData() : kNoError;
    Version v = loadVersion(version);
    v.flags = static_cast<uint8_t>(v.flags & ~kWriterOpen);
    storeVersion(version, v);
    if (e != kNoError || !commit) return e;
    if (DosError b = beginChange(); b != kNoError) return b;
    // A commit may go past the capacity: a version can always be finished.
    uint8_t p[kCommitPayload];
    store32(p, version);
    store32(p + 4, v.size);
    store16(p + 8, time);
    store16(p + 10, date);
    uint8_t record[kHeaderSize + kCommitPayload];
    addRecord(record, 0, kCommitRecord, p, kCommitPayload, volume.nextSequence);
    if (DosError a = appendFramed(record, sizeof record, 1); a != kNoError) return a;
    applyCommit(version, v.size, time, date);
    return imageSync() ? kNoError : failed();
}

DosError shareVersion(uint16_t source, uint16_t parent, const char* name, uint16_t time,
                      uint16_t date) {
    if (DosError e = beginChange(); e != kNoError) return e;
    Version s = loadVersion(source);
    if (loadVersion(s.owner).flags & kWriterOpen) return kAccessDenied;  // still growing
    uint16_t entry = findEntry(parent, name);
    if (entry != kNoEntry && loadEntry(entry).directory) return kAccessDenied;
    uint16_t id = 0;
    return appendVersion(parent, name, entry, time, date, kShared, source, id);
}

DosError eraseFile(uint16_t entry, bool all) {
    if (DosError e = beginChange(); e != kNoError) return e;
    Entry f = loadEntry(entry);
    // The versions to erase, newest first, and the record's checksum over them.
    uint32_t count = 0, crc = 0;
    for (uint16_t id = f.newest; id != 0; id = olderVersion(loadVersion(id), id)) {
        Version v = loadVersion(id);
        if (!(v.flags & kLive)) continue;
        if ((v.flags & kWriterOpen) || (loadVersion(v.owner).flags & kWriterOpen))
            return kAccessDenied;
        ++count;
        if (!all) break;
    }
    if (count == 0) return kFileNotFound;
    uint8_t word[4];
    store32(word, count);
    crc = crc32c(crc, word, 4);
    uint32_t n = 0;
    for (uint16_t id = f.newest; id != 0 && n < count; id = olderVersion(loadVersion(id), id)) {
        if (!(loadVersion(id).flags & kLive)) continue;
        store32(word, id);
        crc = crc32c(crc, word, 4);
        ++n;
    }
    const uint32_t eraseAt = volume.end, sequence = volume.nextSequence;
    const uint32_t length = 4 + 4 * count;
    uint8_t header[kHeaderSize];
    frame(header, kEraseRecord, length, crc, 0, sequence);
    // The payload goes out in pieces after its header.
    if (!writeAtEnd(eraseAt, header, kHeaderSize)) return failed();
    uint32_t at = eraseAt + kHeaderSize;
    store32(buffer, count);
    uint16_t filled = 4;
    n = 0;
    bool anyFreed = false;
    for (uint16_t id = f.newest; id != 0 && n < count;) {
        Version v = loadVersion(id);
        uint16_t previous = olderVersion(v, id);
        if (v.flags & kLive) {
            store32(buffer + filled, id);
            filled = static_cast<uint16_t>(filled + 4);
            ++n;
            if (filled == sizeof buffer || n == count) {
                if (!imageWrite(at, buffer, filled)) return failed();
                at += filled;
                filled = 0;
            }
        }
        id = previous;
    }
    volume.end = at;
    ++volume.nextSequence;
    // The versions are gone once the record is synced.
    if (!imageSync()) return failed();
    n = 0;
    for (uint16_t id = f.newest; id != 0 && n < count;) {
        uint16_t previous = olderVersion(loadVersion(id), id);
        if (loadVersion(id).flags & kLive) {
            bool freed = false;
            applyErase(id, freed);
            anyFreed = anyFreed || freed;
            ++n;
        }
        id = previous;
    }
    if (!anyFreed) return kNoError;
    // The erasure is done whatever happens now: a fill that fails leaves the volume
    // failed, and the next start finishes it.
    wipe(eraseAt, sequence);
    return kNoError;
}

DosError finishPendingErasures() {
    IndexState& index = indexState();
    while (index.pendingCount > 0) {
        if (DosError e = beginChange(); e != kNoError) return e;
        PendingErase erase = index.pending[0];
        takePendingErase(erase.sequence, erase);
        if (DosError e = wipe(erase.offset, erase.sequence); e != kNoError) return e;
    }
    return kNoError;
}

bool markWiped(uint32_t eraseOffset) {
    return eachErased(eraseOffset, [](uint16_t id) {
        uint16_t owner = loadVersion(id).owner;
        Version o = loadVersion(owner);
        if (o.refs == 0) {
            o.flags |= kWiped;
            storeVersion(owner, o);
        }
    });
}

}  // namespace resident
